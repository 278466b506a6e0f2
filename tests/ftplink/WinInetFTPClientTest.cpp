// TWinInetFTPClient against pyftpdlib and vsftpd.
#include "ftplink/EFTPClientException.h"
#include "tests/ftplink/RealServerFixture.h"
#include "tests/support/PatternedBytes.h"

#include <QCryptographicHash>

namespace {

// Drives the client against real FTP servers and compares what it reports with the server's files,
// which the tests reach directly on the local disk. The fixture starts the server and fills in
// address and credentials but does not connect, so a test can still change options or credentials
// before it calls Connect. Suites bound to a single server cover behaviour in which the two
// differ. Refusals surface in two ways, as a false result or as an EFTPClientException, and the
// tests fix which operation uses which.
class WinInetFTPClientOnServer : public RealServerTest {};
PELLWICK_ON_BOTH_SERVERS(WinInetFTPClientOnServer);

TEST_P(WinInetFTPClientOnServer, connect_logsOnAtTheHomeFolderAndKeepsOneConnection) {
    std::vector<quint32> statuses;
    // The handler refers to locals of this test, so it must not be called after the body has
    // ended.
    client->OnStatusChange = [&](QObject *sender, quint32 status, const void *, quint32) {
        EXPECT_EQ(sender, client);
        statuses.push_back(status);
    };
    client->Connect();
    ASSERT_TRUE(client->connected());
    EXPECT_EQ(client->GetCurrentDirectory(), QStringLiteral("/"));
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), 21u), statuses.end());
    // Serves as a marker: a new session would start at "/", so reading "/pub" again below shows
    // that neither the second Connect nor setting the same server name opened a new one.
    ASSERT_TRUE(client->SetCurrentDirectory(QStringLiteral("/pub")));
    client->Connect(); // still connected: nothing opened again
    client->SetServerName(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client->GetCurrentDirectory(), QStringLiteral("/pub"));
    client->Disconnect();
    EXPECT_FALSE(client->connected());
}

// pyftpdlib answers a failed log-on after 3 s; the scripted server's refusal
// stands in for it in the fault tests.
class WinInetFTPClientRefused : public RealServerTest {};
INSTANTIATE_TEST_SUITE_P(Server, WinInetFTPClientRefused, ::testing::Values("vsftpd"));

TEST_P(WinInetFTPClientRefused, refusedLogOn_leavesItNotConnectedWithoutException) {
    client->SetUserName(QStringLiteral("nobody-here"));
    client->SetPassword(QStringLiteral("Wr0ng-Secret"));
    EXPECT_NO_THROW(client->Connect());
    EXPECT_FALSE(client->connected());
    // Without a connection the operation answers false; it does not raise.
    EXPECT_FALSE(client->SetCurrentDirectory(QStringLiteral("/")));
    EXPECT_FALSE(client->GetErrorText(true).contains(QStringLiteral("Wr0ng-Secret")));
    // A second attempt starts afresh.
    client->SetUserName(server->user());
    client->SetPassword(server->password());
    client->Connect();
    EXPECT_TRUE(client->connected());
}

TEST_P(WinInetFTPClientOnServer, listing_sortsFoldersFirstWithoutCaseAndSkipsDotFolders) {
    // "Alpha" and "alpha.txt" differ in case and kind, to show the order: the folder comes first,
    // then the files compared without case. Of the two dot names the folder is left out and the
    // file is kept.
    makeRemoteFolder(QStringLiteral("/pub/list/Alpha"));
    makeRemoteFolder(QStringLiteral("/pub/list/.hidden"));
    makeRemoteFile(QStringLiteral("/pub/list/beta"));
    makeRemoteFile(QStringLiteral("/pub/list/alpha.txt"));
    makeRemoteFile(QStringLiteral("/pub/list/.profile"));
    makeRemoteFile(QStringLiteral("/pub/list/with space.tap"));
    // The target is relative, so it resolves beside the link, to the folder Alpha. The entry is
    // still expected under "F: ", not "D: ".
    ASSERT_TRUE(
        QFile::link(QStringLiteral("Alpha"), server->localPath(QStringLiteral("/pub/list/link"))));
    makeRemoteFolder(QStringLiteral("/pub/empty"));
    client->Connect();
    ASSERT_TRUE(client->SetCurrentDirectory(QStringLiteral("/pub/list")));
    const QStringList lines = client->ListCurrentDirectory();
    // A symbolic link is listed as a link, whatever it points to.
    EXPECT_EQ(lines, QStringList({QStringLiteral("D: Alpha"), QStringLiteral("F: .profile"),
                                  QStringLiteral("F: alpha.txt"), QStringLiteral("F: beta"),
                                  QStringLiteral("F: link"), QStringLiteral("F: with space.tap")}));
    // A second listing shows a change at once.
    makeRemoteFile(QStringLiteral("/pub/list/gamma"));
    // The file was written straight to the server's disk, without the client's knowledge, so a
    // listing remembered from before would lack it.
    EXPECT_TRUE(client->ListCurrentDirectory().contains(QStringLiteral("F: gamma")));
    ASSERT_TRUE(client->SetCurrentDirectory(QStringLiteral("/pub/empty")));
    EXPECT_TRUE(client->ListCurrentDirectory().isEmpty());
}

