#pragma once

#include "platform/ftp/FtpError.h"
#include "platform/ftp/FtpReply.h"
#include "platform/ftp/FtpTimeLimits.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>

class QIODevice;

namespace platform {

class FtpDataChannel;

enum class FtpTransferType { Ascii, Image };

// Stages of a session, numbered as the status notices of the installer's
// original FTP client.
enum class FtpStatus : quint32 {
    ResolvingName = 10,
    NameResolved = 11,
    ConnectingToServer = 20,
    ConnectedToServer = 21,
    SendingRequest = 30,
    RequestSent = 31,
    ReceivingResponse = 40,
    ResponseReceived = 41,
    ClosingConnection = 50,
    ConnectionClosed = 51,
};

// One FTP control connection (RFC 959) and its operations, each blocking
// until the server has answered, bounded by FtpTimeLimits. Active data
// connections unless passive mode is set. Every failure leaves an error code;
// a failure the server reported leaves its reply as the error text. A log-on
// reply that echoes the password has it masked. Names and replies are
// Windows-1252 on the wire.
class FtpSession {
public:
    using StatusListener = std::function<void(FtpStatus status, const QString &information)>;

    // A listing past either bound fails as empty, and the connection is dropped.
    static constexpr qint64 maxListingBytes = 16 * 1024 * 1024;
    static constexpr qint64 maxListingLines = 100000;
    // An upload reads its file a chunk at a time and waits while more than
    // the queue bound waits to be sent.
    static constexpr qint64 uploadChunkBytes = 1 << 20;
    static constexpr qint64 uploadQueueBytes = 4 << 20;

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    void setPassive(bool passive) { m_passive = passive; }
    bool isPassive() const { return m_passive; }
    void setProxy(const QNetworkProxy &proxy) { m_proxy = proxy; }
    void setTimeLimits(const FtpTimeLimits &limits) { m_limits = limits; }
    const FtpTimeLimits &timeLimits() const { return m_limits; }
    void setStatusListener(StatusListener listener) { m_status = std::move(listener); }

    // Connects, reads the greeting and logs on with USER and PASS. A host name
    // with several addresses gives each a share of the log-on bound.
    bool logOn(const QString &host, quint16 port, const QString &user, const QString &password);
    // Sends QUIT when connected (its reply awaited briefly) and drops the connection.
    void close();
    bool isOpen() const;

    bool changeDirectory(const QString &path);
    bool currentDirectory(QString &path);
    bool makeDirectory(const QString &name);
    bool removeDirectory(const QString &name);
    bool deleteFile(const QString &name);
    bool rename(const QString &from, const QString &to);
    bool fileSize(const QString &name, qint64 &size);
    // LIST of the current folder (empty path) or of the path, raw bytes.
    bool list(const QString &path, QByteArray &listing);
    // STOR: the local file's bytes become the remote file (type A: its line
    // ends go as CR LF; RETR turns CR LF back into LF).
    bool store(const QString &localPath, const QString &remotePath, FtpTransferType type);
    // RETR into a local file, which appears only once the transfer succeeded.
    bool retrieve(const QString &remotePath, const QString &localPath, bool failIfExists,
                  FtpTransferType type);

    FtpError error() const { return m_error; }
    // The server's reply for ServerRefused, else the text of the error code.
    QString errorText() const;
    QString lastReplyText() const { return m_lastReply.text(); }
    int lastReplyCode() const { return m_lastReply.code; }

private:
    bool fail(FtpError error);
    bool succeed();
    void notify(FtpStatus status, const QString &information = {});
    int realMs(qint64 logicalMs) const;
    QDeadlineTimer deadlineIn(qint64 logicalMs) const;

    bool connectControl(const QString &host, quint16 port, QDeadlineTimer deadline);
    bool openControl(const QString &host, const QHostAddress &address, quint16 port,
                     QDeadlineTimer turn);
    bool readGreeting(QDeadlineTimer turn);
    void dropControl();
    bool commandLine(const QByteArray &verb, const QString &argument, QByteArray &line);
    bool sendCommand(const QByteArray &verb, const QString &argument = {});
    bool sendLine(const QByteArray &line);
    bool dropWaitingReplies();
    bool failUnreadable(FtpReplyReader::Result result);
    // The next reply that can answer the command (its other replies given).
    bool readReply(FtpReply &reply, QDeadlineTimer deadline, std::initializer_list<int> positive);
    bool nextReply(FtpReply &reply, QDeadlineTimer deadline);
    bool command(const QByteArray &verb, const QString &argument, FtpReply &reply,
                 std::initializer_list<int> positive);
    bool simpleCommand(const QByteArray &verb, const QString &argument,
                       std::initializer_list<int> positive);
    void hidePassword(const QString &password);

    bool setTransferType(FtpTransferType type);
    bool openDataChannel(FtpDataChannel &channel);
    using DataPump = std::function<bool(QTcpSocket &data)>;
    bool transfer(const QByteArray &verb, const QString &argument, FtpDataChannel &channel,
                  const DataPump &pump);
    bool sendAll(QTcpSocket &data, QIODevice &source, bool ascii);
    struct ReceiveBounds {
        qint64 maxBytes = std::numeric_limits<qint64>::max();
        qint64 maxLines = std::numeric_limits<qint64>::max();
        QDeadlineTimer whole = QDeadlineTimer(QDeadlineTimer::Forever);
    };
    bool receiveAll(QTcpSocket &data, QIODevice &sink, bool ascii, const ReceiveBounds &bounds);
    bool waitWritten(QTcpSocket &data);

    std::unique_ptr<QTcpSocket> m_control;
    FtpReplyReader m_reader;
    FtpReply m_lastReply;
    FtpError m_error = FtpError::None;
    FtpTimeLimits m_limits;
    QNetworkProxy m_proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    StatusListener m_status;
    bool m_passive = false;
    int m_type = 0; // the TYPE last set: 0 none yet, 'A' or 'I'
};

} // namespace platform
