#pragma once

#include "platform/ftp/FtpError.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace platform {

// The data connection of one transfer. Active: a listener that takes exactly
// one connection, only from the server's address, and then closes. Passive:
// a connection to the server's address (never to one the server names).
class FtpDataChannel {
public:
    // Active mode: listens on the local address of the control connection.
    bool listen(const QHostAddress &localAddress);
    quint16 listeningPort() const;
    // Active mode: waits for the server's connection; a connection from any
    // other address than serverAddress is closed and ends the wait in failure.
    bool accept(const QHostAddress &serverAddress, QDeadlineTimer deadline);
    // Passive mode.
    bool connectTo(const QHostAddress &serverAddress, quint16 port, const QNetworkProxy &proxy,
                   QDeadlineTimer deadline);

    QTcpSocket *socket() const { return m_socket.get(); }
    void abort();
    FtpError error() const { return m_error; }

private:
    bool fail(FtpError error);

    std::unique_ptr<QTcpServer> m_listener;
    std::unique_ptr<QTcpSocket> m_socket;
    FtpError m_error = FtpError::None;
};

// Whether two addresses name the same host (IPv4-mapped IPv6 counts as IPv4).
bool isSameHost(const QHostAddress &a, const QHostAddress &b);

} // namespace platform
