// A Windows-made installation folder runs unchanged, whole, with one script,
// over the USB link (the recorder stand-in) and over the FTP link (a real
// server), and the same names arrive over both.
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/Windows1252.h"
#include "tests/engine/QtPrinters.h"
#include "tests/engine/RecorderServerRun.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/RecorderControl.h"
#include "tests/support/WindowsInstallFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::InstallerRun;
using testsupport::WindowsInstallFolder;

namespace {

// The files below a folder, as relative paths in the bytes their names are stored in.
QList<QByteArray> storedNames(const QString &root) {
    QList<QByteArray> names;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFile::encodeName(QDir(root).relativeFilePath(it.next()));
    std::sort(names.begin(), names.end());
    return names;
}

// The names as they went over the wire, in the code page: vsftpd stores the
// bytes it was sent; the recorder stand-in keeps the text as UTF-8.
QList<QByteArray> asSent(QList<QByteArray> stored, bool storedAsUtf8) {
    for (QByteArray &name : stored)
        if (storedAsUtf8)
            name = platform::encodeWindows1252(QString::fromUtf8(name))
                       .value_or("<no code page form>");
    return stored;
}

QList<QByteArray> expectedNames() {
    QList<QByteArray> names;
    for (const WindowsInstallFolder::File &file : WindowsInstallFolder::files())
        names << platform::encodeWindows1252(file.onRecorder).value_or(QByteArray());
    std::sort(names.begin(), names.end());
    return names;
}

// What a whole run of the folder leaves on the PC side, the same over either link.
void expectThePcSideDone(InstallerRun &run, const QByteArray &settingsBefore) {
    const testsupport::TempInstallerFolder &folder = run.folder;
    TMainForm &f = *run.form;
    const QStringList log = run.log();
    const std::string logText = log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(f.state().InstallFailed) << logText;
    EXPECT_TRUE(log.filter(QStringLiteral("Error")).isEmpty()) << logText;
    EXPECT_EQ(f.state().StartKey, 1) << "the splash was shown and its label clicked";
    EXPECT_TRUE(log.contains(QStringLiteral("Found ") +
                             folder.filePath(QStringLiteral("Destination/Flag.txt"))))
        << logText;
    EXPECT_TRUE(log.contains(QStringLiteral("flag found")));
    EXPECT_FALSE(folder.exists(QStringLiteral("destination/Old.TXT")));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("c:/SAVED/New"))).isDir());
    EXPECT_FALSE(folder.exists(QStringLiteral("c:/SAVED/empty")));
    // The result text from its subfolder, in place of the final message.
    EXPECT_FALSE(f.Memo->isHidden());
    EXPECT_EQ(f.Memo->PaneText(), WindowsInstallFolder::successText());
    // Each sound from its file in other case: the copies and the delete, the folders made and
    // removed.
    const auto played = [&](const char *sound) {
        return log.filter(QStringLiteral(" with file \"%1\"").arg(QString::fromLatin1(sound)))
            .size();
    };
    EXPECT_EQ(played("Comms OK.wav"), 1);
    EXPECT_EQ(played("Copy_Delete Ok.wav"), WindowsInstallFolder::files().size() + 1);
    EXPECT_EQ(played("MkDir_DelDir Ok.wav"), WindowsInstallFolder::recorderFolders().size() + 2);
    // The settings file, edited by hand and with the screens off, is not rewritten.
    EXPECT_EQ(folder.readFile(QStringLiteral("pellwick.INI")), settingsBefore);

    // The log, in the folder "SaveLog to: Logs\" names.
    ASSERT_TRUE(f.close());
    const QByteArray logFile = folder.readFile(WindowsInstallFolder::logFile());
    EXPECT_TRUE(logFile.startsWith("Log file for installation of Windows Folder\r\n"))
        << logFile.left(200).toStdString();
}

void expectTheFilesArrived(const QString &programFiles) {
    for (const WindowsInstallFolder::File &file : WindowsInstallFolder::files()) {
        QFile arrived(programFiles + u'/' + file.onRecorder);
        ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << file.onRecorder.toStdString();
        EXPECT_EQ(arrived.readAll(), file.bytes) << file.onRecorder.toStdString();
    }
}

// The run over USB: the names that arrived on the recorder.
QList<QByteArray> runOverUsb() {
    InstallerRun run;
    WindowsInstallFolder::layOut(run.folder, 0);
    const QByteArray settings = run.folder.readFile(QStringLiteral("pellwick.INI"));
    RecorderControl recorder;
    EXPECT_TRUE(bindRecorderControl(run.folder.filePath(QStringLiteral("xp.dll")), recorder));
    run.start();
    EXPECT_TRUE(run.waitFinished(60000));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Found TFDLL.DLL.")));
    expectThePcSideDone(run, settings);
    const QString programFiles = run.folder.filePath(QStringLiteral("Recorder/ProgramFiles"));
    expectTheFilesArrived(programFiles);
    return asSent(storedNames(programFiles), true);
}

// The run over FTP to the server: the names that arrived there.
QList<QByteArray> runOverFtp(testsupport::FtpServerProcess &server) {
    InstallerRun run;
    WindowsInstallFolder::layOut(run.folder, 2, server.port(), server.user(), server.password());
    const QByteArray settings = run.folder.readFile(QStringLiteral("pellwick.INI"));
    run.start();
    EXPECT_TRUE(run.waitFinished(90000));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Successfully logged onto server")))
        << run.log().join(QLatin1Char('\n')).toStdString();
    expectThePcSideDone(run, settings);
    const QString programFiles = server.localPath(QStringLiteral("/ProgramFiles"));
    expectTheFilesArrived(programFiles);
    return asSent(storedNames(programFiles), false);
}

} // namespace

class WindowsFolderRun : public RecorderServerRun {};

TEST_P(WindowsFolderRun, sameScriptOverUsbAndFtp_doesItAllAndTheSameNamesArrive) {
    const QList<QByteArray> overUsb = runOverUsb();
    const QList<QByteArray> overFtp = runOverFtp(*server);
    EXPECT_EQ(overUsb, expectedNames());
    EXPECT_EQ(overFtp, overUsb);
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowsFolderRun, ::testing::Values("vsftpd", "pyftpdlib"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });
