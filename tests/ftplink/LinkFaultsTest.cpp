// Faults real servers do not make, seen through TWinInetFTPClient and
// TToppyFTP: each ends in a clear failure, never in a hang or a crash.
#include "ftplink/EFTPClientException.h"
#include "tests/ftplink/ScriptedLinkFixture.h"
#include "tests/support/FastClock.h"

using testsupport::ScriptedFtpServer;

namespace {

class LinkFaults : public ScriptedLinkTest {};

TEST_F(LinkFaults, closedPort_isNotConnectedWithoutException) {
    quint16 port = 0;
    {
        ScriptedFtpServer gone({});
        port = gone.port();
    }
    EXPECT_FALSE(link.OpenComms(QStringLiteral("127.0.0.1"), QStringLiteral("me"),
                                QStringLiteral("pw"), port));
}

TEST_F(LinkFaults, serverThatNeverGreets_failsOnItsOwn) {
    testsupport::FastClock fast(100.0);
    Behaviour behaviour;
    behaviour.greet = false;
    EXPECT_FALSE(open(behaviour));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::Timeout));
}

TEST_F(LinkFaults, refusedLogOn_isNotConnectedAndHidesThePassword) {
    Behaviour behaviour;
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
    behaviour.dropStorAfter = 256 * 1024;
    ASSERT_TRUE(open(behaviour));
    EXPECT_FALSE(link.CopyFile(localFile(QByteArray(16 * 1024 * 1024, 's')),
                               QStringLiteral("#:\\ProgramFiles\\")));
    EXPECT_LT(server->stored().size(), 16 * 1024 * 1024);
    // The connection is gone; later operations fail without raising.
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
}

TEST_F(LinkFaults, stalledUpload_failsOnItsOwn) {
    Behaviour behaviour;
    behaviour.stallStor = true;
    ASSERT_TRUE(open(behaviour));
    const testsupport::FastClock fast(25.0); // the 15 s stall bound passes in 0.6 s
    EXPECT_FALSE(link.CopyFile(localFile(QByteArray(64 * 1024 * 1024, 's')),
                               QStringLiteral("#:\\ProgramFiles\\")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::TransferStalled));
}

TEST_F(LinkFaults, errorRepliesToEveryCommand_makeEveryOperationFalse) {
    Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) -> std::optional<QByteArray> {
        if (verb == "USER" || verb == "PASS" || verb == "QUIT")
            return std::nullopt;
        return QByteArray("421 Service not available\r\n");
    };
    ASSERT_TRUE(open(behaviour));
    const QString file = localFile(QByteArray(10, 's'));
    EXPECT_FALSE(link.MkDir(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.FileExists(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.CopyFile(file, QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.DeleteFile(QStringLiteral("#:\\a")));
    EXPECT_FALSE(link.RmDir(QStringLiteral("#:\\a")));
    EXPECT_TRUE(client->ListCurrentDirectory().isEmpty());
    EXPECT_FALSE(client->PutFile(file, QStringLiteral("a")));
    EXPECT_EQ(client->GetErrorText(true), QStringLiteral("421 Service not available\r\n"));
}

TEST_F(LinkFaults, unreadableCurrentFolder_raisesThroughTheLink) {
    Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb, const QByteArray &) {
        return onlyFor(verb, "PWD", "550 PWD refused\r\n");
    };
    ASSERT_TRUE(open(behaviour));
    try {
        link.DirectoryExists(QStringLiteral("#:\\ProgramFiles"));
        ADD_FAILURE() << "no exception";
    } catch (const EFTPClientException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("550 PWD refused\r\n"));
    }
}

struct BadReply {
    const char *name;
    QByteArray reply;
    platform::FtpError error;
};

class LinkBadReplies : public LinkFaults, public ::testing::WithParamInterface<BadReply> {};

TEST_P(LinkBadReplies, toTheFolderChange_failTheOperationAndEndTheConnection) {
    Behaviour behaviour;
    const QByteArray reply = GetParam().reply;
    behaviour.reply = [reply](const QByteArray &verb, const QByteArray &) {
        return onlyFor(verb, "CWD", reply);
    };
    ASSERT_TRUE(open(behaviour));
    const testsupport::FastClock fast(100.0); // a reply that never ends fails in 0.15 s
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_EQ(client->lastErrorCode(), int(GetParam().error));
    EXPECT_TRUE(client->connected()); // a dropped connection is noticed only by the operations
    EXPECT_FALSE(link.MkDir(QStringLiteral("#:\\x")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::NotConnected));
}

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
    behaviour.listing = "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 ProgramFiles\r\n";
    ASSERT_TRUE(open(behaviour));
    EXPECT_FALSE(link.DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_EQ(client->lastErrorCode(), int(platform::FtpError::ForeignDataConnection));
    EXPECT_FALSE(link.CopyFile(localFile(QByteArray(1000, 's')), QStringLiteral("#:\\b.tap")));
    EXPECT_TRUE(server->stored().isEmpty());
}

TEST_F(LinkFaults, listingInAnUnknownFormat_keepsTheEntriesItCanRead) {
    Behaviour behaviour;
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

} // namespace
