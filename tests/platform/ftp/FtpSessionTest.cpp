// The FTP session against the scripted server: the dialogue, both data
// connection modes and the faults a real server does not make.
#include "platform/ftp/FtpSession.h"
#include "platform/ftp/FtpHostLookup.h"
#include "tests/support/FastClock.h"
#include "tests/support/PatternedBytes.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/WriteBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using platform::FtpError;
using platform::FtpSession;
using platform::FtpTransferType;
using testsupport::ScriptedFtpServer;

namespace {

const QString loopback = QStringLiteral("127.0.0.1");
const QString password = QStringLiteral("Pa55word");

// Gives each test its own session, an empty folder and a place for a server. Nothing listens until
// start() is called. The members are destroyed from the last to the first, so the session goes
// before the server it talks to.
class FtpSessionScripted : public ::testing::Test {
protected:
    // The behaviour is handed over here, so a test sets it up completely before the call. A second
    // call puts a new server in place of the old one, which is destroyed only after the new one
    // has been made.
    void start(ScriptedFtpServer::Behaviour behaviour = {}) {
        server = std::make_unique<ScriptedFtpServer>(std::move(behaviour));
    }
    // Needs start() first, because it asks the server for its port.
    bool logOn() { return session.logOn(loopback, server->port(), QStringLiteral("me"), password); }
    // Uses one fixed name, so a second call in the same test writes to the same path.
    QString writeLocal(const QByteArray &bytes) {
        return testsupport::writeBytes(folder.filePath(QStringLiteral("local.bin")), bytes);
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
    // The whole list is compared, so the session may not slip in any command of its own at log-on
    // or before QUIT.
    EXPECT_EQ(server->commands(),
              QStringList({QStringLiteral("USER me"), QStringLiteral("PASS ") + password,
                           QStringLiteral("QUIT")}));
}

// The log-on waits for the 220; the server takes no command before it.
TEST_F(FtpSessionScripted, greetingThatAsksToWait_isFollowedByTheLogOnOnceTheServerIsReady) {
    // The 120 must count neither as a refusal nor as the go-ahead: the real greeting follows 300
    // ms later.
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.greeting = "120 Ready in 1 minute.\r\n";
    behaviour.laterGreeting = "220 Ready now.\r\n";
    behaviour.laterGreetingMs = 300;
    start(behaviour);
    ASSERT_TRUE(logOn()) << session.errorText().toStdString();
    EXPECT_EQ(session.lastReplyCode(), 230);
    EXPECT_EQ(server->commands(),
              QStringList({QStringLiteral("USER me"), QStringLiteral("PASS ") + password}));
}

TEST_F(FtpSessionScripted, currentDirectory_undoesDoubledQuotes) {
    ScriptedFtpServer::Behaviour behaviour;
    // Inside the quoted path of a 257 reply a quote is written twice. Without the C++ escapes the
    // server sends /a ""quoted"" b, and the session has to give back single quotes.
    behaviour.pwdPath = "/a \"\"quoted\"\" b";
    start(behaviour);
    ASSERT_TRUE(logOn());
    QString path;
    ASSERT_TRUE(session.currentDirectory(path));
    EXPECT_EQ(path, QStringLiteral("/a \"quoted\" b"));
}

TEST_F(FtpSessionScripted, storeInBothModes_deliversTheBytesExactly) {
    // The 17 extra bytes make 3,145,745 in all, so sending in blocks of a larger power of two ends
    // with a short block that must arrive too.
    const QByteArray bytes = testsupport::patternedBytes(3 * 1024 * 1024 + 17);
    const QString local = writeLocal(bytes);
    start();
    ASSERT_TRUE(logOn());
    // Both modes run on one log-on, so this also checks that the mode can change between
    // transfers.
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
    // One PORT for two stores: the passive one must not announce a port as well.
    EXPECT_TRUE(commands.filter(QStringLiteral("PORT 127,0,0,1,")).size() == 1);
}

TEST_F(FtpSessionScripted, storeOfAMissingLocalFile_failsBeforeSendingAnything) {
    start();
    ASSERT_TRUE(logOn());
    // Comparing the count before and after shows that not even the commands that prepare a
    // transfer were sent.
    const qsizetype before = server->commands().size();
    EXPECT_FALSE(session.store(folder.filePath(QStringLiteral("absent")), QStringLiteral("x"),
                               FtpTransferType::Image));
    EXPECT_EQ(session.error(), FtpError::LocalFileError);
    EXPECT_EQ(server->commands().size(), before);
}

TEST_F(FtpSessionScripted, connectionDroppedDuringUpload_failsTheStore) {
    ScriptedFtpServer::Behaviour behaviour;
    // The server drops the connection after 65,536 bytes of a file 128 times as long, so most of
    // the data is still to come.
    behaviour.dropStorAfter = 64 * 1024;
    start(behaviour);
    const QString local = writeLocal(QByteArray(8 * 1024 * 1024, 'u'));
    ASSERT_TRUE(logOn());
    EXPECT_FALSE(session.store(local, QStringLiteral("x"), FtpTransferType::Image));
    // Which error is reported is left open, since it can depend on the moment at which the loss is
    // noticed. That the store fails and the session closes is fixed.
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
    // Nothing of the planted listing may reach the caller.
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
    // The same call now fails, because the target exists: with true as the third argument retrieve
    // does not replace a file.
    EXPECT_FALSE(session.retrieve(QStringLiteral("f"), target, true, FtpTransferType::Image));
}

// ---- a transfer the server calls done at once ---------------------------------

struct FirstCompletion {
    // Becomes part of the test's name through the last argument of the instantiation, so it must
    // be unique there and hold only characters googletest allows in names.
    const char *name;
    QByteArray verb;
    QByteArray reply; // the only answer to the command
    FtpError error;
};

// Found by googletest through the argument's namespace; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const FirstCompletion &c, std::ostream *out) {
    *out << c.name;
}

class FtpSessionFirstCompletion : public FtpSessionScripted,
                                  public ::testing::WithParamInterface<FirstCompletion> {};

// Only a listing may end without a data connection (an empty folder); a file
// transfer that ends before it began has not happened, and the PC file stays.
TEST_P(FtpSessionFirstCompletion, isAnEmptyListingOrARefusedFileTransfer) {
    const FirstCompletion c = GetParam();
    ScriptedFtpServer::Behaviour behaviour;
    // The scripted reply takes the place of the server's own handling for this one verb. For other
    // verbs nullopt leaves the answer to the server, which is how the log-on still works.
    behaviour.reply = [c](const QByteArray &verb, const QByteArray &) {
        return verb == c.verb ? std::optional<QByteArray>(c.reply) : std::nullopt;
    };
    // Must not show up in the local file, whose own content is checked at the end.
    behaviour.download = "the server's file";
    start(behaviour);
    ASSERT_TRUE(logOn());
    const QString local = writeLocal("the PC's own bytes");
    // Filled beforehand, so that the check for an empty listing proves that list() cleared it and
    // did not just leave it alone.
    QByteArray listing = "left from before";
    bool done = false;
    // The retrieve is allowed to replace the local file (false), so only the missing data
    // connection can be what protects it.
    if (c.verb == "LIST")
        done = session.list({}, listing);
    else if (c.verb == "RETR")
        done = session.retrieve(QStringLiteral("f"), local, false, FtpTransferType::Image);
    else
        done = session.store(local, QStringLiteral("f"), FtpTransferType::Image);
    EXPECT_EQ(done, c.error == FtpError::None);
    EXPECT_EQ(session.error(), c.error);
    if (c.error == FtpError::ServerRefused) {
        // The reply has a success code, yet it is reported as a refusal, with its own text as the
        // error text.
        EXPECT_EQ(session.errorText().toStdString(), c.reply.toStdString());
    }
    if (c.verb == "LIST") {
        EXPECT_TRUE(listing.isEmpty());
    }
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the PC's own bytes"));
    EXPECT_TRUE(server->stored().isEmpty());
    // The connection is kept, and in step.
    ASSERT_TRUE(session.changeDirectory(QStringLiteral("/x")));
    // The answer to this very command: no reply of the failed transfer is still waiting to be read
    // in its place.
    EXPECT_EQ(session.lastReplyText(), QStringLiteral("250 Okay.\r\n"));
}

// Both 226 and 250 are tried as early endings. Each is a good result for LIST; a file transfer
// must fail on them.
INSTANTIATE_TEST_SUITE_P(
    Replies, FtpSessionFirstCompletion,
    ::testing::Values(
        FirstCompletion{"listTransferComplete", "LIST", "226 Transfer complete.\r\n",
                        FtpError::None},
        FirstCompletion{"listActionDone", "LIST", "250 No files.\r\n", FtpError::None},
        FirstCompletion{"retrTransferComplete", "RETR", "226 Transfer complete.\r\n",
                        FtpError::ServerRefused},
        FirstCompletion{"retrActionDone", "RETR", "250 Done.\r\n", FtpError::ServerRefused},
        FirstCompletion{"storTransferComplete", "STOR", "226 Transfer complete.\r\n",
                        FtpError::ServerRefused}),
    [](const ::testing::TestParamInfo<FirstCompletion> &info) { return info.param.name; });

// ---- faults that end the session ---------------------------------------------

struct LostSession {
    const char *name;
    QByteArray verb;  // of the command: LIST, PWD or CWD
    QByteArray reply; // what the server answers it with
    // The error of the scripted command. The command after it is always expected to fail with
    // NotConnected.
    FtpError error;
    const char *text; // the error text shown
    double speed;     // of the clock while the command waits
};

void PrintTo(const LostSession &c, std::ostream *out) {
    *out << c.name;
}

class FtpSessionLost : public FtpSessionScripted,
                       public ::testing::WithParamInterface<LostSession> {};

// No way back into step: the command fails with a clear error, and so does the next.
TEST_P(FtpSessionLost, failsTheCommandAndDropsTheConnection) {
    const LostSession c = GetParam();
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.reply = [c](const QByteArray &verb, const QByteArray &) {
        return verb == c.verb ? std::optional<QByteArray>(c.reply) : std::nullopt;
    };
    start(behaviour);
    ASSERT_TRUE(logOn());
    {
        // The fast clock covers just the failing command. The log-on above it runs at the
        // program's own speed, so its time limit does not shrink.
        const testsupport::FastClock fast(c.speed);
        QByteArray listing;
        QString path;
        if (c.verb == "LIST")
            EXPECT_FALSE(session.list({}, listing));
        else if (c.verb == "PWD")
            EXPECT_FALSE(session.currentDirectory(path));
        else
            EXPECT_FALSE(session.changeDirectory(QStringLiteral("/x")));
    }
    EXPECT_EQ(session.error(), c.error);
    EXPECT_EQ(session.errorText(), QString::fromUtf8(c.text));
    EXPECT_FALSE(session.isOpen());
    // The session does not connect again by itself; a new log-on is needed.
    EXPECT_FALSE(session.changeDirectory(QStringLiteral("/")));
    EXPECT_EQ(session.error(), FtpError::NotConnected);
}

// In the last case the right answer, 250, does come, but behind four replies that cannot answer
// CWD. Three such replies are still skipped, as the threeBeforeCwd case further down shows, so the
// fourth is the one that ends the session.
INSTANTIATE_TEST_SUITE_P(
    Faults, FtpSessionLost,
    ::testing::Values(
        // The 15 s bound on the active data connection passes in 0.3 s.
        LostSession{"activeDataConnectionThatNeverComes", "LIST",
                    "150 Here it comes (it does not)\r\n", FtpError::Timeout,
                    "The operation timed out", 50.0},
        LostSession{"malformedReply", "PWD", "2xx garbage\r\n", FtpError::MalformedReply,
                    "The server's reply could not be read", 1.0},
        LostSession{"moreStrayRepliesThanTheBound", "CWD",
                    "226 a\r\n226 b\r\n226 c\r\n226 d\r\n250 Okay.\r\n", FtpError::OutOfStep,
                    "The server's replies are out of step with the commands", 1.0}),
    [](const ::testing::TestParamInfo<LostSession> &info) { return info.param.name; });

TEST_F(FtpSessionScripted, closedPort_isRefused) {
    // The server is started only to learn a port and is then destroyed, so that nothing listens
    // there when the log-on tries it.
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

void PrintTo(const BadGreeting &c, std::ostream *out) {
    *out << c.name;
}

class FtpSessionBadGreeting : public FtpSessionScripted,
                              public ::testing::WithParamInterface<BadGreeting> {};

TEST_P(FtpSessionBadGreeting, endsTheLogOnWithItsError) {
    testsupport::FastClock fast(100.0); // 15 s of log-on bound pass in 150 ms
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.greeting = GetParam().greeting;
    // An empty greeting in the table stands for a server that accepts the connection and says
    // nothing.
    behaviour.greet = !behaviour.greeting.isEmpty();
    start(behaviour);
    EXPECT_FALSE(logOn());
    EXPECT_EQ(session.error(), GetParam().error);
    EXPECT_FALSE(session.isOpen());
}

// A line that has not ended is not yet malformed: "220 Hel" has a good code but no line end, so
// the session waits on until its time is up. The same goes for a 120 that no 220 follows. A 421 is
// a proper reply and so a refusal.
INSTANTIATE_TEST_SUITE_P(
    Greetings, FtpSessionBadGreeting,
    ::testing::Values(
        BadGreeting{"none", "", FtpError::Timeout}, // the server never greets
        BadGreeting{"malformed", "Hello, this is not FTP\r\n", FtpError::MalformedReply},
        BadGreeting{"overlong", "220 " + QByteArray(100000, 'x') + "\r\n", FtpError::ReplyTooLong},
        BadGreeting{"busy", "421 Too many users\r\n", FtpError::ServerRefused},
        BadGreeting{"partialLineNeverEnded", "220 Hel", FtpError::Timeout},
        BadGreeting{"readyLaterButNever", "120 Ready in 5 minutes.\r\n", FtpError::Timeout}),
    [](const ::testing::TestParamInfo<BadGreeting> &info) { return info.param.name; });

TEST_F(FtpSessionScripted, errorRepliesToEveryCommand_failEachOperationWithTheServersText) {
    ScriptedFtpServer::Behaviour behaviour;
    // The log-on commands and QUIT keep their normal answers; the other commands get a 550 in two
    // lines. The hyphen after the code opens a multi-line reply and the same code with a space
    // closes it, so the error text must hold both lines.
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
    // Each operation stands beside the first command it sends, since that is the one refused and
    // named in the reply. A file size or a store begins with TYPE, a listing in active mode with
    // PORT, and a rename gets no further than RNFR.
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
        // A refusal leaves the connection usable, which lets the whole table run on a single
        // log-on.
        EXPECT_TRUE(session.isOpen()) << verb;
    }
}

TEST_F(FtpSessionScripted, nameWithALineBreak_isNotSent) {
    start();
    ASSERT_TRUE(logOn());
    // Sent as it stands, this name would end the first command at the line break and have the
    // server read the rest as a second one.
    EXPECT_FALSE(session.deleteFile(QStringLiteral("a\r\nDELE b")));
    EXPECT_EQ(session.error(), FtpError::InvalidArgument);
    // Joining the commands lets one search cover them all: not even the harmless first part was
    // sent.
    EXPECT_FALSE(server->commands().join(QLatin1Char('|')).contains(QStringLiteral("DELE")));
}

} // namespace

