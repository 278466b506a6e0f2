// The FTP session against the scripted server: the dialogue, both data
// connection modes and the faults a real server does not make.
#include "platform/ftp/FtpSession.h"
#include "tests/support/FastClock.h"
#include "tests/support/ScriptedFtpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::FtpError;
using platform::FtpSession;
using platform::FtpTransferType;
using testsupport::ScriptedFtpServer;

namespace {

const QString loopback = QStringLiteral("127.0.0.1");
const QString password = QStringLiteral("Pa55word");

class FtpSessionScripted : public ::testing::Test {
protected:
    void start(ScriptedFtpServer::Behaviour behaviour = {}) {
        server = std::make_unique<ScriptedFtpServer>(std::move(behaviour));
    }
    bool logOn() { return session.logOn(loopback, server->port(), QStringLiteral("me"), password); }
    QString writeLocal(const QByteArray &bytes) {
        const QString path = folder.filePath(QStringLiteral("local.bin"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    std::unique_ptr<ScriptedFtpServer> server;
    FtpSession session;
};

TEST_F(FtpSessionScripted, logOn_sendsUserAndPassAndClose_sendsQuit) {
    start();
    ASSERT_TRUE(logOn()) << session.errorText().toStdString();
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(session.lastReplyCode(), 230);
    session.close();
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(server->commands(),
              QStringList({QStringLiteral("USER me"), QStringLiteral("PASS ") + password,
                           QStringLiteral("QUIT")}));
}

TEST_F(FtpSessionScripted, currentDirectory_undoesDoubledQuotes) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.pwdPath = "/a \"\"quoted\"\" b";
    start(behaviour);
    ASSERT_TRUE(logOn());
    QString path;
    ASSERT_TRUE(session.currentDirectory(path));
    EXPECT_EQ(path, QStringLiteral("/a \"quoted\" b"));
}

TEST_F(FtpSessionScripted, storeInBothModes_deliversTheBytesExactly) {
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) >> 3);
    const QString local = writeLocal(bytes);
    start();
    ASSERT_TRUE(logOn());
    for (const bool passive : {false, true}) {
        session.setPassive(passive);
        ASSERT_TRUE(session.store(local, QStringLiteral("/x.bin"), FtpTransferType::Image))
            << session.errorText().toStdString();
        EXPECT_EQ(server->stored(), bytes) << "passive " << passive;
    }
    // The passive reply named 10.9.8.7; the data went to the control peer anyway.
    const QStringList commands = server->commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("PASV")));
    EXPECT_TRUE(commands.contains(QStringLiteral("TYPE I")));
    EXPECT_TRUE(commands.filter(QStringLiteral("PORT 127,0,0,1,")).size() == 1);
}

TEST_F(FtpSessionScripted, storeOfAMissingLocalFile_failsBeforeSendingAnything) {
    start();
    ASSERT_TRUE(logOn());
    const qsizetype before = server->commands().size();
    EXPECT_FALSE(session.store(folder.filePath(QStringLiteral("absent")), QStringLiteral("x"),
                               FtpTransferType::Image));
    EXPECT_EQ(session.error(), FtpError::LocalFileError);
    EXPECT_EQ(server->commands().size(), before);
}

TEST_F(FtpSessionScripted, connectionDroppedDuringUpload_failsTheStore) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.dropStorAfter = 64 * 1024;
    start(behaviour);
    const QString local = writeLocal(QByteArray(8 * 1024 * 1024, 'u'));
    ASSERT_TRUE(logOn());
    EXPECT_FALSE(session.store(local, QStringLiteral("x"), FtpTransferType::Image));
    EXPECT_NE(session.error(), FtpError::None);
    EXPECT_FALSE(session.isOpen());
}

TEST_F(FtpSessionScripted, activeDataConnectionFromAnotherAddress_isRefused) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.dataFrom = QHostAddress(QStringLiteral("127.0.0.2"));
    behaviour.listing = "-rw-r--r-- 1 u g 5 Dec 01 12:00 planted\r\n";
    start(behaviour);
    ASSERT_TRUE(logOn());
    QByteArray listing;
    EXPECT_FALSE(session.list({}, listing));
    EXPECT_EQ(session.error(), FtpError::ForeignDataConnection);
    EXPECT_TRUE(listing.isEmpty());
}

TEST_F(FtpSessionScripted, listAndRetrieve_receiveTheServersData) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.listing = "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 sub\r\n";
    behaviour.download = QByteArray(100000, 'd');
    start(behaviour);
    ASSERT_TRUE(logOn());
    QByteArray listing;
    ASSERT_TRUE(session.list({}, listing));
    EXPECT_EQ(listing, behaviour.listing);
    const QString target = folder.filePath(QStringLiteral("down.bin"));
    ASSERT_TRUE(session.retrieve(QStringLiteral("f"), target, true, FtpTransferType::Image));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), behaviour.download);
    EXPECT_FALSE(session.retrieve(QStringLiteral("f"), target, true, FtpTransferType::Image));
}

TEST_F(FtpSessionScripted, serverThatNeverGreets_failsOnItsOwnWithATimeout) {
    testsupport::FastClock fast(100.0); // 15 s of log-on limit pass in 150 ms
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.greet = false;
    start(behaviour);
    EXPECT_FALSE(logOn());
    EXPECT_EQ(session.error(), FtpError::Timeout);
    EXPECT_FALSE(session.isOpen());
}

