#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QTcpSocket;

namespace testsupport {

// A small FTP server of our own, on 127.0.0.1, for the faults real servers do
// not make. It runs on a thread of its own (the client under test blocks in
// socket waits) and serves one control connection at a time with a default
// dialogue that each behaviour may override.
class ScriptedFtpServer {
public:
    struct Behaviour {
        bool greet = true;
        QByteArray greeting = "220 Scripted FTP server ready\r\n";
        // Sent this long after the greeting (the 220 after "120 ready in n
        // minutes"); a command that comes sooner is answered 421 and the
        // connection closed.
        QByteArray laterGreeting;
        int laterGreetingMs = 0;
        // A raw reply for a command (verb upper case), or nullopt for the default one.
        std::function<std::optional<QByteArray>(const QByteArray &verb, const QByteArray &argument)>
            reply;
        // The folder PWD reports; when empty, the last absolute CWD ("/" at first).
        QByteArray pwdPath;
        QByteArray listing;  // the data of LIST
        QByteArray download; // the data of RETR
        // The reply after the data of LIST, RETR and STOR (empty: "226 Transfer complete.").
        QByteArray transferEnd;
        // LIST sends its data this many times (-1: until the client stops taking it)...
        int listingRepeats = 1;
        // ...and, when above 0, one byte at a time with this pause before each.
        int listingBytePauseMs = 0;
        // After the data of LIST or RETR the data connection stays open and silent.
        bool stallData = false;
        // Abort data and control connections once a STOR has received this many bytes.
        qint64 dropStorAfter = -1;
        // Take the data connection of a STOR and never read from it.
        bool stallStor = false;
        // Local address of active-mode data connections (127.0.0.2: a foreign peer).
        QHostAddress dataFrom = QHostAddress(QStringLiteral("127.0.0.1"));
        // Listen on a port of four digits, as the installer's port field holds.
        bool fourDigitPort = false;
    };

    // Listens on the address given, on a free port unless one is given.
    explicit ScriptedFtpServer(
        Behaviour behaviour,
        const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")), quint16 port = 0);
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer &) = delete;
    ScriptedFtpServer &operator=(const ScriptedFtpServer &) = delete;

    quint16 port() const { return m_port; }
    // Every command line received, in order ("PASS" lines included).
    QStringList commands() const;
    // The same lines as the bytes that came.
    QList<QByteArray> commandBytes() const;
    // How many control connections were taken.
    int connections() const { return m_connections; }
    // The bytes of the last STOR.
    QByteArray stored() const;

private:
    struct Session;
    void run(std::promise<quint16> *listening, const QHostAddress &address, quint16 port);
    void serve(QTcpSocket &control);
    bool readLine(QTcpSocket &socket, QByteArray &line);

    Behaviour m_behaviour;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_commands;
    std::atomic<int> m_connections{0};
    QByteArray m_stored;
    std::thread m_thread;
};

} // namespace testsupport
