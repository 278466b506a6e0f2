// Faults real servers do not make, seen through TWinInetFTPClient and
// TToppyFTP: each ends in a clear failure, never in a hang or a crash.
#include "ftplink/EFTPClientException.h"
#include "tests/ftplink/ScriptedLinkFixture.h"
#include "tests/support/FastClock.h"

using testsupport::ScriptedFtpServer;
using Behaviour = ScriptedFtpServer::Behaviour;

namespace {

// Puts a scripted server that misbehaves in one chosen way under the link and checks how the fault
// surfaces: the result, the error code, the text shown and whether the connection still carries
// commands. Many cases are rows of one table, where a server behaviour is paired with an operation
// and a single test body runs the pair. The server has to be started before the log-on, and the
// log-on has to succeed before the operation, except where the operation is the log-on itself. The
// tests after the table cover a raised exception, listings read in part and the reply that closes
// a transfer.
class LinkFaults : public ScriptedLinkTest {};

// ---- one fault, one operation -------------------------------------------------

class LinkFaultTable;

// With logsOn set, the test body starts the server but does not log on first, and afterwards it
// expects connected() to be false. The flag therefore suits only a log-on that is meant to fail.
struct LinkOperation {
    bool logsOn; // the operation is the log-on itself
    // Gets the fixture of the running test and returns the operation's own result. That result
    // must be true exactly when the row's error is None, so a row that expects success needs an
    // operation whose answer is yes.
    std::function<bool(LinkFaultTable &)> run;
};

// Rows are filled by position, so a row that sets a late field must also give those before it: the
// refused rows state speed 1.0 to reach errorText, and a byte limit without a reply text is
// preceded by QString().
struct LinkFault {
    const char *name;
    Behaviour server;
    LinkOperation operation;
    platform::FtpError error; // None: the operation succeeds
    // Judged by what follows the operation: true when a further MkDir makes the server receive at
    // least one more command, whether or not that MkDir succeeds.
    bool connectionKept;
    double speed = 1.0;       // of the clock while the operation runs
    // Left empty, it makes the test expect the platform's own text for the error code.
    QString errorText = {};   // when the server's reply: as shown
    qint64 storedAtMost = -1; // bytes the server may have taken (-1: any)
};

// GoogleTest finds this overload through the namespace of its argument and uses it to show a row
// by name instead of by its raw bytes.
void PrintTo(const LinkFault &c, std::ostream *out) {
    *out << c.name;
}

// The operations are free functions and lambdas, which cannot reach the protected members of the
// fixture. The using declarations make public the four members they need; server stays protected.
// The class is declared ahead of LinkOperation because that type's signature refers to it.
class LinkFaultTable : public LinkFaults, public ::testing::WithParamInterface<LinkFault> {
public:
    using ScriptedLinkTest::client;
    using ScriptedLinkTest::link;
    using ScriptedLinkTest::localFile;
    using ScriptedLinkTest::logOn;
};

// A failure, never an exception; a connection the fault ended is noticed by
// the next operation, which reaches no server.
TEST_P(LinkFaultTable, endsInItsErrorAndKeepsOrEndsTheConnection) {
    const LinkFault &c = GetParam();
    // The server is started apart from the log-on, instead of through open(), so that a row can
    // make the log-on its operation.
    start(c.server);
    if (!c.operation.logsOn) {
        ASSERT_TRUE(logOn());
    }
    bool done = false;
    {
        // The inner block limits the changed clock to the operation. The checks and the MkDir
        // below run after it has gone.
        const testsupport::FastClock fast(c.speed);
        // The assignment sits inside the macro: if the operation throws, done stays false and the
        // remaining checks still run.
        EXPECT_NO_THROW(done = c.operation.run(*this));
    }
    EXPECT_EQ(done, c.error == platform::FtpError::None);
    EXPECT_EQ(client->lastErrorCode(), int(c.error));
    EXPECT_EQ(
        client->GetErrorText(!done).toStdString(),
        (c.errorText.isEmpty() ? platform::ftpErrorText(c.error) : c.errorText).toStdString());
    if (c.storedAtMost >= 0) {
        EXPECT_LE(server->stored().size(), c.storedAtMost);
    }
    // The flag stays as the log-on left it.
    EXPECT_EQ(client->connected(), !c.operation.logsOn);
    // Counted after the operation, so that only commands sent by the MkDir below can raise the
    // number.
    const qsizetype commands = server->commands().size();
    bool madeNext = false;
    EXPECT_NO_THROW(madeNext = link.MkDir(QStringLiteral("#:\\Next")));
    // The result of MkDir is not checked on a kept connection, because a server that refuses every
    // command refuses this one too. That the command arrived is proof enough.
    EXPECT_EQ(server->commands().size() > commands, c.connectionKept);
    if (!c.connectionKept) {
        EXPECT_FALSE(madeNext) << "a folder made over an ended connection";
        EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::NotConnected));
    }
}