TEST_F(FtpSessionScripted, activeDataConnectionThatNeverComes_failsOnItsOwn) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == "LIST")
            return QByteArray("150 Here it comes (it does not)\r\n");
        return std::nullopt;
    };
    start(behaviour);
    ASSERT_TRUE(logOn());
    const testsupport::FastClock fast(50.0); // the 15 s accept bound passes in 0.3 s
    QByteArray listing;
    EXPECT_FALSE(session.list({}, listing));
    EXPECT_EQ(session.error(), FtpError::Timeout);
    EXPECT_FALSE(session.isOpen());
}

TEST_F(FtpSessionScripted, closedPort_isRefused) {
    quint16 port = 0;
    {
        start();
        port = server->port();
        server.reset();
    }
    EXPECT_FALSE(session.logOn(loopback, port, QStringLiteral("me"), password));
    EXPECT_EQ(session.error(), FtpError::ConnectionRefused);
}

struct BadGreeting {
    const char *name;
    QByteArray greeting;
    FtpError error;
};

class FtpSessionBadGreeting : public FtpSessionScripted,
                              public ::testing::WithParamInterface<BadGreeting> {};

TEST_P(FtpSessionBadGreeting, endsTheLogOnWithItsError) {
    testsupport::FastClock fast(100.0);
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.greeting = GetParam().greeting;
    start(behaviour);
    EXPECT_FALSE(logOn());
    EXPECT_EQ(session.error(), GetParam().error);
    EXPECT_FALSE(session.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Greetings, FtpSessionBadGreeting,
    ::testing::Values(
        BadGreeting{"malformed", "Hello, this is not FTP\r\n", FtpError::MalformedReply},
        BadGreeting{"overlong", "220 " + QByteArray(100000, 'x') + "\r\n", FtpError::ReplyTooLong},
        BadGreeting{"busy", "421 Too many users\r\n", FtpError::ServerRefused},
        BadGreeting{"partialLineNeverEnded", "220 Hel", FtpError::Timeout}),
    [](const ::testing::TestParamInfo<BadGreeting> &info) { return info.param.name; });

TEST_F(FtpSessionScripted, errorRepliesToEveryCommand_failEachOperationWithTheServersText) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == "USER" || verb == "PASS" || verb == "QUIT")
            return std::nullopt;
        return QByteArray("550-Refused\r\n550 " + verb + " is not allowed\r\n");
    };
    start(behaviour);
    ASSERT_TRUE(logOn());
    const QString local = writeLocal("abc");
    QString path;
    QByteArray listing;
    qint64 size = 0;
    const std::vector<std::pair<const char *, std::function<bool()>>> operations = {
        {"CWD", [&] { return session.changeDirectory(QStringLiteral("a")); }},
        {"PWD", [&] { return session.currentDirectory(path); }},
        {"MKD", [&] { return session.makeDirectory(QStringLiteral("a")); }},
        {"RMD", [&] { return session.removeDirectory(QStringLiteral("a")); }},
        {"DELE", [&] { return session.deleteFile(QStringLiteral("a")); }},
        {"RNFR", [&] { return session.rename(QStringLiteral("a"), QStringLiteral("b")); }},
        {"TYPE", [&] { return session.fileSize(QStringLiteral("a"), size); }},
        {"PORT", [&] { return session.list({}, listing); }},
        {"TYPE", [&] { return session.store(local, QStringLiteral("a"), FtpTransferType::Image); }},
    };
    for (const auto &[verb, operation] : operations) {
        EXPECT_FALSE(operation()) << verb;
        EXPECT_EQ(session.error(), FtpError::ServerRefused) << verb;
        EXPECT_EQ(session.errorText(), QStringLiteral("550-Refused\r\n550 ") +
                                           QString::fromLatin1(verb) +
                                           QStringLiteral(" is not allowed\r\n"));
        EXPECT_TRUE(session.isOpen()) << verb;
    }
}

TEST_F(FtpSessionScripted, malformedReplyMidSession_dropsTheConnection) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == "PWD")
            return QByteArray("2xx garbage\r\n");
        return std::nullopt;
    };
    start(behaviour);
    ASSERT_TRUE(logOn());
    QString path;
    EXPECT_FALSE(session.currentDirectory(path));
    EXPECT_EQ(session.error(), FtpError::MalformedReply);
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(session.changeDirectory(QStringLiteral("/")));
    EXPECT_EQ(session.error(), FtpError::NotConnected);
}

TEST_F(FtpSessionScripted, nameWithALineBreak_isNotSent) {
    start();
    ASSERT_TRUE(logOn());
    EXPECT_FALSE(session.deleteFile(QStringLiteral("a\r\nDELE b")));
    EXPECT_EQ(session.error(), FtpError::InvalidArgument);
    EXPECT_FALSE(server->commands().join(QLatin1Char('|')).contains(QStringLiteral("DELE")));
}

TEST_F(FtpSessionScripted, replyEchoingThePassword_neverShowsIt) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb,
                         const QByteArray &argument) -> std::optional<QByteArray> {
        if (verb == "PASS")
            return QByteArray("530 Password " + argument + " is wrong\r\n");
        return std::nullopt;
    };
    start(behaviour);
    EXPECT_FALSE(logOn());
    EXPECT_EQ(session.error(), FtpError::ServerRefused);
    EXPECT_TRUE(session.errorText().startsWith(QStringLiteral("530 Password ")));
    EXPECT_FALSE(session.errorText().contains(password));
    EXPECT_FALSE(session.lastReplyText().contains(password));
}

} // namespace