namespace {

// ---- the reply stream stays in step ---------------------------------------

struct StrayCase {
    const char *name;
    QByteArray verb;
    // More than one reply in a single answer: the last is the true one, those before it are
    // strays.
    QByteArray replies; // what the server answers the command with
};

void PrintTo(const StrayCase &c, std::ostream *out) {
    *out << c.name;
}

class FtpSessionStrayReplies : public FtpSessionScripted,
                               public ::testing::WithParamInterface<StrayCase> {};

// A reply that cannot answer the command is skipped; the one after it is the answer.
TEST_P(FtpSessionStrayReplies, areSkippedAndTheAnswerTaken) {
    ScriptedFtpServer::Behaviour behaviour;
    const StrayCase c = GetParam();
    behaviour.reply = [c](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == c.verb)
            return c.replies;
        return std::nullopt;
    };
    // What the server answers to PWD by itself. It differs from the scripted "/answer", so the
    // path shows which of the two replies was read.
    behaviour.pwdPath = "/after";
    start(behaviour);
    ASSERT_TRUE(logOn());
    QString path;
    if (c.verb == "PWD") {
        ASSERT_TRUE(session.currentDirectory(path)) << session.errorText().toStdString();
        EXPECT_EQ(path, QStringLiteral("/answer"));
    } else {
        ASSERT_TRUE(session.changeDirectory(QStringLiteral("/x")))
            << session.errorText().toStdString();
        // The 257 in one of the cases is a success code too, but not one that answers CWD; it has
        // to be passed over until the 250 comes.
        EXPECT_TRUE(session.lastReplyText().startsWith(QStringLiteral("250 ")));
        // The stream is in step: the next command gets its own answer.
        ASSERT_TRUE(session.currentDirectory(path));
        EXPECT_EQ(path, QStringLiteral("/after"));
    }
}

