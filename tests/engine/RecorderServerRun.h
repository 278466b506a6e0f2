#pragma once

#include "tests/support/FtpServerProcess.h"
#include "tests/support/StartOrSkip.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

// Whole runs over the FTP link against a real server (the parameter names it),
// started on a port of at most four digits, as the installer's port field
// takes, with the folder "/ProgramFiles" that the communication check asks
// for, open for the server's user to write in. Skipped where the server
// cannot run.
class RecorderServerRun : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        server = testsupport::makeFtpServer(QString::fromLatin1(GetParam()));
        server->useFourDigitPort();
        if (!testsupport::startOrSkip(*server, {QStringLiteral("/ProgramFiles")}))
            return;
        programFiles = server->localPath(QStringLiteral("/ProgramFiles"));
    }

    std::unique_ptr<testsupport::FtpServerProcess> server;
    QString programFiles; // the local folder behind "/ProgramFiles"
};
