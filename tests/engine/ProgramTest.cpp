// The program itself, started as a user starts it from an installation folder,
// on an X server of its own, and closed by its window's close box.
#include "tests/platform/WaveBuilder.h"
#include "tests/support/TempInstallerFolder.h"
#include "tests/support/WindowsInstallFolder.h"
#include "tests/support/XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using testsupport::TempInstallerFolder;
using testsupport::WindowsInstallFolder;

namespace {

// The shared libraries mapped into a running process.
QByteArray mappedLibraries(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// Starts the program laid out in the folder, with the arguments and the
// environment changes given, on the X server, from another current folder;
// waits (bounded) until done() holds, lets whileWaiting see the process that
// now waits for its user, then clicks its close box until it ends.
// A click before the Close button is shown only asks whether to abort; once
// it is shown, the window closes. Returns the exit code, or -1.
int runProgram(const testsupport::XServer &x, const TempInstallerFolder &folder,
               const QStringList &arguments, const std::function<bool()> &done,
               const QStringList &unset = {}, const QStringList &set = {},
               const std::function<void(qint64 pid)> &whileWaiting = {}) {
    EXPECT_TRUE(folder.copyFromBinDir(QStringLiteral("Pellwix")));
    QFile::setPermissions(folder.filePath(QStringLiteral("Pellwix")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), folder.path()); // no real user's settings
    // No session bus either: without an address libdbus tries to start one,
    // which cannot start here and leaks, and the sanitizer run fails on that.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    for (const QString &name : unset)
        environment.remove(name);
    for (const QString &assignment : set)
        environment.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.filePath(QStringLiteral("Pellwix")), arguments);
    if (!program.waitForStarted(10000)) {
        ADD_FAILURE() << "the program did not start";
        return -1;
    }
    for (int i = 0; i < 300 && !done(); ++i)
        QTest::qWait(100);
    EXPECT_TRUE(done()) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running); // waiting for the user to close it
    if (whileWaiting)
        whileWaiting(program.processId());

    QElapsedTimer clock;
    clock.start();
    int clicks = 0;
    while (!program.waitForFinished(250) && clock.elapsed() < 60000)
        clicks += x.clickCloseBoxes(program.processId());
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(10000);
        ADD_FAILURE() << "the program did not end after " << clicks << " clicks on its close box";
        return -1;
    }
    EXPECT_GE(clicks, 1);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return program.exitCode();
}

// A folder whose script makes a folder on the recorder stand-in's disk beside
// the program, with the configuration screens switched off; the test for the
// end of that run.
std::function<bool()> layOutMkDirRun(const TempInstallerFolder &folder) {
    EXPECT_TRUE(folder.copyFromBinDir(QStringLiteral("XP.DLL")));
    folder.writeFile(QStringLiteral("Installer.cfg"),
                     "Title: Real\nMsgTime: 0\nMkDir: \\ProgramFiles\\Made\\\n");
    folder.writeFile(QStringLiteral("Pellwick.ini"), "[Application Settings]\nNoConfigScreens=1\n");
    const QString made = folder.filePath(QStringLiteral("Recorder/ProgramFiles/Made"));
    return [made] { return QFileInfo(made).isDir(); };
}

} // namespace

TEST(Program, runsItsScriptAndEndsWithCode0WhenItsCloseBoxIsClicked) {
    testsupport::XServer x;
    ASSERT_TRUE(x.start()) << x.failure().toStdString();
    TempInstallerFolder folder;
    const auto madeIt = layOutMkDirRun(folder);
    EXPECT_EQ(runProgram(x, folder, {}, madeIt, {}, {},
                         [](qint64 pid) {
                             // A run without sounds, splash picture or stored password never
                             // needs their libraries.
                             const QByteArray libraries = mappedLibraries(pid);
                             EXPECT_TRUE(libraries.contains("libQt6Widgets"));
                             for (const char *unused : {"libQt6Multimedia", "libjpeg", "libsodium"})
                                 EXPECT_FALSE(libraries.contains(unused)) << unused;
                         }),
              0);
    // Closing the window after the run wrote the log.
    const QByteArray log = folder.readFile(QStringLiteral("Real_log.txt"));
    EXPECT_TRUE(log.startsWith("Log file for installation of Real\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Succesfully made directory \"#:\\ProgramFiles\\Made\""));
}

// A folder made on Windows, its Windows-1252 script named on the command line
// with '\' and in other case than on the disk, run over USB by a German user.
TEST(Program, windowsMadeFolder_runsFromItsCommandLine_andLogsInTheUsersLocale) {
    testsupport::XServer x;
    ASSERT_TRUE(x.start()) << x.failure().toStdString();
    TempInstallerFolder folder;
    const WindowsInstallFolder::Names names = WindowsInstallFolder::Names::WithCodePage;
    WindowsInstallFolder::layOut(folder, 0, names);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("SCRIPTS")));
    ASSERT_TRUE(
        QDir(folder.path())
            .rename(QStringLiteral("INSTALLER.CFG"), QStringLiteral("SCRIPTS/Windows.CFG")));
    // The splash waits for a click on its label, which this X server has no one to give.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("SPLASH.JPG"))));

    // The script's last statement removes that folder.
    const QString last = folder.filePath(QStringLiteral("c:/SAVED/empty"));
    EXPECT_EQ(runProgram(x, folder, {QStringLiteral("Scripts\\windows.cfg")},
                         [&] { return !QFileInfo::exists(last); },
                         {QStringLiteral("LC_ALL"), QStringLiteral("LC_TIME"),
                          QStringLiteral("LC_NUMERIC"), QStringLiteral("LANGUAGE")},
                         {QStringLiteral("LANG=de_DE.UTF-8")}),
              0);
    for (const WindowsInstallFolder::File &file : WindowsInstallFolder::files(names))
        EXPECT_EQ(folder.readFile(QStringLiteral("Recorder/ProgramFiles/") + file.onRecorder),
                  file.bytes)
            << file.onRecorder.toStdString();
    const QStringList log = QString::fromUtf8(folder.readFile(WindowsInstallFolder::logFile()))
                                .split(QStringLiteral("\r\n"));
    EXPECT_EQ(log.value(0), QStringLiteral("Log file for installation of Windows Folder"));
    // The German short date and long time, without a time zone.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d @ \\d\\d:\\d\\d:\\d\\d$"))
            .match(log.value(1))
            .hasMatch())
        << log.value(1).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully copied \"Grüße €.tap\" to "
                                            "\"#:\\ProgramFiles\\Café\\Grüße €.tap\"")))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("Error")).isEmpty()) << log.join(u'\n').toStdString();
}

// The sound output is built into the program: a copy of it alone in a folder
// opens it at its first sound, the success sound at the end of the run.
TEST(Program, copiedAlone_opensItsSoundOutputAtTheFirstSound) {
    testsupport::XServer x;
    ASSERT_TRUE(x.start()) << x.failure().toStdString();
    TempInstallerFolder folder;
    const auto madeIt = layOutMkDirRun(folder);
    folder.writeFile(QStringLiteral("Install Success.wav"), wavetest::pcmWave(800));
    EXPECT_EQ(runProgram(x, folder, {}, madeIt, {}, {},
                         [](qint64 pid) {
                             // The run's last step plays it; the folder made before may be seen
                             // first.
                             for (int i = 0;
                                  i < 300 && !mappedLibraries(pid).contains("libQt6Multimedia");
                                  ++i)
                                 QTest::qWait(100);
                             EXPECT_TRUE(mappedLibraries(pid).contains("libQt6Multimedia"));
                         }),
              0);
}
