// Faults real servers do not make, seen through TWinInetFTPClient and
// TToppyFTP: each ends in a clear failure, never in a hang or a crash.
#include "ftplink/EFTPClientException.h"
#include "tests/ftplink/ScriptedLinkFixture.h"
#include "tests/support/FastClock.h"

using testsupport::ScriptedFtpServer;

namespace {

// Drives TToppyFTP and the client beneath it into server faults, then checks the boolean result
// together with the client's last error. A fault is described in a Behaviour, which has to be
// complete before open() moves it into a new scripted server and logs on. Where open() itself must
// fail, the fault lies in the greeting or the log-on; where it must succeed, the fault waits in a
// later command or transfer. Link and client share one connection, so damage done by one operation
// shows in the next, and an error code has to be read before another call replaces it.
class LinkFaults : public ScriptedLinkTest {};

TEST_F(LinkFaults, closedPort_isNotConnectedWithoutException) {
    quint16 port = 0;
    {
        // The inner scope ends the server before OpenComms runs, so the port number is a real one
        // that no longer has a listener.
        ScriptedFtpServer gone({});
        port = gone.port();
    }
    // There is no try block here: an exception that escaped OpenComms would fail the test just as
    // a true result would.
    EXPECT_FALSE(link.OpenComms(QStringLiteral("127.0.0.1"), QStringLiteral("me"),
                                QStringLiteral("pw"), port));
}

TEST_F(LinkFaults, serverThatNeverGreets_failsOnItsOwn) {
    // The clock has to run fast before open(), because the wait for the greeting happens inside
    // it. At a factor of 100, ten seconds of waiting take 0.1 s.
    testsupport::FastClock fast(100.0);
    Behaviour behaviour;
    behaviour.greet = false;
    EXPECT_FALSE(open(behaviour));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::Timeout));
}

TEST_F(LinkFaults, refusedLogOn_isNotConnectedAndHidesThePassword) {
    Behaviour behaviour;
    // The server echoes the argument of PASS, so its reply carries the password itself. The checks
    // below want the server's words kept in the error text and the password gone from it.
    behaviour.reply = [](const QByteArray &verb, const QByteArray &argument) {
        return onlyFor(verb, "PASS", "530 Bad password " + argument + "\r\n");
    };
    EXPECT_FALSE(open(behaviour));
    EXPECT_FALSE(client->connected());
    EXPECT_TRUE(client->GetErrorText(true).startsWith(QStringLiteral("530 Bad password")));
    EXPECT_FALSE(client->GetErrorText(true).contains(password));
}

TEST_F(LinkFaults, connectionDroppedMidUpload_failsTheCopy) {
    Behaviour behaviour;
    // The drop comes after 256 KiB of a 16 MiB file, one sixty-fourth of it, so plenty is still
    // unsent when the connection goes.
    behaviour.dropStorAfter = 256 * 1024;
    ASSERT_TRUE(open(behaviour));
    EXPECT_FALSE(link.CopyFile(localFile(QByteArray(16 * 1024 * 1024, 's')),
                               QStringLiteral("#:\\ProgramFiles\\")));
    // Shows that the upload was really cut short, and did not fail after the whole file had
    // arrived.
    EXPECT_LT(server->stored().size(), 16 * 1024 * 1024);
    // The connection is gone; later operations fail without raising.
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
}

TEST_F(LinkFaults, stalledUpload_failsOnItsOwn) {
    Behaviour behaviour;
    behaviour.stallStor = true;
    ASSERT_TRUE(open(behaviour));
    // Started after open(), so the log-on runs at normal speed. The file is large because a small
    // one could disappear into the socket buffers and leave the client nothing to stall on.
    const testsupport::FastClock fast(25.0); // the 15 s stall bound passes in 0.6 s
    EXPECT_FALSE(link.CopyFile(localFile(QByteArray(64 * 1024 * 1024, 's')),
                               QStringLiteral("#:\\ProgramFiles\\")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::TransferStalled));
}