// The strays cover a late end of a transfer, a preliminary reply, three in a row, and a 250, which
// would answer CWD but not PWD.
INSTANTIATE_TEST_SUITE_P(
    Replies, FtpSessionStrayReplies,
    ::testing::Values(
        StrayCase{"transferEndBeforeCwd", "CWD", "226 Transfer complete.\r\n250 Okay.\r\n"},
        StrayCase{"preliminaryBeforeCwd", "CWD", "150 Here comes the data.\r\n250 Okay.\r\n"},
        StrayCase{"threeBeforeCwd", "CWD", "226 a\r\n226 b\r\n257 \"/c\"\r\n250 Okay.\r\n"},
        StrayCase{"actionDoneBeforePwd", "PWD", "250 ok\r\n257 \"/answer\" is current\r\n"}),
    [](const ::testing::TestParamInfo<StrayCase> &info) { return info.param.name; });

// A reply nobody asked for that came before the next command is dropped, even
// when its code could answer that command.
TEST_F(FtpSessionScripted, replyAlreadyWaiting_isDroppedBeforeTheNextCommand) {
    ScriptedFtpServer::Behaviour behaviour;
    // MKD is answered twice: by its own 257 and by a 250 that would be a good answer to CWD.
    behaviour.reply = [](const QByteArray &verb,
                         const QByteArray &argument) -> std::optional<QByteArray> {
        if (verb == "MKD")
            return QByteArray("257 \"" + argument + "\" created\r\n250 Unasked.\r\n");
        if (verb == "CWD" && argument == "/absent")
            return QByteArray("550 No such folder.\r\n");
        return std::nullopt;
    };
    start(behaviour);
    ASSERT_TRUE(logOn());
    ASSERT_TRUE(session.makeDirectory(QStringLiteral("new")));
    // The unasked reply was sent with the answer; give it time to arrive.
    QTest::qWait(100);
    // This folder is refused by the server. If the waiting 250 were taken for the answer, the call
    // would succeed, and the 550 would be left for the command after it.
    EXPECT_FALSE(session.changeDirectory(QStringLiteral("/absent")));
    EXPECT_EQ(session.errorText(), QStringLiteral("550 No such folder.\r\n"));
    EXPECT_TRUE(session.isOpen());
}

