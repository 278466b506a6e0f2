#include "platform/ftp/FtpSession.h"

#include "platform/core/TimeSource.h"
#include "platform/ftp/FtpCommandText.h"
#include "platform/ftp/FtpDataChannel.h"
#include "platform/ftp/FtpHostLookup.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

constexpr qint64 chunkSize = 1 << 20;       // bytes read from a file at a time
constexpr qint64 maxPendingBytes = 4 << 20; // bytes queued on a data socket before waiting
constexpr qint64 quitReplyMs = 2000;        // a log-off does not wait long for its answer
constexpr qint64 controlReadBuffer = 64 * 1024;

bool isIpv4(const QHostAddress &address) {
    bool ok = false;
    address.toIPv4Address(&ok);
    return ok;
}

} // namespace

FtpSession::FtpSession() = default;

FtpSession::~FtpSession() {
    dropControl();
}

bool FtpSession::fail(FtpError error) {
    m_error = error;
    return false;
}

bool FtpSession::succeed() {
    m_error = FtpError::None;
    return true;
}

void FtpSession::notify(FtpStatus status, const QString &information) {
    if (m_status)
        m_status(status, information);
}

int FtpSession::realMs(qint64 logicalMs) const {
    return TimeSource::realMs(logicalMs);
}

QDeadlineTimer FtpSession::deadlineIn(qint64 logicalMs) const {
    return QDeadlineTimer(realMs(logicalMs));
}

QString FtpSession::errorText() const {
    if (m_error == FtpError::ServerRefused && !m_lastReply.lines.isEmpty())
        return lastReplyText();
    return ftpErrorText(m_error);
}

