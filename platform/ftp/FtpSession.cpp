#include "platform/ftp/FtpSession.h"

#include "platform/core/TimeSource.h"
#include "platform/core/Windows1252.h"
#include "platform/ftp/FtpCommandText.h"
#include "platform/ftp/FtpDataChannel.h"
#include "platform/ftp/FtpHostLookup.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

constexpr qint64 quitReplyMs = 2000; // a log-off does not wait long for its answer
// Bounds both what the control socket buffers and what one read takes, so a single read can empty
// that buffer.
constexpr qint64 controlReadBuffer = 64 * 1024;
// Replies that cannot answer a command, skipped before the stream counts as lost.
constexpr int maxStrayReplies = 3;

// What each step can be answered with besides an error (4xx, 5xx).
constexpr std::initializer_list<int> greetingReplies = {120, 220};
constexpr std::initializer_list<int> userReplies = {230, 331, 332};
// 332 asks for an account, which logOn does not supply: it is accepted as an answer and then
// reported as a refusal.
constexpr std::initializer_list<int> passReplies = {202, 230, 332};
constexpr std::initializer_list<int> actionReplies = {200, 250};
constexpr std::initializer_list<int> makeFolderReplies = {200, 250, 257};
// 226 and 250 are here because a server may finish a transfer without the preliminary 125 or 150.
constexpr std::initializer_list<int> transferStartReplies = {125, 150, 226, 250};
constexpr std::initializer_list<int> transferEndReplies = {226, 250};

// Replaces each occurrence of the word that stands on its own (no letter or
// digit on either side), so that the rest of the text keeps its letters.
QString withoutWord(QString text, const QString &word, const QString &mask) {
    const auto inWord = [&text](qsizetype i) {
        return i >= 0 && i < text.size() && text[i].isLetterOrNumber();
    };
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at)) {
        if (inWord(at - 1) || inWord(at + word.size())) {
            ++at;
            continue;
        }
        text.replace(at, word.size(), mask);
        // The search goes on behind the mask, so a word that itself occurs in the mask cannot
        // match again without end.
        at += mask.size();
    }
    return text;
}

// A stalled or overlong transfer may never see its end: its session is dropped.
bool endsTheSession(FtpError error) {
    return error == FtpError::TransferStalled || error == FtpError::Timeout ||
           error == FtpError::ListingTooLarge || error == FtpError::ListingTooSlow;
}

// An IPv4-mapped IPv6 address also converts, so such a connection uses PASV and PORT rather than
// the extended commands.
bool isIpv4(const QHostAddress &address) {
    bool ok = false;
    address.toIPv4Address(&ok);
    return ok;
}

} // namespace

FtpSession::FtpSession() = default;

// Sends no QUIT and so does not wait for the server; close is the call that logs off.
FtpSession::~FtpSession() {
    dropControl();
}

// The constant false lets callers write "return fail(...)" or "condition || fail(...)" and set the
// cause in the same step.
bool FtpSession::fail(FtpError error) {
    m_error = error;
    return false;
}

bool FtpSession::succeed() {
    m_error = FtpError::None;
    return true;
}

// The callback runs on the caller's stack in the middle of an operation, so the operation does not
// go on until it returns.
void FtpSession::notify(FtpStatus status, const QString &information) {
    if (m_status)
        m_status(status, information);
}

int FtpSession::realMs(qint64 logicalMs) const {
    return TimeSource::realMs(logicalMs);
}

// Limits are kept in logical milliseconds and converted here. The clock starts when the deadline
// is built, not at the first wait.
QDeadlineTimer FtpSession::deadlineIn(qint64 logicalMs) const {
    return QDeadlineTimer(realMs(logicalMs));
}

QString FtpSession::errorText() const {
    // m_lastReply holds the reply that readReply accepted last, so a refusal must be reported
    // before another reply is read.
    if (m_error == FtpError::ServerRefused && !m_lastReply.lines.isEmpty())
        return lastReplyText();
    return ftpErrorText(m_error);
}