TEST_F(FtpSessionScripted, transferEndSentTwice_leavesTheNextCommandsInStep) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.listing = "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 sub\r\n";
    // Each listing leaves one 226 too many in the stream.
    behaviour.transferEnd = "226 Transfer complete.\r\n226 Transfer complete.\r\n";
    behaviour.reply = [](const QByteArray &verb,
                         const QByteArray &argument) -> std::optional<QByteArray> {
        if (verb == "CWD" && argument == "/absent")
            return QByteArray("550 No such folder.\r\n");
        return std::nullopt;
    };
    start(behaviour);
    ASSERT_TRUE(logOn());
    // Repeated on one connection, so that a reply left over from one round would show up in the
    // next.
    for (int round = 0; round < 3; ++round) {
        QByteArray listing;
        ASSERT_TRUE(session.list({}, listing)) << session.errorText().toStdString();
        EXPECT_EQ(listing, behaviour.listing);
        // A refusal comes first because it cannot be confused with a leftover success; the change
        // to /sub and the path read back then show that later answers still match their commands.
        EXPECT_FALSE(session.changeDirectory(QStringLiteral("/absent")));
        EXPECT_EQ(session.errorText(), QStringLiteral("550 No such folder.\r\n"));
        ASSERT_TRUE(session.changeDirectory(QStringLiteral("/sub")));
        QString path;
        ASSERT_TRUE(session.currentDirectory(path)) << session.errorText().toStdString();
        EXPECT_EQ(path, QStringLiteral("/sub"));
    }
}