bool FtpSession::isOpen() const {
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

QString FtpSession::withoutPassword(QString text) const {
    if (!m_password.isEmpty())
        text.replace(m_password, QStringLiteral("****"));
    return text;
}

void FtpSession::rememberReply(const FtpReply &reply) {
    m_lastReply.code = reply.code;
    m_lastReply.lines.clear();
    for (const QString &line : reply.lines)
        m_lastReply.lines.append(withoutPassword(line));
}

// ---- control connection -------------------------------------------------

bool FtpSession::connectControl(const QString &host, quint16 port, QDeadlineTimer deadline) {
    QList<QHostAddress> addresses;
    const bool viaProxy = m_proxy.type() != QNetworkProxy::NoProxy;
    if (!viaProxy) {
        notify(FtpStatus::ResolvingName, host);
        switch (lookUpFtpHost(host, deadline, addresses)) {
        case FtpLookupResult::NotFound:
            return fail(FtpError::HostNotFound);
        case FtpLookupResult::Timeout:
            return fail(FtpError::Timeout);
        case FtpLookupResult::Found:
            break;
        }
        notify(FtpStatus::NameResolved, addresses.first().toString());
    }
    notify(FtpStatus::ConnectingToServer, host);
    FtpError lastError = FtpError::ConnectionRefused;
    const int attempts = viaProxy ? 1 : int(addresses.size());
    for (int i = 0; i < attempts && !deadline.hasExpired(); ++i) {
        m_control = std::make_unique<QTcpSocket>();
        m_control->setProxy(m_proxy);
        m_control->setReadBufferSize(controlReadBuffer);
        if (viaProxy)
            m_control->connectToHost(host, port);
        else
            m_control->connectToHost(addresses[i], port);
        if (m_control->waitForConnected(int(qMax<qint64>(0, deadline.remainingTime())))) {
            notify(FtpStatus::ConnectedToServer, host);
            return true;
        }
        switch (m_control->error()) {
        case QAbstractSocket::SocketTimeoutError:
            lastError = FtpError::Timeout;
            break;
        case QAbstractSocket::HostNotFoundError:
            lastError = FtpError::HostNotFound;
            break;
        case QAbstractSocket::ConnectionRefusedError:
            lastError = FtpError::ConnectionRefused;
            break;
        default:
            lastError = FtpError::NetworkError;
            break;
        }
        m_control.reset();
    }
    if (deadline.hasExpired())
        lastError = FtpError::Timeout;
    return fail(lastError);
}

void FtpSession::dropControl() {
    if (m_control)
        m_control->abort();
    m_control.reset();
    m_reader.clear();
    m_type = 0;
}

bool FtpSession::logOn(const QString &host, quint16 port, const QString &user,
                       const QString &password) {
    close();
    m_lastReply = {};
    m_password = password;
    const QDeadlineTimer deadline = deadlineIn(m_limits.logOnMs);
    if (!connectControl(host, port, deadline))
        return false;
    FtpReply reply;
    do {
        if (!readReply(reply, deadline))
            return false;
    } while (reply.isPreliminary()); // "120 ready in n minutes" comes before the 220
    if (!reply.isCompletion()) {
        dropControl();
        return fail(FtpError::ServerRefused);
    }
    if (!sendCommand("USER", user) || !readReply(reply, deadline))
        return false;
    if (reply.isIntermediate()) {
        if (!sendCommand("PASS", password) || !readReply(reply, deadline))
            return false;
    }
    if (!reply.isCompletion()) {
        dropControl();
        return fail(FtpError::ServerRefused);
    }
    return succeed();
}

void FtpSession::close() {
    if (isOpen()) {
        notify(FtpStatus::ClosingConnection);
        FtpReply reply;
        if (sendCommand("QUIT"))
            readReply(reply, deadlineIn(quitReplyMs));
        notify(FtpStatus::ConnectionClosed);
    }
    dropControl();
    m_password.clear();
}

bool FtpSession::sendCommand(const QByteArray &verb, const QString &argument) {
    if (!isOpen()) {
        dropControl();
        return fail(FtpError::NotConnected);
    }
    // A line break inside a name would end the command and start another.
    if (argument.contains(QLatin1Char('\r')) || argument.contains(QLatin1Char('\n')))
        return fail(FtpError::InvalidArgument);
    QByteArray line = verb;
    if (!argument.isEmpty())
        line += ' ' + argument.toUtf8();
    line += "\r\n";
    notify(FtpStatus::SendingRequest);
    if (m_control->write(line) != line.size()) {
        dropControl();
        return fail(FtpError::ConnectionClosed);
    }
    while (m_control->bytesToWrite() > 0) {
        if (!m_control->waitForBytesWritten(realMs(m_limits.replyMs))) {
            const bool timedOut = m_control->error() == QAbstractSocket::SocketTimeoutError;
            dropControl();
            return fail(timedOut ? FtpError::Timeout : FtpError::ConnectionClosed);
        }
    }
    notify(FtpStatus::RequestSent);
    return true;
}

bool FtpSession::readReply(FtpReply &reply, QDeadlineTimer deadline) {
    notify(FtpStatus::ReceivingResponse);
    for (;;) {
        switch (m_reader.next(reply)) {
        case FtpReplyReader::Result::Complete:
            rememberReply(reply);
            notify(FtpStatus::ResponseReceived);
            return true;
        case FtpReplyReader::Result::Malformed:
            dropControl();
            return fail(FtpError::MalformedReply);
        case FtpReplyReader::Result::TooLong:
            dropControl();
            return fail(FtpError::ReplyTooLong);
        case FtpReplyReader::Result::NeedMore:
            break;
        }
        if (!m_control) {
            return fail(FtpError::NotConnected);
        }
        if (m_control->bytesAvailable() > 0) {
            m_reader.feed(m_control->read(controlReadBuffer));
            continue;
        }
        if (m_control->state() != QAbstractSocket::ConnectedState) {
            dropControl();
            return fail(FtpError::ConnectionClosed);
        }
        if (deadline.hasExpired()) {
            dropControl();
            return fail(FtpError::Timeout);
        }
        if (!m_control->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) &&
            m_control->bytesAvailable() == 0) {
            const bool timedOut = m_control->error() == QAbstractSocket::SocketTimeoutError;
            dropControl();
            return fail(timedOut ? FtpError::Timeout : FtpError::ConnectionClosed);
        }
    }
}

bool FtpSession::command(const QByteArray &verb, const QString &argument, FtpReply &reply) {
    return sendCommand(verb, argument) && readReply(reply, deadlineIn(m_limits.replyMs));
}

bool FtpSession::simpleCommand(const QByteArray &verb, const QString &argument) {
    FtpReply reply;
    if (!command(verb, argument, reply))
        return false;
    return reply.isCompletion() ? succeed() : fail(FtpError::ServerRefused);
}

// ---- folder and file commands -------------------------------------------

bool FtpSession::changeDirectory(const QString &path) {
    return simpleCommand("CWD", path);
}