// Starts from a default Behaviour and lets the caller change single fields, so that a table row
// can describe its server within one expression.
Behaviour serverThat(const std::function<void(Behaviour &)> &set) {
    Behaviour behaviour;
    set(behaviour);
    return behaviour;
}

const QByteArray programFilesLine = "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 ProgramFiles\r\n";
const QByteArray refusal = "421 Service not available\r\n";

// Every command after the log-on is refused.
const Behaviour refusingServer = serverThat([](Behaviour &b) {
    // An empty optional leaves the verb to the server's default dialogue. USER and PASS need it,
    // because the test body asserts the log-on before it runs the operation.
    b.reply = [](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == "USER" || verb == "PASS" || verb == "QUIT")
            return std::nullopt;
        return refusal;
    };
});

// The folder change is answered with the reply.
Behaviour answeringCwdWith(const QByteArray &reply) {
    // The reply is captured by value because the inner lambda lives on in the returned Behaviour,
    // long after the parameter has gone. Two rows pass replies that are too long in different
    // ways: one line with 1,048,576 filler bytes, and 2000 lines of 6 bytes, 12,000 in all, that
    // no closing "250 " line follows.
    return serverThat([reply](Behaviour &b) {
        b.reply = [reply](const QByteArray &verb, const QByteArray &) {
            return verb == "CWD" ? std::optional<QByteArray>(reply) : std::nullopt;
        };
    });
}

// An operation on the link once logged on.
LinkOperation on(std::function<bool(LinkFaultTable &)> run) {
    return {false, std::move(run)};
}

// Holds just the size, and builds the bytes and the local file when the operation runs. The 16 MiB
// and 64 MiB rows therefore take no such memory while the table is being set up.
LinkOperation copyOf(qsizetype bytes, const QString &dest) {
    return on([bytes, dest](LinkFaultTable &t) {
        return t.link.CopyFile(t.localFile(QByteArray(bytes, 's')), dest);
    });
}

bool logOnToAClosedPort(LinkFaultTable &t) {
    quint16 port = 0;
    {
        // A second server lends its port number and is destroyed at the end of the block, so the
        // log-on goes to a port that nothing listens on any more. The row's own server is still
        // running, but on another port.
        ScriptedFtpServer gone({});
        port = gone.port();
    }
    return t.logOn(port);
}

