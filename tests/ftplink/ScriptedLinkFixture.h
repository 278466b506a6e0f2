#pragma once

#include "ftplink/TToppyFTP.h"
#include "ftplink/TWinInetFTPClient.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/WriteBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// The FTP link, as the engine holds it, over the scripted server.
class ScriptedLinkTest : public ::testing::Test {
protected:
    using Behaviour = testsupport::ScriptedFtpServer::Behaviour;

    // Starts the server and logs on to it.
    bool open(Behaviour behaviour) {
        start(std::move(behaviour));
        return logOn();
    }
    void start(Behaviour behaviour) {
        server = std::make_unique<testsupport::ScriptedFtpServer>(std::move(behaviour));
    }
    bool logOn() { return logOn(server->port()); }
    bool logOn(quint16 port) {
        return link.OpenComms(QStringLiteral("127.0.0.1"), QStringLiteral("me"), password, port);
    }
    QString localFile(const QByteArray &bytes) {
        return testsupport::writeBytes(local.filePath(QStringLiteral("a.tap")), bytes);
    }
    // The commands the server received that begin with the text.
    QStringList commandsLike(const QString &start) const {
        QStringList found;
        for (const QString &command : server->commands())
            if (command.startsWith(start))
                found.append(command);
        return found;
    }
    // A scripted reply for one verb, the default dialogue for the others.
    static std::optional<QByteArray> onlyFor(const QByteArray &verb, const QByteArray &wanted,
                                             const QByteArray &reply) {
        return verb == wanted ? std::optional<QByteArray>(reply) : std::nullopt;
    }

    const QString password = QStringLiteral("Secret-42");
    std::unique_ptr<testsupport::ScriptedFtpServer> server;
    QObject owner;
    TWinInetFTPClient *client = new TWinInetFTPClient(&owner);
    TToppyFTP link{client};
    QTemporaryDir local;
};