TEST_F(FtpSessionScripted, multiLineCurrentFolderReply_givesTheQuotedPath) {
    ScriptedFtpServer::Behaviour behaviour;
    // The first line of the reply has no quotes, so the path has to come from the closing line.
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == "PWD")
            return QByteArray("257-Current folder\r\n257 \"/\" is current\r\n");
        return std::nullopt;
    };
    start(behaviour);
    ASSERT_TRUE(logOn());
    QString path;
    ASSERT_TRUE(session.currentDirectory(path));
    EXPECT_EQ(path, QStringLiteral("/"));
}

// ---- bounded listings -------------------------------------------------------

struct OverlongListing {
    const char *name;
    QByteArray piece; // sent again and again
    int repeats;      // -1: without end
};

void PrintTo(const OverlongListing &c, std::ostream *out) {
    *out << c.name;
}

class FtpSessionOverlongListing : public FtpSessionScripted,
                                  public ::testing::WithParamInterface<OverlongListing> {};

// Going past a bound is a failure, not a shortened result: the caller gets an empty listing rather
// than a part that looks whole, and the session is closed with the rest of the data unread.
TEST_P(FtpSessionOverlongListing, failsEmptyAtItsBoundAndDropsTheConnection) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.listing = GetParam().piece;
    behaviour.listingRepeats = GetParam().repeats;
    start(behaviour);
    ASSERT_TRUE(logOn());
    QByteArray listing;
    EXPECT_FALSE(session.list({}, listing));
    EXPECT_EQ(session.error(), FtpError::ListingTooLarge);
    EXPECT_TRUE(listing.isEmpty());
    EXPECT_FALSE(session.isOpen());
}

