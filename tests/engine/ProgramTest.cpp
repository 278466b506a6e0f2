// The program itself, started as a user starts it from an installation folder,
// on an X server of its own, and closed by its window's close box.
#include "tests/support/TempInstallerFolder.h"
#include "tests/support/XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

TEST(Program, runsItsScriptAndEndsWithCode0WhenItsCloseBoxIsClicked) {
    testsupport::XServer x;
    ASSERT_TRUE(x.start()) << x.failure().toStdString();
    testsupport::TempInstallerFolder folder;
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("Pellwix")));
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("XP.DLL")));
    QFile::setPermissions(folder.filePath(QStringLiteral("Pellwix")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    folder.writeFile(QStringLiteral("Installer.cfg"),
                     "Title: Real\nMsgTime: 0\nMkDir: \\ProgramFiles\\Made\\\n");
    folder.writeFile(QStringLiteral("Pellwick.ini"), "[Application Settings]\nNoConfigScreens=1\n");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), folder.path()); // no real user's settings
    // No session bus either: without an address libdbus tries to start one,
    // which cannot start here and leaks, and the sanitizer run fails on that.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.filePath(QStringLiteral("Pellwix")), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The run makes the folder on the recorder stand-in's disk beside the program.
    const QString made = folder.filePath(QStringLiteral("Recorder/ProgramFiles/Made"));
    for (int i = 0; i < 300 && !QFileInfo(made).isDir(); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(QFileInfo(made).isDir()) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running); // waiting for the user to close it

    // A click on the close box before the Close button is shown only asks
    // whether to abort; once it is shown, the window closes.
    QElapsedTimer clock;
    clock.start();
    int clicks = 0;
    while (!program.waitForFinished(250) && clock.elapsed() < 60000)
        clicks += x.clickCloseBoxes(program.processId());
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(10000);
        FAIL() << "the program did not end after " << clicks << " clicks on its close box";
    }
    EXPECT_GE(clicks, 1);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // Closing the window after the run wrote the log.
    const QByteArray log = folder.readFile(QStringLiteral("Real_log.txt"));
    EXPECT_TRUE(log.startsWith("Log file for installation of Real\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Succesfully made directory \"#:\\ProgramFiles\\Made\""));
}