const LinkOperation theLogOn{true, [](LinkFaultTable &t) { return t.logOn(); }};
const LinkOperation theLogOnToAClosedPort{true, logOnToAClosedPort};
// Needs both a folder change and a listing, which is why the rows that spoil the CWD reply and
// those that spoil the listing can share it.
const LinkOperation programFilesExists = on(
    [](LinkFaultTable &t) { return t.link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")); });
// Listing, upload and new folder, three times over.
const LinkOperation threeRoundsOfWork = on([](LinkFaultTable &t) {
    const QString file = t.localFile("abc");
    bool all = true;
    // The call stands before "&& all" so that short-circuiting cannot skip it: if the first
    // listing fails, the upload and the new folder are still tried. The repetition matters for the
    // doubled transfer reply, since a reply left over from one step could be taken for the answer
    // to a later one.
    for (int round = 0; round < 3; ++round) {
        all = t.link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")) && all;
        all = t.link.CopyFile(file, QStringLiteral("#:\\ProgramFiles\\")) && all;
        all = t.link.MkDir(QStringLiteral("#:\\ProgramFiles\\New")) && all;
    }
    return all;
});

const QString pathA = QStringLiteral("#:\\a");
// The error text is expected to be the server's whole reply, line end included.
const QString refused = QString::fromLatin1(refusal);
using platform::FtpError;

// The last argument turns a row's name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, LinkFaultTable,
    ::testing::Values(
        LinkFault{"closedPort", {}, theLogOnToAClosedPort, FtpError::ConnectionRefused, false},
        // 15 s of log-on bound pass in 0.15 s.
        LinkFault{"neverGreets", serverThat([](Behaviour &b) { b.greet = false; }), theLogOn,
                  FtpError::Timeout, false, 100.0},
        LinkFault{"refusedLogOnEchoingThePassword", serverThat([](Behaviour &b) {
                      // For PASS the argument is the password itself, so the reply carries it back
                      // to the client. The expected text has four asterisks in its place while the
                      // rest of the reply is unchanged.
                      b.reply = [](const QByteArray &verb, const QByteArray &argument) {
                          return verb == "PASS" ? std::optional<QByteArray>("530 Bad password " +
                                                                            argument + "\r\n")
                                                : std::nullopt;
                      };
                  }),
                  theLogOn, FtpError::ServerRefused, false, 1.0,
                  QStringLiteral("530 Bad password ****\r\n")},
        LinkFault{"droppedMidUpload",
                  serverThat([](Behaviour &b) { b.dropStorAfter = 256 * 1024; }),
                  copyOf(16 * 1024 * 1024, QStringLiteral("#:\\ProgramFiles\\")),
                  FtpError::DataConnectionFailed, false, 1.0, QString(), 16 * 1024 * 1024 - 1},
        // The 15 s stall bound passes in 0.6 s.
        LinkFault{"stalledUpload", serverThat([](Behaviour &b) { b.stallStor = true; }),
                  copyOf(64 * 1024 * 1024, QStringLiteral("#:\\ProgramFiles\\")),
                  FtpError::TransferStalled, false, 25.0},
        LinkFault{"refusedNewFolder", refusingServer,
                  on([](LinkFaultTable &t) { return t.link.MkDir(pathA); }),
                  FtpError::ServerRefused, true, 1.0, refused},
        LinkFault{"refusedFileTest", refusingServer,
                  on([](LinkFaultTable &t) { return t.link.FileExists(pathA); }),
                  FtpError::ServerRefused, true, 1.0, refused},
        LinkFault{"refusedFolderTest", refusingServer,
                  on([](LinkFaultTable &t) { return t.link.DirectoryExists(pathA); }),
                  FtpError::ServerRefused, true, 1.0, refused},
        LinkFault{"refusedCopy", refusingServer, copyOf(10, pathA), FtpError::ServerRefused, true,
                  1.0, refused, 0},
        LinkFault{"refusedDelete", refusingServer,
                  on([](LinkFaultTable &t) { return t.link.DeleteFile(pathA); }),
                  FtpError::ServerRefused, true, 1.0, refused},
        LinkFault{"refusedFolderRemoval", refusingServer,
                  on([](LinkFaultTable &t) { return t.link.RmDir(pathA); }),
                  FtpError::ServerRefused, true, 1.0, refused},
        LinkFault{"refusedListing", refusingServer,
                  on([](LinkFaultTable &t) { return !t.client->ListCurrentDirectory().isEmpty(); }),
                  FtpError::ServerRefused, true, 1.0, refused},
        LinkFault{"refusedUpload", refusingServer, on([](LinkFaultTable &t) {
                      // Goes to the client directly, without the link's path handling. The 0 that
                      // ends the row demands that a refused upload leaves no byte on the server.
                      return t.client->PutFile(t.localFile("s"), QStringLiteral("a"));
                  }),
                  FtpError::ServerRefused, true, 1.0, refused, 0},
        // A reply that never ends fails in 0.15 s.
        LinkFault{"malformedCwdReply", answeringCwdWith("OK fine\r\n"), programFilesExists,
                  FtpError::MalformedReply, false, 100.0},
        LinkFault{"overlongCwdReply", answeringCwdWith("250 " + QByteArray(1 << 20, 'y') + "\r\n"),
                  programFilesExists, FtpError::ReplyTooLong, false, 100.0},
        LinkFault{
            "endlessMultiLineCwdReply",
            answeringCwdWith("250-start\r\n" +
                             QByteArray(2000 * 6, 'z').replace(QByteArray("zzzzzz"), "line\r\n")),
            programFilesExists, FtpError::ReplyTooLong, false, 100.0},
        LinkFault{"unterminatedCwdReply", answeringCwdWith("250 Okay but no end"),
                  programFilesExists, FtpError::Timeout, false, 100.0},
        LinkFault{"listingFromAnotherAddress", serverThat([](Behaviour &b) {
                      b.dataFrom = QHostAddress(QStringLiteral("127.0.0.2"));
                      b.listing = programFilesLine;
                  }),
                  programFilesExists, FtpError::ForeignDataConnection, true},
        LinkFault{"uploadToAnotherAddress", serverThat([](Behaviour &b) {
                      // The same fault in the other direction: the limit of 0 at the end of the
                      // row checks that none of the 1000 bytes went to the foreign address.
                      b.dataFrom = QHostAddress(QStringLiteral("127.0.0.2"));
                  }),
                  copyOf(1000, QStringLiteral("#:\\b.tap")), FtpError::ForeignDataConnection, true,
                  1.0, QString(), 0},
        LinkFault{"transferEndSentTwice", serverThat([](Behaviour &b) {
                      b.listing = programFilesLine;
                      // Both replies come in one piece after each transfer. The row expects
                      // success, so the surplus one must not upset the commands that follow.
                      b.transferEnd = "226 Transfer complete.\r\n226 Transfer complete.\r\n";
                  }),
                  threeRoundsOfWork, FtpError::None, true},
        LinkFault{"endlessListing", serverThat([](Behaviour &b) {
                      // One line is 49 bytes with its line end, so a block is 49,000 bytes. The
                      // lines are well formed, which leaves the amount as the cause of the error.
                      b.listing = programFilesLine.repeated(1000);
                      b.listingRepeats = -1;
                  }),
                  programFilesExists, FtpError::ListingTooLarge, false}),
    [](const ::testing::TestParamInfo<LinkFault> &info) { return info.param.name; });

// Here the failure comes out of DirectoryExists as an exception, unlike the table rows, where it
// answers false. The log-on still succeeds, so the refusal of PWD must not count against it.
TEST_F(LinkFaults, unreadableCurrentFolder_raisesThroughTheLink) {
    Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) {
        return onlyFor(verb, "PWD", "550 PWD refused\r\n");
    };
    ASSERT_TRUE(open(behaviour));
    try {
        link.DirectoryExists(QStringLiteral("#:\\ProgramFiles"));
        // Reached only if nothing was raised. An exception of another type passes the handler and
        // fails the test as well.
        ADD_FAILURE() << "no exception";
    } catch (const EFTPClientException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("550 PWD refused\r\n"));
    }
}