// 1000 lines in only 2000 bytes, so that a listing can reach the line bound while its size stays
// small. With one more line and 100 repeats it has 200,200 bytes.
const QByteArray shortLines = QByteArray("x\n").repeated(1000);
const QByteArray unixLines = QByteArray("-rw-r--r-- 1 u g 5 Dec 01 12:00 a\r\n").repeated(1000);
// One block of 65,536 bytes without a line break; 256 of them make exactly 16 MiB, and the 257th
// goes past it.
const QByteArray lineWithoutEnd(64 * 1024, 'x');

// Each bound is met twice, by a listing that ends just past it and by one without end. The endless
// ones show that the session stops by itself while data is still coming.
INSTANTIATE_TEST_SUITE_P(Listings, FtpSessionOverlongListing,
                         ::testing::Values(
                             // 100,100 lines, in a listing far smaller than 16 MiB.
                             OverlongListing{"linesPastTheBound", shortLines + "x\n", 100},
                             OverlongListing{"endlessLines", unixLines, -1},
                             // 64 KiB past 16 MiB, in one line that never ends.
                             OverlongListing{"bytesPastTheBound", lineWithoutEnd, 257},
                             OverlongListing{"endlessBytes", lineWithoutEnd, -1}),
                         [](const ::testing::TestParamInfo<OverlongListing> &info) {
                             return info.param.name;
                         });

TEST_F(FtpSessionScripted, listingOfExactlyTheLineBound_isWhole) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.listing = shortLines;
    // Gives exactly the bound only while the bound is a multiple of 1000; for another value the
    // division rounds down and the count at the end does not match.
    behaviour.listingRepeats = int(FtpSession::maxListingLines / 1000);
    start(behaviour);
    ASSERT_TRUE(logOn());
    QByteArray listing;
    ASSERT_TRUE(session.list({}, listing)) << session.errorText().toStdString();
    EXPECT_EQ(listing.count('\n'), FtpSession::maxListingLines);
}

// A byte every 20 ms never stalls the transfer; the listing's whole bound ends it.
TEST_F(FtpSessionScripted, tricklingListing_failsEmptyAtItsWholeBound) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.listing = "-rw-r--r-- 1 u g 5 Dec 01 12:00 a\r\n"; // 36 bytes, 0.7 s
    // Seven rows take about 4.9 s, well past the 1 s allowed below. By then some 50 bytes have
    // come, more than one whole row, and still the listing must be empty.
    behaviour.listingRepeats = 7;
    behaviour.listingBytePauseMs = 20;
    start(behaviour);
    platform::FtpTimeLimits limits;
    limits.listingMs = 1000;
    session.setTimeLimits(limits);
    ASSERT_TRUE(logOn());
    QByteArray listing;
    EXPECT_FALSE(session.list({}, listing));
    EXPECT_EQ(session.error(), FtpError::ListingTooSlow);
    EXPECT_TRUE(listing.isEmpty());
    EXPECT_FALSE(session.isOpen());
}

