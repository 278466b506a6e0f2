// The program itself, started as a user starts it from an installation folder.
#include "tests/support/TempInstallerFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

TEST(Program, startedInAnInstallationFolder_runsItsScript)
{
    testsupport::TempInstallerFolder folder;
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("Pellwix")));
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("XP.DLL")));
    QFile::setPermissions(folder.filePath(QStringLiteral("Pellwix")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    folder.writeFile(QStringLiteral("Installer.cfg"), "Title: Real\nMsgTime: 0\nMkDir: \\ProgramFiles\\Made\\\n");
    folder.writeFile(QStringLiteral("Pellwick.ini"), "[Application Settings]\nNoConfigScreens=1\n");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), folder.path()); // no real user's settings
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.filePath(QStringLiteral("Pellwix")), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The run makes the folder on the recorder stand-in's disk beside the program.
    const QString made = folder.filePath(QStringLiteral("Recorder/ProgramFiles/Made"));
    for (int i = 0; i < 300 && !QFileInfo(made).isDir(); ++i)
        QTest::qWait(100);
    EXPECT_TRUE(QFileInfo(made).isDir()) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running); // waiting for the user to close it
    program.kill();
    program.waitForFinished(10000);
}