TEST_P(WinInetFTPClientOnServer, refusals_answerFalseWithoutException) {
    makeRemoteFolder(QStringLiteral("/pub/there"));
    client->Connect();
    EXPECT_FALSE(client->SetCurrentDirectory(QStringLiteral("/pub/absent")));
    EXPECT_NE(client->GetErrorText(true), QStringLiteral("No error"));
    // Succeeds right after a refusal, and sets the folder that the relative names below depend on:
    // "there" exists in it, so creating it must fail.
    EXPECT_TRUE(client->SetCurrentDirectory(QStringLiteral("/pub")));
    EXPECT_FALSE(client->CreateDirectory(QStringLiteral("there")));
    EXPECT_FALSE(client->DeleteFile(QStringLiteral("nothing")));
    EXPECT_FALSE(client->RemoveDirectory(QStringLiteral("nothing")));
    EXPECT_FALSE(client->PutFile(local.filePath(QStringLiteral("absent")), QStringLiteral("a")));
    // Returns a number and has no false to give, so a refusal is raised instead.
    EXPECT_THROW(client->GetFileSize(QStringLiteral("nothing")), EFTPClientException);
    EXPECT_TRUE(client->connected());
}

TEST_P(WinInetFTPClientOnServer, folderAndFileOperations_changeTheServersDisk) {
    client->Connect();
    ASSERT_TRUE(client->SetCurrentDirectory(QStringLiteral("/pub")));
    EXPECT_TRUE(client->CreateDirectory(QStringLiteral("made")));
    // Looks at the disk instead of asking the client, so that a wrong belief of the client cannot
    // confirm itself.
    EXPECT_TRUE(QFileInfo(server->localPath(QStringLiteral("/pub/made"))).isDir());
    EXPECT_TRUE(client->RemoveDirectory(QStringLiteral("made")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/made"))));
    makeRemoteFile(QStringLiteral("/pub/old.bin"), "12345");
    EXPECT_EQ(client->GetFileSize(QStringLiteral("old.bin")), 5);
    client->RenameFile(QStringLiteral("old.bin"), QStringLiteral("new.bin"));
    EXPECT_EQ(remoteBytes(QStringLiteral("/pub/new.bin")), QByteArray("12345"));
    const QString downloaded = local.filePath(QStringLiteral("down.bin"));
    client->GetFile(QStringLiteral("new.bin"), downloaded, true);
    QFile file(downloaded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("12345"));
    // The same call as before, but now the local file exists. With true as the last argument that
    // is an error, and it is raised.
    EXPECT_THROW(client->GetFile(QStringLiteral("new.bin"), downloaded, true), EFTPClientException);
    EXPECT_TRUE(client->DeleteFile(QStringLiteral("new.bin")));
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/pub/new.bin"))));
}

TEST_P(WinInetFTPClientOnServer, findFirstAndNext_passOverFoldersUnlessAskedFor) {
    makeRemoteFolder(QStringLiteral("/pub/find/sub"));
    makeRemoteFile(QStringLiteral("/pub/find/a.tap"), "aaa");
    makeRemoteFile(QStringLiteral("/pub/find/b.tap"), "bb");
    makeRemoteFile(QStringLiteral("/pub/find/c.txt"));
    client->Connect();
    TFTPSearchRec rec;
    QStringList names;
    // A result of 0 means that rec holds an entry; any other value ends the loop. With attributes
    // 0 folders are passed over, and c.txt falls outside the pattern.
    for (qint32 result = client->FindFirst(QStringLiteral("/pub/find/*.tap"), 0, rec); result == 0;
         result = client->FindNext(rec))
        names.append(QStringLiteral("%1:%2").arg(rec.Name).arg(rec.Size));
    client->FindClose(rec);
    // The servers may send entries in different orders, so the names are sorted before the
    // comparison.
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("a.tap:3"), QStringLiteral("b.tap:2")}));
    EXPECT_NE(rec.Time, 0);
    ASSERT_EQ(client->FindFirst(QStringLiteral("/pub/find/s*"),
                                TWinInetFTPClient::FILE_ATTRIBUTE_DIRECTORY, rec),
              0);
    EXPECT_EQ(rec.Name, QStringLiteral("sub"));
    EXPECT_EQ(rec.Attr, TWinInetFTPClient::FILE_ATTRIBUTE_DIRECTORY);
    // The pattern matches nothing but the folder "sub", so without the directory attribute the
    // search finds nothing. It must then leave no handle in rec.
    EXPECT_NE(client->FindFirst(QStringLiteral("/pub/find/s*"), 0, rec), 0);
    EXPECT_FALSE(rec.FindHandle);
}