bool FtpSession::currentDirectory(QString &path) {
    FtpReply reply;
    if (!command("PWD", {}, reply))
        return false;
    if (reply.code != 257)
        return fail(FtpError::ServerRefused);
    path = ftpQuotedPath(reply);
    return succeed();
}

bool FtpSession::makeDirectory(const QString &name) {
    return simpleCommand("MKD", name);
}

bool FtpSession::removeDirectory(const QString &name) {
    return simpleCommand("RMD", name);
}

bool FtpSession::deleteFile(const QString &name) {
    return simpleCommand("DELE", name);
}

bool FtpSession::rename(const QString &from, const QString &to) {
    FtpReply reply;
    if (!command("RNFR", from, reply))
        return false;
    if (!reply.isIntermediate())
        return fail(FtpError::ServerRefused);
    return simpleCommand("RNTO", to);
}

bool FtpSession::fileSize(const QString &name, qint64 &size) {
    FtpReply reply;
    if (!setTransferType(FtpTransferType::Image) || !command("SIZE", name, reply))
        return false;
    bool ok = false;
    size = reply.lines.value(0).mid(4).trimmed().toLongLong(&ok);
    if (reply.code != 213)
        return fail(FtpError::ServerRefused);
    return ok ? succeed() : fail(FtpError::MalformedReply);
}

// ---- transfers ----------------------------------------------------------

bool FtpSession::setTransferType(FtpTransferType type) {
    const int wanted = type == FtpTransferType::Image ? 'I' : 'A';
    if (m_type == wanted && isOpen())
        return true;
    if (!simpleCommand("TYPE",
                       type == FtpTransferType::Image ? QStringLiteral("I") : QStringLiteral("A")))
        return false;
    m_type = wanted;
    return true;
}

bool FtpSession::openDataChannel(FtpDataChannel &channel) {
    const QHostAddress server = m_control->peerAddress();
    FtpReply reply;
    if (m_passive) {
        const bool extended = !isIpv4(server);
        if (!command(extended ? "EPSV" : "PASV", {}, reply))
            return false;
        quint16 port = 0;
        if (reply.code != (extended ? 229 : 227))
            return fail(FtpError::ServerRefused);
        if (!ftpPassivePort(reply, extended, port))
            return fail(FtpError::MalformedReply);
        if (!channel.connectTo(server, port, m_proxy, deadlineIn(m_limits.dataConnectMs)))
            return fail(channel.error());
        return true;
    }
    const QHostAddress local = m_control->localAddress();
    if (!channel.listen(local))
        return fail(channel.error());
    if (!command(isIpv4(local) ? "PORT" : "EPRT", ftpPortArgument(local, channel.listeningPort()),
                 reply))
        return false;
    return reply.isCompletion() ? true : fail(FtpError::ServerRefused);
}

bool FtpSession::transfer(const QByteArray &verb, const QString &argument, FtpDataChannel &channel,
                          const DataPump &pump) {
    if (!isOpen())
        return fail(FtpError::NotConnected);
    if (!openDataChannel(channel))
        return false;
    FtpReply reply;
    if (!command(verb, argument, reply))
        return false;
    // A listing or download may finish without a data connection; an upload
    // that the server calls done before a byte was sent has not happened.
    if (reply.isCompletion())
        return verb == "STOR" ? fail(FtpError::ServerRefused) : succeed();
    if (!reply.isPreliminary())
        return fail(FtpError::ServerRefused);
    const bool connected =
        m_passive || channel.accept(m_control->peerAddress(), deadlineIn(m_limits.dataConnectMs));
    if (!connected || !pump(*channel.socket())) {
        const FtpError cause = connected ? m_error : channel.error();
        channel.abort();
        // The server answers a broken transfer with a reply of its own; a
        // stalled one may never answer, so the session is dropped.
        if (cause == FtpError::TransferStalled || cause == FtpError::Timeout)
            dropControl();
        else if (isOpen())
            readReply(reply, deadlineIn(m_limits.replyMs));
        return fail(cause);
    }
    channel.abort();
    if (!readReply(reply, deadlineIn(m_limits.replyMs)))
        return false;
    return reply.isCompletion() ? succeed() : fail(FtpError::ServerRefused);
}