// A data connection that goes silent has not ended: the transfer fails.
TEST_F(FtpSessionScripted, stalledDataConnection_isNotTheEndOfTheData) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.listing = "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 sub\r\n";
    behaviour.download = "part of a file";
    behaviour.stallData = true;
    const QString target = folder.filePath(QStringLiteral("down.bin"));
    // The listing is passed in so that both transfers fit one signature; the retrieve ignores it.
    const std::vector<std::pair<const char *, std::function<bool(QByteArray &)>>> transfers = {
        {"LIST", [&](QByteArray &listing) { return session.list({}, listing); }},
        {"RETR",
         [&](QByteArray &) {
             return session.retrieve(QStringLiteral("f"), target, false, FtpTransferType::Image);
         }},
    };
    // Set once on the session, before either log-on; the limits must hold for both.
    platform::FtpTimeLimits limits;
    limits.stallMs = 500;
    session.setTimeLimits(limits);
    for (const auto &[verb, transfer] : transfers) {
        // The stall before has closed the session, so each transfer gets a new server and a new
        // log-on.
        start(behaviour);
        ASSERT_TRUE(logOn());
        QByteArray listing;
        EXPECT_FALSE(transfer(listing)) << verb;
        EXPECT_EQ(session.error(), FtpError::TransferStalled) << verb;
        EXPECT_FALSE(session.isOpen()) << verb;
    }
    // A retrieve that fails must not leave a partial file under the target's name.
    EXPECT_FALSE(QFile::exists(target));
}

// ---- the password -----------------------------------------------------------

struct PasswordCase {
    const char *name;
    const char *password;
    QByteArray verb;  // the command whose reply is scripted
    QByteArray reply; // "%" stands for the password
    // The reply as the session keeps it, both as the last reply and as the error text.
    QString remembered;
};

void PrintTo(const PasswordCase &c, std::ostream *out) {
    *out << c.name;
}

class FtpSessionPassword : public FtpSessionScripted,
                           public ::testing::WithParamInterface<PasswordCase> {};

// Only a log-on reply can echo the password, and only a whole token is it.
TEST_P(FtpSessionPassword, isHiddenOnlyAsAWholeTokenOfALogOnReply) {
    const PasswordCase c = GetParam();
    const QByteArray pw(c.password);
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.reply = [c, pw](const QByteArray &verb,
                              const QByteArray &) -> std::optional<QByteArray> {
        // Puts the password in place of the mark just before sending, so that the table shows
        // where the server echoes it.
        if (verb == c.verb)
            return QByteArray(c.reply).replace('%', pw);
        return std::nullopt;
    };
    start(behaviour);
    const bool loggedOn =
        session.logOn(loopback, server->port(), QStringLiteral("me"), QString::fromLatin1(pw));
    // In the cases that script USER or PASS the log-on itself is refused. In the CWD cases it
    // succeeds, and the refused folder change below supplies the reply to check.
    EXPECT_EQ(loggedOn, c.verb == "CWD");
    if (c.verb == "CWD") {
        EXPECT_FALSE(session.changeDirectory(QStringLiteral("/x")));
    }
    EXPECT_EQ(session.lastReplyText(), c.remembered);
    // The error text shown is that reply.
    EXPECT_EQ(session.error(), FtpError::ServerRefused);
    EXPECT_EQ(session.errorText(), c.remembered);
}

// The mask is four asterisks for the long password and for the one of a single letter, so it does
// not tell the length. With the single letter, "password" and "please" must stay whole and only
// the letter standing alone is hidden. The replies to CWD are kept unchanged, even the one that
// holds the password.
INSTANTIATE_TEST_SUITE_P(
    Replies, FtpSessionPassword,
    ::testing::Values(
        PasswordCase{"echoedByPass", "Pa55word", "PASS", "530 Password % is wrong\r\n",
                     QStringLiteral("530 Password **** is wrong\r\n")},
        PasswordCase{"quotedByPass", "Pa55word", "PASS", "530 Login '%' refused\r\n",
                     QStringLiteral("530 Login '****' refused\r\n")},
        PasswordCase{"echoedByUser", "Pa55word", "USER", "530 No user % here\r\n",
                     QStringLiteral("530 No user **** here\r\n")},
        PasswordCase{"insideAWordOfPass", "p", "PASS", "530 Bad password p, please\r\n",
                     QStringLiteral("530 Bad password ****, please\r\n")},
        PasswordCase{"otherReplies", "p", "CWD", "451 Local error in processing\r\n",
                     QStringLiteral("451 Local error in processing\r\n")},
        PasswordCase{"otherReplyHoldingIt", "Pa55word", "CWD", "550 % is no folder\r\n",
                     QStringLiteral("550 Pa55word is no folder\r\n")}),
    [](const ::testing::TestParamInfo<PasswordCase> &info) { return info.param.name; });

