// TToppyFTP on recorder paths, against pyftpdlib and vsftpd, and against the
// scripted server for what real servers do not do.
#include "ftplink/TToppyFTP.h"
#include "tests/ftplink/RealServerFixture.h"
#include "tests/ftplink/ScriptedLinkFixture.h"

namespace {

class ToppyFTPOnServer : public RealServerTest {
protected:
    void SetUp() override {
        RealServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        link = std::make_unique<TToppyFTP>(client);
        ASSERT_TRUE(link->OpenComms(QStringLiteral("127.0.0.1"), server->user(), server->password(),
                                    server->port()));
    }
    std::unique_ptr<TToppyFTP> link;
};
PELLWICK_ON_BOTH_SERVERS(ToppyFTPOnServer);

TEST_P(ToppyFTPOnServer, directoryExists_findsTheRecordersFolderCaseSensitively) {
    makeRemoteFolder(QStringLiteral("/ProgramFiles"));
    makeRemoteFolder(QStringLiteral("/Extra"));
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:/ProgramFiles")));
    EXPECT_FALSE(link->DirectoryExists(QStringLiteral("#:\\programfiles")));
    EXPECT_FALSE(link->DirectoryExists(QStringLiteral("#:\\Absent\\Sub")));
    // An empty name counts whenever the folder lists any folder.
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\")));
}

TEST_P(ToppyFTPOnServer, fileExists_isATextSearchOfTheListing) {
    makeRemoteFile(QStringLiteral("/pub/abc.tap"));
    EXPECT_TRUE(link->FileExists(QStringLiteral("#:\\pub\\abc.tap")));
    EXPECT_TRUE(link->FileExists(QStringLiteral("#:\\pub\\abc")));
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub\\ABC.tap")));
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub\\")));
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub")));
}

TEST_P(ToppyFTPOnServer, deleteFile_isFalseWhileALongerNameStillMatches) {
    makeRemoteFile(QStringLiteral("/pub/ab"));
    makeRemoteFile(QStringLiteral("/pub/abc"));
    EXPECT_FALSE(link->DeleteFile(QStringLiteral("#:\\pub\\ab")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/ab"))));
    EXPECT_TRUE(link->DeleteFile(QStringLiteral("#:\\pub\\abc")));
    EXPECT_FALSE(link->DeleteFile(QStringLiteral("#:\\pub\\abc")));
}

TEST_P(ToppyFTPOnServer, mkDirAndRmDir_makeAndRemoveTheFolder) {
    EXPECT_TRUE(link->MkDir(QStringLiteral("#:\\pub\\New")));
    EXPECT_TRUE(QFileInfo(server->localPath(QStringLiteral("/pub/New"))).isDir());
    EXPECT_FALSE(link->MkDir(QStringLiteral("#:\\pub\\New")));
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\pub\\New")));
    EXPECT_TRUE(link->RmDir(QStringLiteral("#:\\pub\\New")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/New"))));
    EXPECT_FALSE(link->RmDir(QStringLiteral("#:\\pub\\New")));
    EXPECT_FALSE(link->MkDir(QStringLiteral("#:\\pub\\Absent\\New")));
}

TEST_P(ToppyFTPOnServer, copyFile_uploadsToAFolderOrAFileName) {
    makeRemoteFolder(QStringLiteral("/pub/Sub"));
    const QString source = localFile(QStringLiteral("a.tap"), "TAP bytes");
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:\\pub\\Sub\\")));
    EXPECT_EQ(remoteBytes(QStringLiteral("/pub/Sub/a.tap")), QByteArray("TAP bytes"));
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:/pub/b.tap")));
    EXPECT_EQ(remoteBytes(QStringLiteral("/pub/b.tap")), QByteArray("TAP bytes"));
    EXPECT_FALSE(link->CopyFile(source, QStringLiteral("#:\\pub\\Absent\\c.tap")));
    EXPECT_FALSE(link->CopyFile(local.filePath(QStringLiteral("missing")),
                                QStringLiteral("#:\\pub\\d.tap")));
    EXPECT_FALSE(
        link->CopyFile(QStringLiteral("#:\\pub\\b.tap"), QStringLiteral("#:\\pub\\e.tap")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/e.tap"))));
}

TEST_P(ToppyFTPOnServer, withoutConnection_everyOperationIsFalse) {
    makeRemoteFolder(QStringLiteral("/pub/Sub"));
    EXPECT_TRUE(link->CloseComms());
    const QString source = localFile(QStringLiteral("a.tap"), "x");
    EXPECT_FALSE(link->MkDir(QStringLiteral("#:\\pub\\X")));
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub\\a")));
    EXPECT_FALSE(link->DirectoryExists(QStringLiteral("#:\\pub\\Sub")));
    EXPECT_FALSE(link->CopyFile(source, QStringLiteral("#:\\pub\\")));
    EXPECT_FALSE(link->DeleteFile(QStringLiteral("#:\\pub\\a")));
    EXPECT_FALSE(link->RmDir(QStringLiteral("#:\\pub\\Sub")));
}

// Only pyftpdlib lets the root folder be written.
class ToppyFTPRootUpload : public ToppyFTPOnServer {};
INSTANTIATE_TEST_SUITE_P(Server, ToppyFTPRootUpload, ::testing::Values("pyftpdlib"));

TEST_P(ToppyFTPRootUpload, copyFileToTheRoot_uploadsToDoubleSlashName) {
    const QString source = localFile(QStringLiteral("a.tap"), "root");
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:\\a.tap")));
    EXPECT_EQ(remoteBytes(QStringLiteral("/a.tap")), QByteArray("root"));
    EXPECT_TRUE(link->FileExists(QStringLiteral("#:\\a.tap")));
}

class ToppyFTPScripted : public ScriptedLinkTest {};

TEST_F(ToppyFTPScripted, secondOpenCommsWithTheSameSettings_logsOnOnce) {
    ASSERT_TRUE(open({}));
    EXPECT_TRUE(link.OpenComms(QStringLiteral("127.0.0.1"), QStringLiteral("me"), password,
                               server->port()));
    EXPECT_EQ(commandsLike(QStringLiteral("USER")).size(), 1);
    EXPECT_TRUE(link.OpenComms(QStringLiteral("127.0.0.1"), QStringLiteral("me"),
                               QStringLiteral("other"), server->port()));
    EXPECT_EQ(commandsLike(QStringLiteral("USER")).size(), 2);
}

TEST_F(ToppyFTPScripted, folderReportedInOtherCase_stillUploads_otherFolderFails) {
    Behaviour behaviour;
    behaviour.pwdPath = "/PROGRAMFILES";
    ASSERT_TRUE(open(behaviour));
    const QString source = localFile("abc");
    EXPECT_TRUE(link.CopyFile(source, QStringLiteral("#:\\ProgramFiles\\")));
    EXPECT_EQ(commandsLike(QStringLiteral("STOR")),
              QStringList({QStringLiteral("STOR /ProgramFiles/a.tap")}));
    EXPECT_EQ(server->stored(), QByteArray("abc"));
    EXPECT_FALSE(link.CopyFile(source, QStringLiteral("#:\\Other\\b.tap")));
    EXPECT_EQ(commandsLike(QStringLiteral("STOR")).size(), 1);
}

TEST_F(ToppyFTPScripted, pathsBecomeServerPaths) {
    ASSERT_TRUE(open({}));
    link.MkDir(QStringLiteral("#:\\ProgramFiles\\Sub\\New"));
    link.MkDir(QStringLiteral("#:/Top"));
    link.DirectoryExists(QStringLiteral("#:\\ProgramFiles\\"));
    EXPECT_EQ(commandsLike(QStringLiteral("CWD")),
              QStringList({QStringLiteral("CWD /ProgramFiles/Sub"), QStringLiteral("CWD /"),
                           QStringLiteral("CWD /ProgramFiles")}));
    EXPECT_EQ(commandsLike(QStringLiteral("MKD")),
              QStringList({QStringLiteral("MKD New"), QStringLiteral("MKD Top")}));
}

} // namespace