bool FtpSession::waitWritten(QTcpSocket &data) {
    if (data.waitForBytesWritten(realMs(m_limits.stallMs)))
        return true;
    const bool stalled = data.error() == QAbstractSocket::SocketTimeoutError &&
                         data.state() == QAbstractSocket::ConnectedState;
    return fail(stalled ? FtpError::TransferStalled : FtpError::DataConnectionFailed);
}

bool FtpSession::sendAll(QTcpSocket &data, QIODevice &source, bool ascii) {
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    char previous = 0;
    for (;;) {
        const qint64 count = source.read(chunk.data(), chunkSize);
        if (count < 0)
            return fail(FtpError::LocalFileError);
        if (count == 0)
            break;
        const QByteArray wire =
            ascii ? ftpToNetworkLineEnds(chunk.left(count), previous) : QByteArray();
        const char *bytes = ascii ? wire.constData() : chunk.constData();
        const qint64 size = ascii ? wire.size() : count;
        if (data.state() != QAbstractSocket::ConnectedState || data.write(bytes, size) != size)
            return fail(FtpError::DataConnectionFailed);
        while (data.bytesToWrite() > maxPendingBytes) {
            if (!waitWritten(data))
                return false;
        }
    }
    while (data.bytesToWrite() > 0) {
        if (!waitWritten(data))
            return false;
    }
    data.disconnectFromHost();
    if (data.state() != QAbstractSocket::UnconnectedState &&
        !data.waitForDisconnected(realMs(m_limits.stallMs)))
        return fail(FtpError::TransferStalled);
    return true;
}

bool FtpSession::receiveAll(QTcpSocket &data, QIODevice &sink, bool ascii) {
    bool pendingCr = false;
    const auto write = [&](const QByteArray &wire) {
        const QByteArray bytes = ascii ? ftpFromNetworkLineEnds(wire, pendingCr) : wire;
        return sink.write(bytes) == bytes.size() || fail(FtpError::LocalFileError);
    };
    for (;;) {
        if (data.bytesAvailable() > 0) {
            if (!write(data.readAll()))
                return false;
            continue;
        }
        // The server closes the data connection at the end of the data.
        const bool ended =
            data.state() != QAbstractSocket::ConnectedState ||
            (!data.waitForReadyRead(realMs(m_limits.stallMs)) && data.bytesAvailable() == 0 &&
             (data.state() != QAbstractSocket::ConnectedState ||
              data.error() == QAbstractSocket::RemoteHostClosedError));
        if (ended)
            return !pendingCr || write(QByteArray(1, '\r'));
        if (data.bytesAvailable() == 0)
            return fail(data.error() == QAbstractSocket::SocketTimeoutError
                            ? FtpError::TransferStalled
                            : FtpError::DataConnectionFailed);
    }
}

bool FtpSession::list(const QString &path, QByteArray &listing) {
    listing.clear();
    QBuffer buffer(&listing);
    buffer.open(QIODevice::WriteOnly);
    FtpDataChannel channel;
    return transfer("LIST", path, channel,
                    [this, &buffer](QTcpSocket &data) { return receiveAll(data, buffer, false); });
}

bool FtpSession::store(const QString &localPath, const QString &remotePath, FtpTransferType type) {
    QFile source(localPath);
    if (!QFileInfo(localPath).isFile() || !source.open(QIODevice::ReadOnly))
        return fail(FtpError::LocalFileError);
    if (!setTransferType(type)) // fails without a connection
        return false;
    FtpDataChannel channel;
    return transfer("STOR", remotePath, channel, [this, &source, type](QTcpSocket &data) {
        return sendAll(data, source, type == FtpTransferType::Ascii);
    });
}

bool FtpSession::retrieve(const QString &remotePath, const QString &localPath, bool failIfExists,
                          FtpTransferType type) {
    if (failIfExists && QFileInfo::exists(localPath))
        return fail(FtpError::LocalFileError);
    QSaveFile sink(localPath);
    if (!sink.open(QIODevice::WriteOnly))
        return fail(FtpError::LocalFileError);
    if (!setTransferType(type)) // fails without a connection
        return false;
    FtpDataChannel channel;
    if (!transfer("RETR", remotePath, channel, [this, &sink, type](QTcpSocket &data) {
            return receiveAll(data, sink, type == FtpTransferType::Ascii);
        }))
        return false;
    return sink.commit() ? succeed() : fail(FtpError::LocalFileError);
}

} // namespace platform