// ---- one 8-bit code page ----------------------------------------------------

TEST_F(FtpSessionScripted, namesGoAsWindows1252Bytes_andRepliesAreReadSo) {
    ScriptedFtpServer::Behaviour behaviour;
    // The literal is split because a hex escape takes in each hex digit that follows: written in
    // one piece, \xDF and the e would be read as a single number.
    behaviour.pwdPath = "/Gr\xFC\xDF"
                        "e \x80";
    start(behaviour);
    ASSERT_TRUE(logOn());
    EXPECT_TRUE(session.makeDirectory(QStringLiteral("Grüße €’")));
    // Compared as raw bytes, since a decoded string would not show the encoding. The euro sign is
    // 0x80 and the curved apostrophe 0x92, where Windows-1252 differs from Latin-1.
    EXPECT_TRUE(server->commandBytes().contains(QByteArray("MKD Gr\xFC\xDF"
                                                           "e \x80\x92")));
    QString path;
    ASSERT_TRUE(session.currentDirectory(path));
    EXPECT_EQ(path, QStringLiteral("/Grüße €"));
}

TEST_F(FtpSessionScripted, nameWithoutAWindows1252Form_isNotSent) {
    start();
    ASSERT_TRUE(logOn());
    const QString local = writeLocal("abc");
    // Windows-1252 has no Greek capital omega. The name must be refused, not sent with a
    // substitute character that would name another folder.
    EXPECT_FALSE(session.makeDirectory(QStringLiteral("Ωmega")));
    EXPECT_EQ(session.error(), FtpError::UnencodableName);
    EXPECT_FALSE(session.store(local, QStringLiteral("/a\u4E2D.tap"), FtpTransferType::Image));
    EXPECT_EQ(session.error(), FtpError::UnencodableName);
    // Neither the command nor a data connection for it.
    const QString sent = server->commands().join(QLatin1Char('|'));
    for (const char *verb : {"MKD", "PORT", "STOR"})
        EXPECT_FALSE(sent.contains(QLatin1String(verb))) << verb;
    // The error concerns only the name, so the session stays usable.
    EXPECT_TRUE(session.isOpen());
}

// ---- a host name with several addresses ---------------------------------------

// Puts a name service of the test's own in place for its lifetime.
class NameService {
public:
    // The list is copied into the service, which gives it for whatever name is asked.
    explicit NameService(QList<QHostAddress> addresses) {
        platform::setFtpNameService([addresses](const QString &) { return addresses; });
    }
    // The service belongs to the process, not to one session, so it is taken out again before
    // other tests look up a host.
    ~NameService() { platform::setFtpNameService({}); }
};

TEST_F(FtpSessionScripted, hostWithSeveralAddresses_givesEachItsTurnWithinTheLogOnBound) {
    start();
    // The first address takes the connection and never greets.
    ScriptedFtpServer::Behaviour silent;
    silent.greet = false;
    // Listens on the same port as the real server, because a name gives several addresses but the
    // log-on has a single port. The real server must therefore be started first.
    ScriptedFtpServer mute(silent, QHostAddress(QStringLiteral("127.0.0.2")), server->port());
    // The silent address stands first, so the log-on can succeed only by giving up on it in time.
    // The object has to live until logOn has returned.
    const NameService names(
        {QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.1"))});
    platform::FtpTimeLimits limits;
    limits.logOnMs = 2000; // one second for each address
    session.setTimeLimits(limits);
    ASSERT_TRUE(session.logOn(QStringLiteral("recorder.test"), server->port(), QStringLiteral("me"),
                              password))
        << session.errorText().toStdString();
    // The first address really was tried, and just once, before the second one took the log-on.
    EXPECT_EQ(mute.connections(), 1);
    EXPECT_TRUE(server->commands().contains(QStringLiteral("USER me")));
}

} // namespace