bool FtpSession::isOpen() const {
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

void FtpSession::hidePassword(const QString &password) {
    if (password.isEmpty())
        return;
    for (QString &line : m_lastReply.lines)
        line = withoutWord(line, password, QStringLiteral("****"));
}

// ---- control connection -------------------------------------------------

bool FtpSession::connectControl(const QString &host, quint16 port, QDeadlineTimer deadline) {
    QList<QHostAddress> addresses;
    // With a proxy no lookup is made here. There is a single attempt, and it passes a null
    // address, which tells openControl to hand the host name on.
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
    // Stands if the bound has run out before the first attempt; otherwise the last address tried
    // decides the error.
    FtpError lastError = FtpError::Timeout;
    const int attempts = viaProxy ? 1 : int(addresses.size());
    // With 30 seconds left and three addresses the first gets 10. If it is refused at once, the
    // second gets about 15, half of what remains. Connecting and the greeting share one turn, so
    // an address that accepts but stays silent is given up too.
    for (int i = 0; i < attempts && !deadline.hasExpired(); ++i) {
        // Each address has its turn, a share of what is left of the bound, so
        // that one that never answers cannot take it all.
        const QDeadlineTimer turn(deadline.remainingTime() / (attempts - i));
        if (openControl(host, viaProxy ? QHostAddress() : addresses[i], port, turn) &&
            readGreeting(turn))
            return true;
        // Saved because the next attempt may overwrite m_error.
        lastError = m_error;
        dropControl();
    }
    return fail(lastError);
}

bool FtpSession::openControl(const QString &host, const QHostAddress &address, quint16 port,
                             QDeadlineTimer turn) {
    m_control = std::make_unique<QTcpSocket>();
    m_control->setProxy(m_proxy);
    m_control->setReadBufferSize(controlReadBuffer);
    if (address.isNull())
        m_control->connectToHost(host, port); // the proxy resolves the name
    else
        m_control->connectToHost(address, port);
    if (m_control->waitForConnected(int(qMax<qint64>(0, turn.remainingTime())))) {
        notify(FtpStatus::ConnectedToServer, host);
        return true;
    }
    // The failed socket is left in place; connectControl drops it before the next attempt.
    switch (m_control->error()) {
    case QAbstractSocket::SocketTimeoutError:
        return fail(FtpError::Timeout);
    case QAbstractSocket::HostNotFoundError:
        return fail(FtpError::HostNotFound);
    case QAbstractSocket::ConnectionRefusedError:
        return fail(FtpError::ConnectionRefused);
    default:
        return fail(FtpError::NetworkError);
    }
}

// An error reply such as 421 also ends the loop, since it is not preliminary, and is then reported
// as a refusal.
bool FtpSession::readGreeting(QDeadlineTimer turn) {
    FtpReply reply;
    do {
        if (!readReply(reply, turn, greetingReplies))
            return false;
    } while (reply.isPreliminary()); // "120 ready in n minutes" comes before the 220
    return reply.isCompletion() || fail(FtpError::ServerRefused);
}

// Can be called with no connection. The reader is emptied so that half a reply cannot run into the
// next connection's greeting. Type 0 equals neither 'I' nor 'A', so TYPE is sent again after a new
// log-on. m_error and m_lastReply are kept for errorText.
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
    // One deadline covers the lookup, the connection attempts and the wait for each log-on reply.
    const QDeadlineTimer deadline = deadlineIn(m_limits.logOnMs);
    if (!connectControl(host, port, deadline))
        return false;
    FtpReply reply;
    // A 230 to USER means no password is wanted, so PASS is skipped; 331 and 332 are intermediate
    // and lead to it.
    bool answered = sendCommand("USER", user) && readReply(reply, deadline, userReplies);
    if (answered && reply.isIntermediate())
        answered = sendCommand("PASS", password) && readReply(reply, deadline, passReplies);
    // Done before any of the returns below, so the stored reply is masked whether the log-on
    // worked or not.
    hidePassword(password); // only the log-on replies can echo it
    if (!answered)
        return false;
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
        // The outcome is ignored, as the connection is dropped below either way.
        if (sendCommand("QUIT"))
            readReply(reply, deadlineIn(quitReplyMs), {221});
        notify(FtpStatus::ConnectionClosed);
    }
    dropControl();
}