TEST_F(LinkFaults, listingInAnUnknownFormat_keepsTheEntriesItCanRead) {
    Behaviour behaviour;
    // Two listing styles are mixed on purpose, so the style has to be recognised line by line. The
    // Unix line gives a folder and the DOS line a file; the total, the line of facts and the
    // garbage are passed over without losing their neighbours.
    behaviour.listing = "total 3\r\n"
                        "type=dir;modify=20261222091900; Mystery\r\n"
                        "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 ProgramFiles\r\n"
                        "?? garbage ??\r\n"
                        "12-22-26  09:19AM                 6 notes.txt\r\n";
    ASSERT_TRUE(open(behaviour));
    EXPECT_EQ(client->ListCurrentDirectory(),
              QStringList({QStringLiteral("D: ProgramFiles"), QStringLiteral("F: notes.txt")}));
    EXPECT_TRUE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\Mystery")));
}

// The path stands only in the second line of the reply. Had the client stopped at the first, it
// would have found no path, and the second line would have been left to answer the next command; a
// folder test and an upload follow to show that neither happens.
TEST_F(LinkFaults, multiLineCurrentFolderReply_keepsThePathOperationsWorking) {
    Behaviour behaviour;
    behaviour.listing = programFilesLine;
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) {
        return onlyFor(verb, "PWD", "257-Current folder\r\n257 \"/\" is current\r\n");
    };
    ASSERT_TRUE(open(behaviour));
    EXPECT_TRUE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_TRUE(link.CopyFile(localFile("abc"), QStringLiteral("#:\\a.tap")));
}

