/*
 * Plays an FTP server on a worker thread: run() accepts control connections one after another, and
 * serve() reads the command lines of each and answers them. A Session holds what lasts for one
 * control connection, such as the PORT target or the passive listener. PORT or PASV prepares a
 * data connection, and a following LIST, RETR or STOR opens it through openData(). Command lines
 * and uploaded bytes reach the test's thread under m_mutex, and the polling loops watch m_stop so
 * that the destructor can join.
 */
#include "tests/support/ScriptedFtpServer.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testsupport {

namespace {

constexpr int pollMs = 20;
constexpr int dataWaitMs = 3000;

// The worker thread runs no event loop, so bytes leave only while a waitFor call drives the
// socket. The loop ends when the buffer is empty or a wait fails.
void sendNow(QTcpSocket &socket, const QByteArray &bytes) {
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(dataWaitMs)) {
    }
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer(Behaviour behaviour, const QHostAddress &address, quint16 port)
    : m_behaviour(std::move(behaviour)) {
    std::promise<quint16> listening;
    std::future<quint16> listeningPort = listening.get_future();
    m_thread = std::thread([this, &listening, address, port] { run(&listening, address, port); });
    // Blocks until run() has tried to listen, so port() holds its final value once the constructor
    // returns and needs no lock.
    m_port = listeningPort.get();
}

ScriptedFtpServer::~ScriptedFtpServer() {
    // Must come before join(), since run() leaves its loop only on this flag. A socket wait
    // already under way finishes first, so the join may last seconds.
    m_stop = true;
    m_thread.join();
}

QStringList ScriptedFtpServer::commands() const {
    std::lock_guard lock(m_mutex);
    QStringList lines;
    for (const QByteArray &line : m_commands)
        lines.append(QString::fromUtf8(line));
    // Bytes that are not valid UTF-8 are replaced here; a test of exact name bytes needs
    // commandBytes().
    return lines;
}

QList<QByteArray> ScriptedFtpServer::commandBytes() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

QByteArray ScriptedFtpServer::stored() const {
    std::lock_guard lock(m_mutex);
    return m_stored;
}

void ScriptedFtpServer::run(std::promise<quint16> *listening, const QHostAddress &address,
                            quint16 port) {
    QTcpServer server;
    if (port == 0 && m_behaviour.fourDigitPort) {
        // Tries up to 200 ports from 2000 to 9999 in steps of 37, wrapping at the end: 9990 is
        // followed by 2000 + (7990 + 37) % 8000 = 2027.
        for (int tried = 2000 + QRandomGenerator::global()->bounded(8000), tries = 0;
             tries < 200 && !server.listen(address, quint16(tried)); ++tries)
            tried = 2000 + (tried - 2000 + 37) % 8000;
    } else {
        server.listen(address, port);
    }
    // Set whether or not listen() worked, or the constructor would wait for good; the port is 0
    // when the server is not listening.
    listening->set_value(server.serverPort());
    while (!m_stop) {
        if (!server.waitForNewConnection(pollMs))
            continue;
        std::unique_ptr<QTcpSocket> control(server.nextPendingConnection());
        // The pending socket is a child of the server; without a parent, the unique_ptr is its
        // sole owner.
        control->setParent(nullptr);
        ++m_connections;
        serve(*control);
        control->abort();
    }
}

bool ScriptedFtpServer::readLine(QTcpSocket &socket, QByteArray &line) {
    while (!m_stop) {
        if (socket.canReadLine()) {
            line = socket.readLine();
            while (line.endsWith('\n') || line.endsWith('\r')) // blanks of a name stay
                line.chop(1);
            return true;
        }
        // Tested after canReadLine(), so complete lines that came before the peer closed are still
        // handed out.
        if (socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.waitForReadyRead(pollMs);
    }
    return false;
}

// Refers to the server's behaviour and stop flag and to serve()'s socket, so it must not outlive
// that call. serve() fills it by position, which ties it to the order of these members.
struct ScriptedFtpServer::Session {
    const Behaviour &behaviour;
    const std::atomic<bool> &stop;
    QTcpSocket &control;
    QHostAddress activeHost;
    quint16 activePort = 0;
    std::unique_ptr<QTcpServer> passive;

    void reply(const QByteArray &text) { sendNow(control, text); }

    void setPort(const QByteArray &argument) {
        const QList<QByteArray> parts = argument.split(',');
        if (parts.size() != 6) {
            reply("501 Bad PORT.\r\n");
            return;
        }
        activeHost = QHostAddress(
            QString::fromLatin1(parts[0] + '.' + parts[1] + '.' + parts[2] + '.' + parts[3]));
        // The high byte comes first: "127,0,0,1,195,80" gives 195 * 256 + 80 = 50000.
        activePort = quint16(parts[4].toUInt() * 256 + parts[5].toUInt());
        // openData() prefers a passive listener whenever there is one, so an earlier PASV has to
        // go for the PORT to count.
        passive.reset();
        reply("200 PORT command successful.\r\n");
    }

    void enterPassive() {
        passive = std::make_unique<QTcpServer>();
        // Listening starts before the 227 reply, so the client can connect as soon as it reads the
        // port.
        passive->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        const quint16 port = passive->serverPort();
        // A bogus address: the client must connect to the control peer instead.
        reply("227 Entering Passive Mode (10,9,8,7," + QByteArray::number(port / 256) + ',' +
              QByteArray::number(port % 256) + ").\r\n");
    }

    // Returns null when no connection comes about within dataWaitMs; the callers turn that into a
    // 425 reply and keep the control connection.
    std::unique_ptr<QTcpSocket> openData() {
        std::unique_ptr<QTcpSocket> data;
        if (passive) {
            if (passive->waitForNewConnection(dataWaitMs)) {
                data.reset(passive->nextPendingConnection());
                data->setParent(nullptr);
            }
            // One PASV serves one transfer, even a failed one, while a PORT target stays set for
            // later ones.
            passive.reset();
            return data;
        }
        data = std::make_unique<QTcpSocket>();
        // Binding before the connect sets the source address that the client sees as its data
        // peer.
        data->bind(behaviour.dataFrom);
        data->connectToHost(activeHost, activePort);
        if (!data->waitForConnected(dataWaitMs))
            data.reset();
        return data;
    }

    QByteArray transferEnd() const {
        return behaviour.transferEnd.isEmpty() ? QByteArray("226 Transfer complete.\r\n")
                                               : behaviour.transferEnd;
    }

    // Sends the payload as the behaviour says; false once the client stopped taking it.
    bool sendPayload(QTcpSocket &data, const QByteArray &payload, int repeats, int bytePauseMs) {
        // A negative count repeats until the client or the server stops. An empty payload ends the
        // loop at once, as an endless repeat of nothing would only spin.
        for (int round = 0; (repeats < 0 || round < repeats) && !stop && !payload.isEmpty();
             ++round) {
            // With a pause, 5 bytes take 5 writes; without one, the whole payload goes in a single
            // write.
            const qsizetype piece = bytePauseMs > 0 ? 1 : qMax<qsizetype>(payload.size(), 1);
            for (qsizetype at = 0; at < payload.size() && !stop; at += piece) {
                if (bytePauseMs > 0)
                    QThread::msleep(bytePauseMs);
                data.write(payload.mid(at, piece));
                while (data.bytesToWrite() > 0 && data.waitForBytesWritten(dataWaitMs)) {
                }
                // Bytes still buffered here mean that a wait failed or that the client took
                // nothing for dataWaitMs.
                if (data.state() != QAbstractSocket::ConnectedState || data.bytesToWrite() > 0)
                    return false;
            }
        }
        return true;
    }

    // Returns false when the data connection is left stalled.
    bool sendData(const QByteArray &payload, int repeats = 1, int bytePauseMs = 0) {
        // Opened before the 150 reply, so a passive client must connect without waiting for that
        // reply.
        std::unique_ptr<QTcpSocket> data = openData();
        if (!data) {
            reply("425 Can't open data connection.\r\n");
            return true;
        }
        reply("150 Here comes the data.\r\n");
        const bool taken = sendPayload(*data, payload, repeats, bytePauseMs);
        if (behaviour.stallData) {
            // The data socket is still in scope, which keeps the connection open during the stall.
            while (!stop) // the server stops only with the test
                QThread::msleep(pollMs);
            return false;
        }
        data->disconnectFromHost();
        // The disconnect may already be complete, and Qt does not allow waitForDisconnected() on
        // an unconnected socket.
        if (data->state() != QAbstractSocket::UnconnectedState)
            data->waitForDisconnected(dataWaitMs);
        reply(!taken || data->error() == QAbstractSocket::RemoteHostClosedError
                  ? "426 Connection closed; transfer aborted.\r\n"
                  : transferEnd());
        return true;
    }

    // Returns false when the behaviour asks for a dropped connection.
    bool receiveData(QByteArray &received) {
        std::unique_ptr<QTcpSocket> data = openData();
        if (!data) {
            reply("425 Can't open data connection.\r\n");
            return true;
        }
        reply("150 Ok to send data.\r\n");
        if (behaviour.stallStor) {
            while (!stop) // the server stops only with the test
                QThread::msleep(pollMs);
            return false;
        }
        // The client ends an upload by closing the connection, so bytes still buffered after the
        // close are read as well.
        while (!stop &&
               (data->state() == QAbstractSocket::ConnectedState || data->bytesAvailable() > 0)) {
            received += data->readAll();
            // The limit is checked after each read, so more can be kept: with a limit of 10, reads
            // of 8 and 8 bytes drop the connection at 16. A limit of 0 drops it on the first pass.
            if (behaviour.dropStorAfter >= 0 && received.size() >= behaviour.dropStorAfter) {
                data->abort();
                control.abort();
                return false;
            }
            if (data->state() == QAbstractSocket::ConnectedState)
                data->waitForReadyRead(dataWaitMs);
        }
        reply(transferEnd());
        return true;
    }
};

void ScriptedFtpServer::serve(QTcpSocket &control) {
    Session session{m_behaviour, m_stop, control, {}, 0, {}};
    if (m_behaviour.greet)
        session.reply(m_behaviour.greeting);
    if (!m_behaviour.laterGreeting.isEmpty()) {
        // bytesAvailable() catches a command that arrived before this wait began, which
        // waitForReadyRead() alone would not report.
        if (control.waitForReadyRead(m_behaviour.laterGreetingMs) || control.bytesAvailable() > 0) {
            session.reply("421 Not ready yet; closing the connection.\r\n");
            return;
        }
        session.reply(m_behaviour.laterGreeting);
    }
    QByteArray cwd = "/";
    QByteArray line;
    while (readLine(control, line)) {
        {
            // Recorded before the answer, so a client that has its reply finds the command in
            // commands(). The inner block frees the lock before a transfer can hold it for long.
            std::lock_guard lock(m_mutex);
            m_commands.append(line);
        }
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        // Only the first space splits the line: "retr a b.txt" gives the verb "RETR" and the
        // argument "a b.txt".
        const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
        if (m_behaviour.reply) {
            // A scripted reply replaces the default action too: a scripted PASV opens no listener,
            // and a scripted QUIT leaves the connection open.
            if (const std::optional<QByteArray> scripted = m_behaviour.reply(verb, argument)) {
                session.reply(*scripted);
                continue;
            }
        }
        if (verb == "USER")
            session.reply("331 Please specify the password.\r\n");
        else if (verb == "PASS")
            session.reply("230 Login successful.\r\n");
        else if (verb == "PWD")
            session.reply("257 \"" + (m_behaviour.pwdPath.isEmpty() ? cwd : m_behaviour.pwdPath) +
                          "\" is the current directory\r\n");
        else if (verb == "CWD") {
            // A relative folder gets 250 but changes nothing: after "CWD /a" and "CWD b", PWD
            // still reports /a.
            if (argument.startsWith('/'))
                cwd = argument;
            session.reply("250 Okay.\r\n");
        } else if (verb == "DELE" || verb == "RMD")
            session.reply("250 Okay.\r\n");
        else if (verb == "MKD")
            session.reply("257 \"" + argument + "\" created\r\n");
        else if (verb == "TYPE")
            session.reply("200 Type set.\r\n");
        else if (verb == "PORT")
            session.setPort(argument);
        else if (verb == "PASV")
            session.enterPassive();
        else if (verb == "LIST") {
            if (!session.sendData(m_behaviour.listing, m_behaviour.listingRepeats,
                                  m_behaviour.listingBytePauseMs))
                return;
        } else if (verb == "RETR") {
            if (!session.sendData(m_behaviour.download))
                return;
        } else if (verb == "STOR") {
            QByteArray received;
            const bool keepGoing = session.receiveData(received);
            std::lock_guard lock(m_mutex);
            // Stored even when the connection was dropped, so a test can see the part that
            // arrived; a STOR answered 425 leaves it empty.
            m_stored = received;
            if (!keepGoing)
                return;
        } else if (verb == "QUIT") {
            session.reply("221 Goodbye.\r\n");
            return;
        } else
            session.reply("502 Command not implemented.\r\n");
    }
}

} // namespace testsupport
