// The program itself, started as a user starts it from an installation folder,
// on an X server of its own, and closed by its window's close box.
#include "tests/platform/WaveBuilder.h"
#include "tests/support/TempInstallerFolder.h"
#include "tests/support/XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The shared libraries mapped into a running process.
QByteArray mappedLibraries(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// Runs the program on an X server of its own from a folder that holds a copy
// of it, the USB library and a script that makes a folder on the recorder;
// whileWaiting sees the process once the run is over and the program waits
// for its close box. Ends with the log the program wrote.
QByteArray runProgram(const QMap<QString, QByteArray> &extraFiles,
                      const std::function<void(qint64 pid)> &whileWaiting) {
    QByteArray log;
    testsupport::XServer x;
    [&] {
        ASSERT_TRUE(x.start()) << x.failure().toStdString();
        testsupport::TempInstallerFolder folder;
        ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("Pellwix")));
        ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("XP.DLL")));
        QFile::setPermissions(folder.filePath(QStringLiteral("Pellwix")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        folder.writeFile(QStringLiteral("Installer.cfg"),
                         "Title: Real\nMsgTime: 0\nMkDir: \\ProgramFiles\\Made\\\n");
        folder.writeFile(QStringLiteral("Pellwick.ini"),
                         "[Application Settings]\nNoConfigScreens=1\n");
        for (auto file = extraFiles.cbegin(); file != extraFiles.cend(); ++file)
            folder.writeFile(file.key(), file.value());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), x.display());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("HOME"), folder.path()); // no real user's settings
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
        whileWaiting(program.processId());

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
        log = folder.readFile(QStringLiteral("Real_log.txt"));
    }();
    return log;
}

} // namespace

TEST(Program, runsItsScriptAndEndsWithCode0WhenItsCloseBoxIsClicked) {
    const QByteArray log = runProgram({}, [](qint64 pid) {
        // A run without sounds, splash picture or stored password never needs
        // their libraries.
        const QByteArray libraries = mappedLibraries(pid);
        EXPECT_TRUE(libraries.contains("libQt6Widgets"));
        for (const char *unused : {"libQt6Multimedia", "libjpeg", "libsodium"})
            EXPECT_FALSE(libraries.contains(unused)) << unused;
    });
    EXPECT_TRUE(log.startsWith("Log file for installation of Real\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Succesfully made directory \"#:\\ProgramFiles\\Made\""));
}

// The sound output is built into the program: a copy of it alone in a folder
// opens it at its first sound, the success sound at the end of the run.
TEST(Program, copiedAlone_opensItsSoundOutputAtTheFirstSound) {
    runProgram({{QStringLiteral("Install Success.wav"), wavetest::pcmWave(800)}}, [](qint64 pid) {
        // The run's last step plays it; the folder made before may be seen first.
        for (int i = 0; i < 300 && !mappedLibraries(pid).contains("libQt6Multimedia"); ++i)
            QTest::qWait(100);
        EXPECT_TRUE(mappedLibraries(pid).contains("libQt6Multimedia"));
    });
}
