// TToppyFTP on recorder paths, against pyftpdlib and vsftpd, and against the
// scripted server for what real servers do not do.
#include "ftplink/TToppyFTP.h"
#include "tests/ftplink/RealServerFixture.h"
#include "tests/ftplink/ScriptedLinkFixture.h"

namespace {

// Checks how TToppyFTP turns recorder paths into FTP commands and how it judges their outcome. The
// suites on real servers compare its answers with what is on the server's disk; the scripted suite
// compares them with the commands received. In both, "#:" stands for the server's root, and the
// last part of a path is handled apart from the folder before it. The link works through the
// fixture's client, so the base SetUp has to succeed before a link can be made.
class ToppyFTPOnServer : public RealServerTest {
protected:
    void SetUp() override {
        RealServerTest::SetUp();
        // A skip or a failed assertion in the base SetUp returns from that function alone. Without
        // this check the code would go on with a client that is still null.
        if (IsSkipped() || HasFatalFailure())
            return;
        link = std::make_unique<TToppyFTP>(client);
        ASSERT_TRUE(link->OpenComms(QStringLiteral("127.0.0.1"), server->user(), server->password(),
                                    server->port()));
    }
    // Declared in the derived class, so it is destroyed before the base's owner object and the
    // client that belongs to it.
    std::unique_ptr<TToppyFTP> link;
};
// Covers this suite alone. Classes derived from it are suites of their own: they share the set-up,
// not these tests, and name their own servers.
PELLWICK_ON_BOTH_SERVERS(ToppyFTPOnServer);

TEST_P(ToppyFTPOnServer, directoryExists_findsTheRecordersFolderCaseSensitively) {
    makeRemoteFolder(QStringLiteral("/ProgramFiles"));
    makeRemoteFolder(QStringLiteral("/Extra"));
    // Both kinds of slash separate folders. The name must match in case, unlike the folder check
    // in CopyFile, which ignores it.
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:/ProgramFiles")));
    EXPECT_FALSE(link->DirectoryExists(QStringLiteral("#:\\programfiles")));
    // The parent folder is missing, so there is nothing to search, and the answer is false without
    // an exception.
    EXPECT_FALSE(link->DirectoryExists(QStringLiteral("#:\\Absent\\Sub")));
    // An empty name counts whenever the folder lists any folder.
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\")));
}

TEST_P(ToppyFTPOnServer, fileExists_isATextSearchOfTheListing) {
    // makeRemoteFile creates no folders, so /pub must already be in the server's home.
    makeRemoteFile(QStringLiteral("/pub/abc.tap"));
    EXPECT_TRUE(link->FileExists(QStringLiteral("#:\\pub\\abc.tap")));
    // The search is for text in the listing: "F: abc" is found inside "F: abc.tap", so the start
    // of a name is enough.
    EXPECT_TRUE(link->FileExists(QStringLiteral("#:\\pub\\abc")));
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub\\ABC.tap")));
    // An empty name is false here, although DirectoryExists accepts one.
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub\\")));
    // pub does exist, but as a folder its line begins with "D: ", so it does not count as a file.
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub")));
}

TEST_P(ToppyFTPOnServer, deleteFile_isFalseWhileALongerNameStillMatches) {
    makeRemoteFile(QStringLiteral("/pub/ab"));
    makeRemoteFile(QStringLiteral("/pub/abc"));
    // The file is gone from the disk and the result is still false, because "F: ab" is found again
    // in "F: abc". A caller can't read false as "nothing was deleted".
    EXPECT_FALSE(link->DeleteFile(QStringLiteral("#:\\pub\\ab")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/ab"))));
    EXPECT_TRUE(link->DeleteFile(QStringLiteral("#:\\pub\\abc")));
    // The listing has no match this time either, yet the result is false: a name's absence is not
    // enough when there was nothing to delete.
    EXPECT_FALSE(link->DeleteFile(QStringLiteral("#:\\pub\\abc")));
}

TEST_P(ToppyFTPOnServer, mkDirAndRmDir_makeAndRemoveTheFolder) {
    EXPECT_TRUE(link->MkDir(QStringLiteral("#:\\pub\\New")));
    EXPECT_TRUE(QFileInfo(server->localPath(QStringLiteral("/pub/New"))).isDir());
    // An existing folder is a failure, not a success with nothing to do. Callers that just need
    // the folder have to ask DirectoryExists first.
    EXPECT_FALSE(link->MkDir(QStringLiteral("#:\\pub\\New")));
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\pub\\New")));
    EXPECT_TRUE(link->RmDir(QStringLiteral("#:\\pub\\New")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/New"))));
    EXPECT_FALSE(link->RmDir(QStringLiteral("#:\\pub\\New")));
    // Missing parents are not created, so a deep path has to be built one level at a time.
    EXPECT_FALSE(link->MkDir(QStringLiteral("#:\\pub\\Absent\\New")));
}

TEST_P(ToppyFTPOnServer, copyFile_uploadsToAFolderOrAFileName) {
    makeRemoteFolder(QStringLiteral("/pub/Sub"));
    const QString source = localFile(QStringLiteral("a.tap"), "TAP bytes");
    // A path that ends in a separator takes the name of the source, giving /pub/Sub/a.tap.
    // Otherwise the last part is the new name, as with b.tap below.
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:\\pub\\Sub\\")));
    EXPECT_EQ(remoteBytes(QStringLiteral("/pub/Sub/a.tap")), QByteArray("TAP bytes"));
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:/pub/b.tap")));
    EXPECT_EQ(remoteBytes(QStringLiteral("/pub/b.tap")), QByteArray("TAP bytes"));
    EXPECT_FALSE(link->CopyFile(source, QStringLiteral("#:\\pub\\Absent\\c.tap")));
    EXPECT_FALSE(link->CopyFile(local.filePath(QStringLiteral("missing")),
                                QStringLiteral("#:\\pub\\d.tap")));
    // b.tap was uploaded just above, so it is there on the server. The source is nevertheless
    // taken as a local file, and the link does not copy from recorder to recorder.
    EXPECT_FALSE(
        link->CopyFile(QStringLiteral("#:\\pub\\b.tap"), QStringLiteral("#:\\pub\\e.tap")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/e.tap"))));
}

TEST_P(ToppyFTPOnServer, withoutConnection_everyOperationIsFalse) {
    makeRemoteFolder(QStringLiteral("/pub/Sub"));
    // The folder exists on the server, so the false results below come from the closed connection
    // and not from a missing path.
    EXPECT_TRUE(link->CloseComms());
    const QString source = localFile(QStringLiteral("a.tap"), "x");
    EXPECT_FALSE(link->MkDir(QStringLiteral("#:\\pub\\X")));
    EXPECT_FALSE(link->FileExists(QStringLiteral("#:\\pub\\a")));
    EXPECT_FALSE(link->DirectoryExists(QStringLiteral("#:\\pub\\Sub")));
    EXPECT_FALSE(link->CopyFile(source, QStringLiteral("#:\\pub\\")));
    EXPECT_FALSE(link->DeleteFile(QStringLiteral("#:\\pub\\a")));
    EXPECT_FALSE(link->RmDir(QStringLiteral("#:\\pub\\Sub")));
}

TEST_P(ToppyFTPOnServer, namesWithLeadingTrailingOrDoubleBlanks_areFoundExactly) {
    makeRemoteFolder(QStringLiteral("/pub/blanks"));
    for (const char *name : {" lead.tap", "trail.tap ", "dou  ble.tap"})
        makeRemoteFile(QStringLiteral("/pub/blanks/") + QLatin1String(name));
    makeRemoteFolder(QStringLiteral("/pub/blanks/ Folder "));
    // ListCurrentDirectory takes no path and lists the client's current folder, which therefore
    // has to be set first.
    ASSERT_TRUE(client->SetCurrentDirectory(QStringLiteral("/pub/blanks")));
    QStringList lines = client->ListCurrentDirectory();
    lines.sort(); // their order is the locale's
    // One blank after the colon belongs to the prefix and the rest to the name, so " Folder "
    // shows as "D:  Folder ". Sorted, a blank comes before letters, which puts " lead.tap" ahead
    // of "dou  ble.tap".
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("D:  Folder "), QStringLiteral("F:  lead.tap"),
                           QStringLiteral("F: dou  ble.tap"), QStringLiteral("F: trail.tap ")}));
    const QString folder = QStringLiteral("#:\\pub\\blanks\\");
    EXPECT_TRUE(link->FileExists(folder + QStringLiteral(" lead.tap")));
    // "F: lead.tap" does not occur in "F:  lead.tap". The prefix is part of the search, so a
    // missing leading blank is noticed, although a missing ending would not be.
    EXPECT_FALSE(link->FileExists(folder + QStringLiteral("lead.tap")));
    EXPECT_TRUE(link->FileExists(folder + QStringLiteral("trail.tap ")));
    EXPECT_TRUE(link->FileExists(folder + QStringLiteral("dou  ble.tap")));
    EXPECT_FALSE(link->FileExists(folder + QStringLiteral("dou ble.tap")));
    EXPECT_TRUE(link->DirectoryExists(folder + QStringLiteral(" Folder ")));
    EXPECT_FALSE(link->DirectoryExists(folder + QStringLiteral("Folder")));
    // The blanks go to the server as they are.
    EXPECT_TRUE(link->DeleteFile(folder + QStringLiteral(" lead.tap")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/blanks/ lead.tap"))));
    EXPECT_TRUE(link->CopyFile(localFile(QStringLiteral("up.tap"), "up"),
                               folder + QStringLiteral(" two  blanks ")));
    EXPECT_EQ(remoteBytes(QStringLiteral("/pub/blanks/ two  blanks ")), QByteArray("up"));
}

// vsftpd keeps the bytes of names as they came: the disk shows what went.
class ToppyFTPCodePage : public ToppyFTPOnServer {};
INSTANTIATE_TEST_SUITE_P(Server, ToppyFTPCodePage, ::testing::Values("vsftpd"));

TEST_P(ToppyFTPCodePage, namesGoAndComeBackAsWindows1252Bytes) {
    makeRemoteFolder(QStringLiteral("/pub/cp"));
    const QString source = localFile(QStringLiteral("a.tap"), "bytes");
    // The euro sign and the curly apostrophe are 0x80 and 0x92 in Windows-1252 and have no place
    // in Latin-1, so this name tells the two encodings apart.
    const QString name = QStringLiteral("Grüße €’s.tap");
    EXPECT_TRUE(link->MkDir(QStringLiteral("#:\\pub\\cp\\Café")));
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:\\pub\\cp\\Café\\") + name));
    EXPECT_EQ(server->diskNames("/pub/cp"), QList<QByteArray>({"Caf\xE9"}));
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows:
    // the "e" would otherwise become part of the number.
    EXPECT_EQ(server->diskNames("/pub/cp/Caf\xE9"), QList<QByteArray>({"Gr\xFC\xDF"
                                                                       "e \x80\x92s.tap"}));
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\pub\\cp\\Café")));
    EXPECT_TRUE(link->FileExists(QStringLiteral("#:\\pub\\cp\\Café\\") + name));
    // A folder made by other means, in the recorder's code page, is found.
    ASSERT_TRUE(server->makeDiskFolder("/pub/cp/\xC4rger"));
    EXPECT_TRUE(link->DirectoryExists(QStringLiteral("#:\\pub\\cp\\Ärger")));
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:\\pub\\cp\\Ärger\\")));
    EXPECT_EQ(server->diskNames("/pub/cp/\xC4rger"), QList<QByteArray>({"a.tap"}));
    // A name the code page cannot carry is refused, never sent with a '?'.
    EXPECT_FALSE(link->CopyFile(source, QStringLiteral("#:\\pub\\cp\\Ωmega.tap")));
    EXPECT_FALSE(link->MkDir(QStringLiteral("#:\\pub\\cp\\中")));
    // The unusable character is in the folder part this time, which has to be refused just like
    // one in the file name.
    EXPECT_FALSE(link->CopyFile(source, QStringLiteral("#:\\pub\\cp\\Ωmega\\x.tap")));
    // No entry with a '?' has appeared. The lists are compared in order: "C" is 0x43 and stands
    // before 0xC4.
    EXPECT_EQ(server->diskNames("/pub/cp"), QList<QByteArray>({"Caf\xE9", "\xC4rger"}));
    EXPECT_TRUE(client->connected());
    // The file goes first, since a folder has to be empty before it can be removed.
    EXPECT_TRUE(link->DeleteFile(QStringLiteral("#:\\pub\\cp\\Café\\") + name));
    EXPECT_TRUE(link->RmDir(QStringLiteral("#:\\pub\\cp\\Café")));
    EXPECT_EQ(server->diskNames("/pub/cp"), QList<QByteArray>({"\xC4rger"}));
}

// Only pyftpdlib lets the root folder be written.
class ToppyFTPRootUpload : public ToppyFTPOnServer {};
INSTANTIATE_TEST_SUITE_P(Server, ToppyFTPRootUpload, ::testing::Values("pyftpdlib"));

TEST_P(ToppyFTPRootUpload, copyFileToTheRoot_uploadsToDoubleSlashName) {
    const QString source = localFile(QStringLiteral("a.tap"), "root");
    // The folder "/" is joined to the name with another slash, giving "//a.tap". The server must
    // treat that as /a.tap, which the next check reads back.
    EXPECT_TRUE(link->CopyFile(source, QStringLiteral("#:\\a.tap")));
    EXPECT_EQ(remoteBytes(QStringLiteral("/a.tap")), QByteArray("root"));
    EXPECT_TRUE(link->FileExists(QStringLiteral("#:\\a.tap")));
}

class ToppyFTPScripted : public ScriptedLinkTest {};

TEST_F(ToppyFTPScripted, secondOpenCommsWithTheSameSettings_logsOnOnce) {
    ASSERT_TRUE(open({}));
    // The settings equal those in use, so the open connection serves and no second USER is sent. A
    // changed password, as in the call below, leads to a new log-on.
    EXPECT_TRUE(link.OpenComms(QStringLiteral("127.0.0.1"), QStringLiteral("me"), password,
                               server->port()));
    EXPECT_EQ(commandsLike(QStringLiteral("USER")).size(), 1);
    EXPECT_TRUE(link.OpenComms(QStringLiteral("127.0.0.1"), QStringLiteral("me"),
                               QStringLiteral("other"), server->port()));
    EXPECT_EQ(commandsLike(QStringLiteral("USER")).size(), 2);
}

TEST_F(ToppyFTPScripted, folderReportedInOtherCase_stillUploads_otherFolderFails) {
    Behaviour behaviour;
    // The server reports this folder whatever CWD asked for. /ProgramFiles differs from it in case
    // alone and is accepted, and STOR keeps the caller's spelling.
    behaviour.pwdPath = "/PROGRAMFILES";
    ASSERT_TRUE(open(behaviour));
    const QString source = localFile("abc");
    EXPECT_TRUE(link.CopyFile(source, QStringLiteral("#:\\ProgramFiles\\")));
    EXPECT_EQ(commandsLike(QStringLiteral("STOR")),
              QStringList({QStringLiteral("STOR /ProgramFiles/a.tap")}));
    EXPECT_EQ(server->stored(), QByteArray("abc"));
    // /Other is not the reported folder, so the copy stops before STOR and the count below stays
    // at one. This keeps a file from landing in the wrong folder.
    EXPECT_FALSE(link.CopyFile(source, QStringLiteral("#:\\Other\\b.tap")));
    EXPECT_EQ(commandsLike(QStringLiteral("STOR")).size(), 1);
}

TEST_F(ToppyFTPScripted, copyFileToTheRoot_sendsStorOfDoubleSlashName) {
    ASSERT_TRUE(open({}));
    const QString source = localFile("root");
    EXPECT_TRUE(link.CopyFile(source, QStringLiteral("#:\\b.tap")));
    // The path has no name after the separator, so the local one is used. The fixture's localFile
    // calls its file a.tap, hence "//a.tap".
    EXPECT_TRUE(link.CopyFile(source, QStringLiteral("#:\\")));
    EXPECT_EQ(commandsLike(QStringLiteral("STOR")),
              QStringList({QStringLiteral("STOR //b.tap"), QStringLiteral("STOR //a.tap")}));
    // The folder is set again for the second copy, even though it is the same one.
    EXPECT_EQ(commandsLike(QStringLiteral("CWD")),
              QStringList({QStringLiteral("CWD /"), QStringLiteral("CWD /")}));
}

TEST_F(ToppyFTPScripted, pathsBecomeServerPaths) {
    ASSERT_TRUE(open({}));
    // The results are ignored here, since just the commands matter. The path splits at its last
    // separator into "CWD /ProgramFiles/Sub" and "MKD New", so MKD gets the bare name, whereas
    // STOR gets a full path.
    link.MkDir(QStringLiteral("#:\\ProgramFiles\\Sub\\New"));
    link.MkDir(QStringLiteral("#:/Top"));
    // The closing separator leaves an empty last part, so the link enters /ProgramFiles itself and
    // not its parent.
    link.DirectoryExists(QStringLiteral("#:\\ProgramFiles\\"));
    EXPECT_EQ(commandsLike(QStringLiteral("CWD")),
              QStringList({QStringLiteral("CWD /ProgramFiles/Sub"), QStringLiteral("CWD /"),
                           QStringLiteral("CWD /ProgramFiles")}));
    EXPECT_EQ(commandsLike(QStringLiteral("MKD")),
              QStringList({QStringLiteral("MKD New"), QStringLiteral("MKD Top")}));
}

} // namespace