// Separate from sending, so transfer can refuse a bad name before it opens a data channel.
bool FtpSession::commandLine(const QByteArray &verb, const QString &argument, QByteArray &line) {
    // A line break inside a name would end the command and start another.
    if (argument.contains(QLatin1Char('\r')) || argument.contains(QLatin1Char('\n')))
        return fail(FtpError::InvalidArgument);
    // Names go in the code page the recorder's names are kept in; one it
    // cannot carry is refused, never sent with a stand-in character.
    const std::optional<QByteArray> bytes = encodeWindows1252(argument);
    if (!bytes)
        return fail(FtpError::UnencodableName);
    line = verb;
    // An empty argument leaves the verb alone, without a trailing blank: "LIST" and not "LIST ".
    if (!bytes->isEmpty())
        line += ' ' + *bytes;
    line += "\r\n";
    return true;
}

bool FtpSession::sendCommand(const QByteArray &verb, const QString &argument) {
    QByteArray line;
    return commandLine(verb, argument, line) && sendLine(line);
}

bool FtpSession::sendLine(const QByteArray &line) {
    if (!isOpen()) {
        dropControl();
        return fail(FtpError::NotConnected);
    }
    // Has to come before the write: after it, a waiting reply could no longer be told from the
    // answer to this command.
    if (!dropWaitingReplies())
        return false;
    notify(FtpStatus::SendingRequest);
    if (m_control->write(line) != line.size()) {
        dropControl();
        return fail(FtpError::ConnectionClosed);
    }
    // The limit applies to each wait, not to the whole line, so it starts again whenever some
    // bytes have gone out.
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

// A reply nobody asked for (a second "226", a late answer) would put every
// later answer one step behind: the replies already here are dropped.
bool FtpSession::dropWaitingReplies() {
    // The zero wait polls the socket without blocking, so bytes that have arrived but are not yet
    // buffered are seen as well.
    if (m_control->bytesAvailable() == 0)
        m_control->waitForReadyRead(0);
    m_reader.feed(m_control->read(controlReadBuffer));
    FtpReply stray;
    FtpReplyReader::Result result;
    // The loop ends at the first result other than Complete. NeedMore is the normal end; part of a
    // reply may then remain in the reader and is completed by later bytes.
    while ((result = m_reader.next(stray)) == FtpReplyReader::Result::Complete) {
    }
    if (result != FtpReplyReader::Result::NeedMore)
        return failUnreadable(result);
    // The poll may have found that the server has closed the connection, so the state is checked
    // again before anything is written.
    if (isOpen())
        return true;
    dropControl();
    return fail(FtpError::ConnectionClosed);
}

// A reply the reader cannot take leaves no way back into step.
bool FtpSession::failUnreadable(FtpReplyReader::Result result) {
    dropControl();
    return fail(result == FtpReplyReader::Result::TooLong ? FtpError::ReplyTooLong
                                                          : FtpError::MalformedReply);
}

// True means that an answer came, not that it was favourable: 4xx and 5xx replies are accepted
// too, so callers must look at the code.
bool FtpSession::readReply(FtpReply &reply, QDeadlineTimer deadline,
                           std::initializer_list<int> positive) {
    notify(FtpStatus::ReceivingResponse);
    // A reply whose code cannot answer the command is out of step: skipped,
    // up to a bound past which the stream is lost.
    for (int skipped = 0;; ++skipped) {
        if (!nextReply(reply, deadline))
            return false;
        if (reply.canAnswer(positive)) {
            m_lastReply = reply;
            notify(FtpStatus::ResponseReceived);
            return true;
        }
        // Three stray replies are skipped; a fourth ends the session.
        if (skipped == maxStrayReplies) {
            dropControl();
            return fail(FtpError::OutOfStep);
        }
    }
}

bool FtpSession::nextReply(FtpReply &reply, QDeadlineTimer deadline) {
    for (;;) {
        // Replies already in the reader come first, since one read may have brought several.
        const FtpReplyReader::Result result = m_reader.next(reply);
        if (result == FtpReplyReader::Result::Complete)
            return true;
        if (result != FtpReplyReader::Result::NeedMore)
            return failUnreadable(result);
        if (!m_control) {
            return fail(FtpError::NotConnected);
        }
        // Bytes are taken before the connection state is looked at, so a last reply sent just
        // before the server closed is still delivered.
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
        // A failed wait counts only when no bytes are there; otherwise the loop goes round and
        // reads them.
        if (!m_control->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) &&
            m_control->bytesAvailable() == 0) {
            const bool timedOut = m_control->error() == QAbstractSocket::SocketTimeoutError;
            dropControl();
            return fail(timedOut ? FtpError::Timeout : FtpError::ConnectionClosed);
        }
    }
}