TEST_P(WinInetFTPClientOnServer, uploads_arriveExactlyInActiveAndPassiveMode) {
    // An upload of no bytes must still create the file. remoteBytes gives "<missing>" for an
    // absent file, so the empty result expected below cannot be mistaken for one.
    const QString empty = localFile(QStringLiteral("empty"), {});
    // 5,242,883 bytes, 3 more than a whole number of MiB, so the end of the file does not fall on
    // a round boundary.
    const QByteArray bytes = testsupport::patternedBytes(5 * 1024 * 1024 + 3);
    const QString full = localFile(QStringLiteral("full"), bytes);
    client->Connect();
    for (const bool passive : {false, true}) {
        client->SetInternetOptions(passive ? optionBit(wFtpIo_Passive) : 0);
        // Called again after each change of options. It does nothing while the client is still
        // connected, so the loop does not depend on whether the change ended the session.
        client->Connect();
        ASSERT_TRUE(client->connected());
        // Keeps the files of the two rounds apart, so that the passive round cannot pass on what
        // the active one left behind.
        const QString suffix = passive ? QStringLiteral("-passive") : QStringLiteral("-active");
        ASSERT_TRUE(client->PutFile(empty, QStringLiteral("/pub/empty") + suffix));
        ASSERT_TRUE(client->PutFile(full, QStringLiteral("/pub/full") + suffix));
        EXPECT_EQ(remoteBytes(QStringLiteral("/pub/empty") + suffix), QByteArray());
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data; the
        // suffix tells which mode failed.
        EXPECT_TRUE(remoteBytes(QStringLiteral("/pub/full") + suffix) == bytes)
            << suffix.toStdString();
    }
}

// More than a chunk past the client's queue bound, so that the upload waits for
// its queue and ends on a short chunk; streamed from a file written in pieces
// that fit no chunk, compared by hash. pyftpdlib takes it in passive mode,
// vsftpd in active mode.
TEST_P(WinInetFTPClientOnServer, uploadPastTheQueueBound_arrivesExactly) {
    constexpr qint64 size =
        platform::FtpSession::uploadQueueBytes + platform::FtpSession::uploadChunkBytes + 3;
    const QString path = local.filePath(QStringLiteral("large.bin"));
    QCryptographicHash sent(QCryptographicHash::Sha1);
    {
        // The block closes the file, which writes out what is still buffered, before the upload
        // reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray piece = testsupport::patternedBytes(1024 * 1024 - 7);
        for (qint64 written = 0; written < size;) {
            // The last piece is cut to what remains, so the file ends at exactly the wanted size.
            // The hash takes the same part that is written.
            const QByteArray part = piece.left(qMin<qint64>(piece.size(), size - written));
            file.write(part);
            sent.addData(part);
            written += part.size();
        }
    }
    // One server in each data connection mode.
    if (QString::fromLatin1(GetParam()) == QStringLiteral("pyftpdlib"))
        client->SetInternetOptions(optionBit(wFtpIo_Passive));
    client->Connect();
    ASSERT_TRUE(client->PutFile(path, QStringLiteral("/pub/large.bin")));
    QFile arrived(server->localPath(QStringLiteral("/pub/large.bin")));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.size(), size);
    QCryptographicHash received(QCryptographicHash::Sha1);
    received.addData(&arrived);
    EXPECT_EQ(received.result(), sent.result());
}

} // namespace

namespace {

// vsftpd leaves type A transfers unconverted unless configured; pyftpdlib
// stores and sends text with the line ends of the wire turned into its own.
class WinInetFTPClientTextTransfers : public RealServerTest {};
INSTANTIATE_TEST_SUITE_P(Server, WinInetFTPClientTextTransfers, ::testing::Values("pyftpdlib"));

TEST_P(WinInetFTPClientTextTransfers, typeA_sendsAndReceivesLineEndsAsCrLf) {
    // Set before Connect, like the other settings, and in force for both the upload and the
    // download below.
    client->SetTransferType(wFtpTt_ASCII);
    client->Connect();
    // One line end falls on the edge of the client's 1 MiB reads.
    QByteArray text = QByteArray(1024 * 1024 - 1, 'a') + "\nb\r\nc\n";
    // The text opens with 1,048,575 letters, so the first line feed is the last byte of the first
    // 1 MiB and "b" opens the next read. The bare line feeds must gain a carriage return on the
    // way, while the pair after "b" must not gain a second one: the server would then store
    // "b\r\n" instead of "b\n".
    ASSERT_TRUE(
        client->PutFile(localFile(QStringLiteral("t.txt"), text), QStringLiteral("/pub/t.txt")));
    EXPECT_TRUE(remoteBytes(QStringLiteral("/pub/t.txt")) ==
                QByteArray(1024 * 1024 - 1, 'a') + "\nb\nc\n");
    // Mixes a bare line feed, a full pair and a lone carriage return. Both line ends must arrive
    // as a line feed, and the carriage return before "z" must stay, since no line feed follows it.
    makeRemoteFile(QStringLiteral("/pub/u.txt"), "x\ny\r\n\rz");
    const QString down = local.filePath(QStringLiteral("u.txt"));
    client->GetFile(QStringLiteral("/pub/u.txt"), down, false);
    QFile file(down);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("x\ny\n\rz"));
}

} // namespace