struct UploadEnd {
    const char *name;
    QByteArray reply; // after the data
    // Decides both the result expected of CopyFile and the text: "No error" for true, the reply
    // itself for false.
    bool uploaded;
};

void PrintTo(const UploadEnd &c, std::ostream *out) {
    *out << c.name;
}

class LinkUploadEnds : public LinkFaults, public ::testing::WithParamInterface<UploadEnd> {};

// The data all went; the server's last word decides.
TEST_P(LinkUploadEnds, saySuccessOnlyWhenTheServerDoes) {
    Behaviour behaviour;
    behaviour.transferEnd = GetParam().reply;
    ASSERT_TRUE(open(behaviour));
    EXPECT_EQ(
        link.CopyFile(localFile(QByteArray(70000, 'u')), QStringLiteral("#:\\ProgramFiles\\")),
        GetParam().uploaded);
    // Holds for the failing rows too: all 70,000 bytes arrived, so the failure can come only from
    // the closing reply.
    EXPECT_EQ(server->stored(), QByteArray(70000, 'u'));
    EXPECT_EQ(client->GetErrorText(!GetParam().uploaded),
              GetParam().uploaded ? QStringLiteral("No error")
                                  : QString::fromLatin1(GetParam().reply));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LinkUploadEnds,
    ::testing::Values(UploadEnd{"complete", "226 Transfer complete.\r\n", true},
                      UploadEnd{"localError", "451 Local error in processing.\r\n", false},
                      UploadEnd{"aborted", "426 Connection closed; transfer aborted.\r\n", false},
                      UploadEnd{"quotaExceeded", "552 Quota exceeded.\r\n", false}),
    [](const ::testing::TestParamInfo<UploadEnd> &info) { return info.param.name; });

struct ListingEnd {
    const char *name;
    QByteArray reply; // after the data
    QStringList lines;
};

void PrintTo(const ListingEnd &c, std::ostream *out) {
    *out << c.name;
}

class LinkListingEnds : public LinkFaults, public ::testing::WithParamInterface<ListingEnd> {};

// The data ends inside the line of "abc.tap": a whole listing keeps its last
// line, a broken one drops the half line.
TEST_P(LinkListingEnds, keepOnlyTheLinesReadInFull) {
    Behaviour behaviour;
    // The last line has no line end and its name stops after "ab". After 226 it counts as a file
    // called "ab"; after 426 it has to vanish, since the rest of the name may be lost.
    behaviour.listing = programFilesLine + "-rw-r--r-- 1 0 0 5 Dec 22 09:19 ab";
    behaviour.transferEnd = GetParam().reply;
    ASSERT_TRUE(open(behaviour));
    EXPECT_EQ(client->ListCurrentDirectory(), GetParam().lines);
    // Two expected lines mean that "ab" is among them, so FileExists must say yes after 226 (2
    // lines) and no after 426 (1 line).
    EXPECT_EQ(link.FileExists(QStringLiteral("#:\\ab")), GetParam().lines.size() == 2);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LinkListingEnds,
    ::testing::Values(ListingEnd{"complete",
                                 "226 Transfer complete.\r\n",
                                 {QStringLiteral("D: ProgramFiles"), QStringLiteral("F: ab")}},
                      ListingEnd{"cut",
                                 "426 Connection closed; transfer aborted.\r\n",
                                 {QStringLiteral("D: ProgramFiles")}}),
    [](const ::testing::TestParamInfo<ListingEnd> &info) { return info.param.name; });

} // namespace