bool FtpSession::command(const QByteArray &verb, const QString &argument, FtpReply &reply,
                         std::initializer_list<int> positive) {
    return sendCommand(verb, argument) && readReply(reply, deadlineIn(m_limits.replyMs), positive);
}

bool FtpSession::simpleCommand(const QByteArray &verb, const QString &argument,
                               std::initializer_list<int> positive) {
    FtpReply reply;
    if (!command(verb, argument, reply, positive))
        return false;
    // Turns an error reply, which command lets through as an answer, into a failure with the
    // server's text.
    return reply.isCompletion() ? succeed() : fail(FtpError::ServerRefused);
}

// ---- folder and file commands -------------------------------------------

bool FtpSession::changeDirectory(const QString &path) {
    return simpleCommand("CWD", path, actionReplies);
}

bool FtpSession::currentDirectory(QString &path) {
    FtpReply reply;
    if (!command("PWD", {}, reply, {257}))
        return false;
    // An error reply also passes command, so the code is checked before the path is read; on
    // failure path keeps its old value.
    if (reply.code != 257)
        return fail(FtpError::ServerRefused);
    path = ftpQuotedPath(reply);
    return succeed();
}

bool FtpSession::makeDirectory(const QString &name) {
    return simpleCommand("MKD", name, makeFolderReplies);
}

bool FtpSession::removeDirectory(const QString &name) {
    return simpleCommand("RMD", name, actionReplies);
}

bool FtpSession::deleteFile(const QString &name) {
    return simpleCommand("DELE", name, actionReplies);
}

bool FtpSession::rename(const QString &from, const QString &to) {
    FtpReply reply;
    if (!command("RNFR", from, reply, {350}))
        return false;
    // RNTO is sent only after the server has taken the old name, and directly after it, since the
    // two commands form a pair.
    if (!reply.isIntermediate())
        return fail(FtpError::ServerRefused);
    return simpleCommand("RNTO", to, actionReplies);
}

bool FtpSession::fileSize(const QString &name, qint64 &size) {
    FtpReply reply;
    // The size a server reports can depend on the transfer type, so Image is set first to get the
    // count of stored bytes.
    if (!setTransferType(FtpTransferType::Image) || !command("SIZE", name, reply, {213}))
        return false;
    bool ok = false;
    // Skips the code and its separator: "213 1048576" leaves "1048576". size is written before the
    // code is checked, so it has meaning only when the call returns true.
    size = reply.lines.value(0).mid(4).trimmed().toLongLong(&ok);
    if (reply.code != 213)
        return fail(FtpError::ServerRefused);
    return ok ? succeed() : fail(FtpError::MalformedReply);
}

// ---- transfers ----------------------------------------------------------

