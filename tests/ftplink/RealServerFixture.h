#pragma once

#include "ftplink/TWinInetFTPClient.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/StartOrSkip.h"
#include "tests/support/WriteBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

// A test over one real FTP server (the parameter names it) with a client
// owned by a parent object, set to log on to it.
class RealServerTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        server = testsupport::makeFtpServer(QString::fromLatin1(GetParam()));
        if (!testsupport::startOrSkip(*server))
            return;
        client = new TWinInetFTPClient(&owner);
        client->SetServerName(QStringLiteral("127.0.0.1"));
        client->SetServerPort(server->port());
        client->SetUserName(server->user());
        client->SetPassword(server->password());
    }

    // Makes a file or folder in the server's home, by its remote path.
    void makeRemoteFile(const QString &remotePath, const QByteArray &bytes = "x") {
        testsupport::writeBytes(server->localPath(remotePath), bytes);
    }
    // Folders are made writable for every user: vsftpd writes as user "ftp".
    void makeRemoteFolder(const QString &remotePath) {
        ASSERT_TRUE(QDir().mkpath(server->localPath(remotePath)));
        for (QString path = remotePath; path.size() > 1; path = QFileInfo(path).path())
            QFile::setPermissions(server->localPath(path), QFileDevice::Permissions(0x7777));
    }
    QByteArray remoteBytes(const QString &remotePath) const {
        QFile file(server->localPath(remotePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString localFile(const QString &name, const QByteArray &bytes) {
        return testsupport::writeBytes(local.filePath(name), bytes);
    }

    std::unique_ptr<testsupport::FtpServerProcess> server;
    QObject owner;
    TWinInetFTPClient *client = nullptr;
    QTemporaryDir local;
};

#define PELLWICK_ON_BOTH_SERVERS(suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Servers, suite, ::testing::Values("pyftpdlib", "vsftpd"),             \
                             [](const ::testing::TestParamInfo<const char *> &info) {              \
                                 return std::string(info.param);                                   \
                             })