TEST_F(LinkFaults, errorRepliesToEveryCommand_makeEveryOperationFalse) {
    Behaviour behaviour;
    // The return type is spelled out because the two returns, nullopt and QByteArray, would not
    // deduce to one type. USER and PASS keep the default dialogue, or open() would fail before an
    // operation is tried.
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == "USER" || verb == "PASS" || verb == "QUIT")
            return std::nullopt;
        return QByteArray("421 Service not available\r\n");
    };
    ASSERT_TRUE(open(behaviour));
    const QString file = localFile(QByteArray(10, 's'));
    // PWD is refused here as well, yet no exception is expected, because the change of folder is
    // refused too. Compare unreadableCurrentFolder_raisesThroughTheLink, where CWD still works.
    EXPECT_FALSE(link.MkDir(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.FileExists(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.CopyFile(file, QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.DeleteFile(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.RmDir(QStringLiteral("#:\\a")));
    // A refused listing comes back as an empty list, so the list alone does not tell a failure
    // from an empty folder.
    EXPECT_TRUE(client->ListCurrentDirectory().isEmpty());
    EXPECT_FALSE(client->PutFile(file, QStringLiteral("a")));
    // After eight failed operations the last error is still the server's own text, line end
    // included, and not a local one about a missing connection.
    EXPECT_EQ(client->GetErrorText(true), QStringLiteral("421 Service not available\r\n"));
}

TEST_F(LinkFaults, unreadableCurrentFolder_raisesThroughTheLink) {
    Behaviour behaviour;
    // CWD succeeds and PWD alone is refused. The link then does not know where it is, and this
    // reaches the caller as an exception instead of false.
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) {
        return onlyFor(verb, "PWD", "550 PWD refused\r\n");
    };
    ASSERT_TRUE(open(behaviour));
    // Caught by hand, since the message has to be checked as well as the type. ADD_FAILURE is
    // reached just when the call returns normally.
    try {
        link.DirectoryExists(QStringLiteral("#:\\ProgramFiles"));
        ADD_FAILURE() << "no exception";
    } catch (const EFTPClientException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("550 PWD refused\r\n"));
    }
}

// One broken reply and the error it must cause. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores and must be unique in its table.
struct BadReply {
    const char *name;
    QByteArray reply;
    platform::FtpError error;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one LinkFaults already has.
class LinkBadReplies : public LinkFaults, public ::testing::WithParamInterface<BadReply> {};

TEST_P(LinkBadReplies, toTheFolderChange_failTheOperationAndEndTheConnection) {
    Behaviour behaviour;
    // The lambda outlives this statement inside the server, so it captures its own copy of the
    // reply.
    const QByteArray reply = GetParam().reply;
    behaviour.reply = [reply](const QByteArray &verb, const QByteArray &) {
        return onlyFor(verb, "CWD", reply);
    };
    ASSERT_TRUE(open(behaviour));
    const testsupport::FastClock fast(100.0); // a reply that never ends fails in 0.15 s
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_EQ(client->lastErrorCode(), int(GetParam().error));
    EXPECT_TRUE(client->connected()); // a dropped connection is noticed only by the operations
    // The next operation finds the connection closed. Had it been kept, leftover bytes of the bad
    // reply could be read as the answer to a later command.
    EXPECT_FALSE(link.MkDir(QStringLiteral("#:\\x")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::NotConnected));
}

// "overlong" is a single line of 4 + 1048576 + 2 = 1048582 bytes. "endlessMultiLine" turns 12000
// z's into 2000 lines of six bytes after an 11-byte start, 12011 bytes without a closing "250 "
// line, and must fail on its length, not by timeout. "unterminated" lacks a line end, so it is the
// row that waits for the clock.
INSTANTIATE_TEST_SUITE_P(
    Replies, LinkBadReplies,
    ::testing::Values(BadReply{"malformed", "OK fine\r\n", platform::FtpError::MalformedReply},
                      BadReply{"overlong", "250 " + QByteArray(1 << 20, 'y') + "\r\n",
                               platform::FtpError::ReplyTooLong},
                      BadReply{
                          "endlessMultiLine",
                          "250-start\r\n" +
                              QByteArray(2000 * 6, 'z').replace(QByteArray("zzzzzz"), "line\r\n"),
                          platform::FtpError::ReplyTooLong},
                      BadReply{"unterminated", "250 Okay but no end", platform::FtpError::Timeout}),
    [](const ::testing::TestParamInfo<BadReply> &info) { return info.param.name; });

TEST_F(LinkFaults, dataConnectionFromAnotherAddress_isRefusedForListingAndUpload) {
    Behaviour behaviour;
    behaviour.dataFrom = QHostAddress(QStringLiteral("127.0.0.2"));
    // The listing does name ProgramFiles: were the foreign data accepted, DirectoryExists would be
    // true, so false proves the refusal.
    behaviour.listing = "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 ProgramFiles\r\n";
    ASSERT_TRUE(open(behaviour));
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::ForeignDataConnection));
    EXPECT_FALSE(link.CopyFile(localFile(QByteArray(1000, 's')), QStringLiteral("#:\\b.tap")));
    EXPECT_TRUE(server->stored().isEmpty());
}