bool FtpSession::setTransferType(FtpTransferType type) {
    const int wanted = type == FtpTransferType::Image ? 'I' : 'A';
    // Saves a TYPE command when the server already has the wanted type. Without a connection the
    // command is tried all the same and fails with the proper error.
    if (m_type == wanted && isOpen())
        return true;
    if (!simpleCommand("TYPE",
                       type == FtpTransferType::Image ? QStringLiteral("I") : QStringLiteral("A"),
                       {200}))
        return false;
    m_type = wanted;
    return true;
}

bool FtpSession::openDataChannel(FtpDataChannel &channel) {
    // The control connection's peer is the target in passive mode, whatever address a reply may
    // name.
    const QHostAddress server = m_control->peerAddress();
    FtpReply reply;
    if (m_passive) {
        // EPSV and its 229 reply serve IPv6, PASV and its 227 reply IPv4. The connection is made
        // here, before the transfer command is sent.
        const bool extended = !isIpv4(server);
        if (!command(extended ? "EPSV" : "PASV", {}, reply, {extended ? 229 : 227}))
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
    // Listening has to start first, because PORT or EPRT carries the port the listener was given.
    // The server connects only after the transfer command, so transfer does the accepting.
    const QHostAddress local = m_control->localAddress();
    if (!channel.listen(local))
        return fail(channel.error());
    if (!command(isIpv4(local) ? "PORT" : "EPRT", ftpPortArgument(local, channel.listeningPort()),
                 reply, {200}))
        return false;
    return reply.isCompletion() ? true : fail(FtpError::ServerRefused);
}

bool FtpSession::transfer(const QByteArray &verb, const QString &argument, FtpDataChannel &channel,
                          const DataPump &pump) {
    if (!isOpen())
        return fail(FtpError::NotConnected);
    QByteArray line;
    if (!commandLine(verb, argument, line) || !openDataChannel(channel))
        return false;
    FtpReply reply;
    if (!sendLine(line) || !readReply(reply, deadlineIn(m_limits.replyMs), transferStartReplies))
        return false;
    // An empty folder may be listed without a data connection; a file that the
    // server calls sent or stored before any data moved was not.
    if (reply.isCompletion())
        return verb == "LIST" ? succeed() : fail(FtpError::ServerRefused);
    if (!reply.isPreliminary())
        return fail(FtpError::ServerRefused);
    const bool connected =
        m_passive || channel.accept(m_control->peerAddress(), deadlineIn(m_limits.dataConnectMs));
    if (!connected || !pump(*channel.socket())) {
        const FtpError cause = connected ? m_error : channel.error();
        channel.abort();
        // The server answers a broken transfer with a reply of its own.
        if (endsTheSession(cause))
            dropControl();
        else if (isOpen())
            readReply(reply, deadlineIn(m_limits.replyMs), transferEndReplies);
        return fail(cause);
    }
    channel.abort();
    if (!readReply(reply, deadlineIn(m_limits.replyMs), transferEndReplies))
        return false;
    // An error after the data ("451", "426", "552") fails the transfer.
    return reply.isCompletion() ? succeed() : fail(FtpError::ServerRefused);
}

// The limit is for one wait, so a slow transfer may last as long as it likes while bytes keep
// moving.
bool FtpSession::waitWritten(QTcpSocket &data) {
    if (data.waitForBytesWritten(realMs(m_limits.stallMs)))
        return true;
    const bool stalled = data.error() == QAbstractSocket::SocketTimeoutError &&
                         data.state() == QAbstractSocket::ConnectedState;
    return fail(stalled ? FtpError::TransferStalled : FtpError::DataConnectionFailed);
}

bool FtpSession::sendAll(QTcpSocket &data, QIODevice &source, bool ascii) {
    QByteArray chunk(uploadChunkBytes, Qt::Uninitialized);
    char previous = 0;
    for (;;) {
        const qint64 count = source.read(chunk.data(), uploadChunkBytes);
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
        while (data.bytesToWrite() > uploadQueueBytes) {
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

bool FtpSession::receiveAll(QTcpSocket &data, QIODevice &sink, bool ascii,
                            const ReceiveBounds &bounds) {
    bool pendingCr = false;
    qint64 bytes = 0;
    qint64 lines = 0;
    // Counts wire bytes before conversion and checks the bounds before writing, so a chunk that
    // goes over them does not reach the sink.
    const auto write = [&](const QByteArray &wire) {
        bytes += wire.size();
        lines += wire.count('\n');
        if (bytes > bounds.maxBytes || lines > bounds.maxLines)
            return fail(FtpError::ListingTooLarge);
        const QByteArray out = ascii ? ftpFromNetworkLineEnds(wire, pendingCr) : wire;
        return sink.write(out) == out.size() || fail(FtpError::LocalFileError);
    };
    // The server closes the data connection at the end of the data.
    const auto ended = [&] { return !pendingCr || write(QByteArray(1, '\r')); };
    for (;;) {
        // Buffered bytes are read before the state is checked, as the server may have closed with
        // data still waiting here.
        if (data.bytesAvailable() > 0) {
            if (!write(data.readAll()))
                return false;
            continue;
        }
        if (data.state() != QAbstractSocket::ConnectedState)
            return ended();
        const int stallMs = realMs(m_limits.stallMs);
        // The shorter limit sets the wait and names the error. With a stall limit of 60 seconds
        // and 5 left for the whole, the wait is 5 and silence then means ListingTooSlow.
        const bool wholeFirst = !bounds.whole.isForever() && bounds.whole.remainingTime() < stallMs;
        if (data.waitForReadyRead(wholeFirst ? int(qMax<qint64>(0, bounds.whole.remainingTime()))
                                             : stallMs) ||
            data.bytesAvailable() > 0)
            continue;
        // A close by the server arrives as a failed wait and is the normal end of the data, so it
        // is tested before the timeout.
        if (data.state() != QAbstractSocket::ConnectedState ||
            data.error() == QAbstractSocket::RemoteHostClosedError)
            return ended();
        // Silence is no end: the transfer has stalled, or outlived its bound.
        if (data.error() != QAbstractSocket::SocketTimeoutError)
            return fail(FtpError::DataConnectionFailed);
        return fail(wholeFirst ? FtpError::ListingTooSlow : FtpError::TransferStalled);
    }
}

bool FtpSession::list(const QString &path, QByteArray &listing) {
    QByteArray received;
    QBuffer buffer(&received);
    buffer.open(QIODevice::WriteOnly);
    FtpDataChannel channel;
    // The listing's clock starts here, so the time spent opening the data channel counts against
    // it.
    const ReceiveBounds bounds{maxListingBytes, maxListingLines, deadlineIn(m_limits.listingMs)};
    const bool ok = transfer("LIST", path, channel, [&](QTcpSocket &data) {
        return receiveAll(data, buffer, false, bounds);
    });
    buffer.close();
    // Past its bounds a listing is none at all: the folder cannot be listed.
    const bool bounded =
        m_error == FtpError::ListingTooLarge || m_error == FtpError::ListingTooSlow;
    // After other failures the part received so far is handed over, though the call returns false.
    listing = ok || !bounded ? received : QByteArray();
    return ok;
}

bool FtpSession::store(const QString &localPath, const QString &remotePath, FtpTransferType type) {
    QFile source(localPath);
    // The local file is checked before anything is sent, so a folder or an unreadable file costs
    // the server no command.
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
    // QSaveFile writes to a temporary file and replaces the target on commit. Each early return
    // below leaves out the commit, so an existing file stays as it was after a failed download.
    QSaveFile sink(localPath);
    if (!sink.open(QIODevice::WriteOnly))
        return fail(FtpError::LocalFileError);
    if (!setTransferType(type)) // fails without a connection
        return false;
    FtpDataChannel channel;
    if (!transfer("RETR", remotePath, channel, [this, &sink, type](QTcpSocket &data) {
            return receiveAll(data, sink, type == FtpTransferType::Ascii, {});
        }))
        return false;
    // Reached only after the server has confirmed the transfer; a failed commit still makes the
    // download fail.
    return sink.commit() ? succeed() : fail(FtpError::LocalFileError);
}

} // namespace platform
