/*
 * Sets up the data socket of one transfer in either of two ways: listen, then accept once the
 * server has been told the port, or connectTo alone. Both end with a connected socket in m_socket,
 * owned by this object. A failure closes whatever is open and leaves its cause in m_error, which a
 * later success does not reset.
 */
#include "platform/ftp/FtpDataChannel.h"

namespace platform {

bool isSameHost(const QHostAddress &a, const QHostAddress &b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

bool FtpDataChannel::fail(FtpError error) {
    m_error = error;
    abort();
    return false;
}

bool FtpDataChannel::listen(const QHostAddress &localAddress) {
    m_listener = std::make_unique<QTcpServer>();
    m_listener->setProxy(QNetworkProxy::NoProxy); // the server connects to us directly
    m_listener->setMaxPendingConnections(1);
    // Port 0 lets the system pick a free port, which listeningPort then reports.
    if (!m_listener->listen(localAddress, 0))
        return fail(FtpError::DataConnectionFailed);
    return true;
}

quint16 FtpDataChannel::listeningPort() const {
    return m_listener ? m_listener->serverPort() : 0;
}

bool FtpDataChannel::accept(const QHostAddress &serverAddress, QDeadlineTimer deadline) {
    if (!m_listener)
        return fail(FtpError::DataConnectionFailed);
    if (!m_listener->hasPendingConnections()) {
        const int waitMs = int(qMax<qint64>(0, deadline.remainingTime()));
        if (!m_listener->waitForNewConnection(waitMs))
            return fail(FtpError::Timeout);
    }
    // The accepted socket is a child of the listener and would be deleted with it. Clearing the
    // parent makes m_socket the sole owner before the listener goes.
    m_socket.reset(m_listener->nextPendingConnection());
    if (m_socket)
        m_socket->setParent(nullptr);
    m_listener.reset(); // one connection per listener
    if (!m_socket)
        return fail(FtpError::DataConnectionFailed);
    if (!isSameHost(m_socket->peerAddress(), serverAddress))
        return fail(FtpError::ForeignDataConnection);
    return true;
}

bool FtpDataChannel::connectTo(const QHostAddress &serverAddress, quint16 port,
                               const QNetworkProxy &proxy, QDeadlineTimer deadline) {
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setProxy(proxy);
    m_socket->connectToHost(serverAddress, port);
    const int waitMs = int(qMax<qint64>(0, deadline.remainingTime()));
    // The socket's error is read before fail runs, because fail's abort destroys the socket.
    if (!m_socket->waitForConnected(waitMs))
        return fail(m_socket->error() == QAbstractSocket::SocketTimeoutError
                        ? FtpError::Timeout
                        : FtpError::DataConnectionFailed);
    return true;
}

void FtpDataChannel::abort() {
    if (m_socket)
        m_socket->abort();
    m_socket.reset();
    m_listener.reset();
}

} // namespace platform