TEST_F(LinkFaults, listingInAnUnknownFormat_keepsTheEntriesItCanRead) {
    Behaviour behaviour;
    // Five lines in mixed formats: the Unix line and the DOS line can be read, while the total,
    // the fact line and the garbage are skipped without spoiling the rest. Mystery therefore does
    // not exist for the link, although its line calls it a folder.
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

// Ends with a line end, so further text can be appended or the line repeated without two entries
// running together.
const QByteArray programFilesLine = "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 ProgramFiles\r\n";

TEST_F(LinkFaults, transferEndSentTwice_keepsEveryOperationInStep) {
    Behaviour behaviour;
    behaviour.listing = programFilesLine;
    // The surplus 226 must not be taken as the answer to the next command, or each later reply
    // would be one command late. A round makes two transfers, a listing and an upload, and three
    // rounds give such a shift time to show.
    behaviour.transferEnd = "226 Transfer complete.\r\n226 Transfer complete.\r\n";
    ASSERT_TRUE(open(behaviour));
    const QString file = localFile("abc");
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles"))) << round;
        EXPECT_TRUE(link.CopyFile(file, QStringLiteral("#:\\ProgramFiles\\"))) << round;
        EXPECT_TRUE(link.MkDir(QStringLiteral("#:\\ProgramFiles\\New"))) << round;
    }
}

TEST_F(LinkFaults, multiLineCurrentFolderReply_keepsThePathOperationsWorking) {
    Behaviour behaviour;
    behaviour.listing = programFilesLine;
    // The path stands on the closing line, so a client that stopped at "257-" would miss it. Both
    // operations below work in the root, which agrees with the fixed answer "/".
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) {
        return onlyFor(verb, "PWD", "257-Current folder\r\n257 \"/\" is current\r\n");
    };
    ASSERT_TRUE(open(behaviour));
    EXPECT_TRUE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_TRUE(link.CopyFile(localFile("abc"), QStringLiteral("#:\\a.tap")));
}

TEST_F(LinkFaults, endlessListing_isAFolderThatCannotBeListed_andEndsTheConnection) {
    Behaviour behaviour;
    // One block is 1000 lines of 49 bytes, 49000 bytes, sent over and over. The first line already
    // names the folder sought, yet the result is false: an oversized listing is rejected whole.
    behaviour.listing = programFilesLine.repeated(1000);
    behaviour.listingRepeats = -1;
    ASSERT_TRUE(open(behaviour));
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::ListingTooLarge));
    // The connection is gone; later operations fail without raising.
    EXPECT_FALSE(link.MkDir(QStringLiteral("#:\\x")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::NotConnected));
}

struct UploadEnd {
    const char *name;
    QByteArray reply; // after the data
    bool uploaded;
};

// GoogleTest finds this overload by the argument's type. Without it, a parameter would be printed
// as raw bytes.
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
    // The data arrived whole in failing rows too, so their false result comes from the final reply
    // alone.
    EXPECT_EQ(server->stored(), QByteArray(70000, 'u'));
    // The argument is true in rows that must fail, which expect the server's text, and false in
    // the successful one, which expects "No error".
    EXPECT_EQ(client->GetErrorText(!GetParam().uploaded),
              GetParam().uploaded ? QStringLiteral("No error")
                                  : QString::fromLatin1(GetParam().reply));
}

// Both temporary (4xx) and permanent (5xx) refusals must turn a fully sent file into a failed
// copy.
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
    // The last line has no line end and stops at "ab". Kept after a broken transfer, it would
    // report a file of a name the server does not have.
    behaviour.listing = programFilesLine + "-rw-r--r-- 1 0 0 5 Dec 22 09:19 ab";
    behaviour.transferEnd = GetParam().reply;
    ASSERT_TRUE(open(behaviour));
    EXPECT_EQ(client->ListCurrentDirectory(), GetParam().lines);
    // The listing is fetched a second time through the link. Two expected lines mean "ab" was
    // kept, so FileExists must be true for "complete" and false for "cut".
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
