// A Windows-made installation folder runs unchanged, whole, with one script,
// over the USB link (the recorder stand-in) and over the FTP link (a real
// server), and the same names arrive over both.
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/Windows1252.h"
#include "tests/engine/QtPrinters.h"
#include "tests/engine/RecorderServerRun.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/RecorderControl.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/WindowsInstallFolder.h"
#include "tests/support/WriteBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <tuple>
#include <vector>

using testsupport::InstallerRun;
using testsupport::WindowsInstallFolder;
using Names = WindowsInstallFolder::Names;

namespace {

std::string serverName(const ::testing::TestParamInfo<const char *> &info) {
    return info.param;
}

// vsftpd keeps the bytes of names as they came; pyftpdlib takes them as
// UTF-8, so it gets the ASCII part of the folder only.
Names namesFor(const char *server) {
    return QByteArray(server) == "vsftpd" ? Names::WithCodePage : Names::Ascii;
}

// The files below a folder (and its folders too, when asked), as relative
// paths in the bytes the disk holds their names in.
QList<QByteArray> storedNames(const QString &root, bool foldersToo = false) {
    namespace fs = std::filesystem;
    QList<QByteArray> names;
    const fs::path top(QFile::encodeName(root).toStdString());
    std::error_code error;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(top, error))
        if (entry.is_regular_file() || (foldersToo && entry.is_directory()))
            names << QByteArray::fromStdString(entry.path().lexically_relative(top).native());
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

QList<QByteArray> expectedNames(Names names) {
    QList<QByteArray> expected;
    for (const WindowsInstallFolder::File &file : WindowsInstallFolder::files(names))
        expected << platform::encodeWindows1252(file.onRecorder).value_or(QByteArray());
    std::sort(expected.begin(), expected.end());
    return expected;
}

// A log file as its user opens it in an editor: UTF-8 text, one line per CR LF.
QStringList logFileLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no log file at %1>").arg(path)};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(file.readAll());
    if (utf8.hasError())
        return {QStringLiteral("<the log file is not UTF-8>")};
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QString recorderPath(const QString &belowProgramFiles) {
    return QStringLiteral("#:\\ProgramFiles\\") + QString(belowProgramFiles).replace(u'/', u'\\');
}

// What a whole run of the folder leaves on the PC side, the same over either link.
void expectThePcSideDone(InstallerRun &run, const QByteArray &settingsBefore, Names names) {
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
    EXPECT_EQ(played("Copy_Delete Ok.wav"), WindowsInstallFolder::files(names).size() + 1);
    EXPECT_EQ(played("MkDir_DelDir Ok.wav"),
              WindowsInstallFolder::recorderFolders(names).size() + 2);
    // The settings file, edited by hand and with the screens off, is not rewritten.
    EXPECT_EQ(folder.readFile(QStringLiteral("pellwick.INI")), settingsBefore);

    // The log, in the folder "SaveLog to: Logs\" names, says what was copied
    // where, in the names the script and the disk give.
    ASSERT_TRUE(f.close());
    const QStringList lines = logFileLines(folder.filePath(WindowsInstallFolder::logFile()));
    EXPECT_EQ(lines.value(0), QStringLiteral("Log file for installation of Windows Folder"));
    for (const WindowsInstallFolder::File &file : WindowsInstallFolder::files(names)) {
        const QString copied =
            QStringLiteral("Successfully copied \"%1\" to \"%2\"")
                .arg(WindowsInstallFolder::copiedName(file), recorderPath(file.onRecorder));
        EXPECT_TRUE(lines.contains(copied)) << copied.toStdString() << "\nin\n" << Lines(lines);
        EXPECT_TRUE(lines.contains(WindowsInstallFolder::foundMessage(file)))
            << WindowsInstallFolder::foundMessage(file).toStdString();
    }
}

// The bytes of each file, found under its name as the disk keeps it: UTF-8
// on the recorder stand-in, the bytes sent on vsftpd.
void expectTheFilesArrived(const QString &programFiles, Names names, bool storedAsUtf8) {
    const QList<QByteArray> stored = storedNames(programFiles);
    for (const WindowsInstallFolder::File &file : WindowsInstallFolder::files(names)) {
        const QByteArray name = storedAsUtf8 ? file.onRecorder.toUtf8()
                                             : platform::encodeWindows1252(file.onRecorder).value();
        std::ifstream arrived(
            std::filesystem::path((QFile::encodeName(programFiles) + '/' + name).toStdString()),
            std::ios::binary);
        ASSERT_TRUE(arrived.is_open()) << name.toStdString() << " among\n"
                                       << stored.join('\n').toStdString();
        const std::string bytes{std::istreambuf_iterator<char>(arrived), {}};
        EXPECT_EQ(QByteArray::fromStdString(bytes), file.bytes) << name.toStdString();
    }
}

// The run over USB: the names that arrived on the recorder.
QList<QByteArray> runOverUsb(Names names) {
    InstallerRun run;
    WindowsInstallFolder::layOut(run.folder, 0, names);
    const QByteArray settings = run.folder.readFile(QStringLiteral("pellwick.INI"));
    RecorderControl recorder;
    EXPECT_TRUE(bindRecorderControl(run.folder.filePath(QStringLiteral("xp.dll")), recorder));
    run.start();
    EXPECT_TRUE(run.waitFinished(60000));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Found TFDLL.DLL."))) << Lines(run.log());
    const QString programFiles = run.folder.filePath(QStringLiteral("Recorder/ProgramFiles"));
    expectThePcSideDone(run, settings, names);
    expectTheFilesArrived(programFiles, names, true);
    return asSent(storedNames(programFiles), true);
}

// The run over FTP to the server: the names that arrived there.
QList<QByteArray> runOverFtp(testsupport::FtpServerProcess &server, Names names) {
    InstallerRun run;
    WindowsInstallFolder::layOut(run.folder, 2, names, server.port(), server.user(),
                                 server.password());
    const QByteArray settings = run.folder.readFile(QStringLiteral("pellwick.INI"));
    run.start();
    EXPECT_TRUE(run.waitFinished(90000));
    const QStringList log = run.log();
    // "Port = <n>" typed by hand: that very port is contacted, and the log-on works.
    EXPECT_TRUE(log.contains(QStringLiteral("Trying to open FTP connection to server: "
                                            "\"127.0.0.1\", User: \"%1\", and port %2")
                                 .arg(server.user())
                                 .arg(server.port())))
        << Lines(log);
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully logged onto server"))) << Lines(log);
    const QString programFiles = server.localPath(QStringLiteral("/ProgramFiles"));
    expectThePcSideDone(run, settings, names);
    expectTheFilesArrived(programFiles, names, false);
    return asSent(storedNames(programFiles), false);
}

} // namespace

class WindowsFolderRun : public RecorderServerRun {};

TEST_P(WindowsFolderRun, sameScriptOverUsbAndFtp_doesItAllAndTheSameNamesArrive) {
    const Names names = namesFor(GetParam());
    const QByteArray grussOnTheWire = "Caf\xE9/Gr\xFC\xDF"
                                      "e \x80.tap";
    // The script holds the names in the code page's bytes, as Notepad saved it.
    if (names == Names::WithCodePage) {
        const QByteArray script = WindowsInstallFolder::script(names);
        ASSERT_TRUE(script.contains("MkDir: \\ProgramFiles\\Caf\xE9\\\r\n"));
        ASSERT_TRUE(script.contains("CopyFile: Gr\xFC\xDF"
                                    "e \x80.tap to \\ProgramFiles\\Caf\xE9\\Gr\xFC\xDF"
                                    "e \x80.tap\r\n"));
    }
    const QList<QByteArray> overUsb = runOverUsb(names);
    const QList<QByteArray> overFtp = runOverFtp(*server, names);
    EXPECT_EQ(overUsb, expectedNames(names));
    EXPECT_EQ(overFtp, overUsb);
    EXPECT_EQ(overFtp.contains(grussOnTheWire), names == Names::WithCodePage);
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowsFolderRun, ::testing::Values("vsftpd", "pyftpdlib"),
                         serverName);

namespace {

// A UTF-8 script that names what Windows-1252 cannot carry, beside a name it can.
const char *const kNotInTheCodePage = "Title: Code page\n"
                                      "MsgTime: 0\n"
                                      "CopyFile: 日本.tap to \\ProgramFiles\\\n"
                                      "MkDir: \\ProgramFiles\\日本\\\n"
                                      "CopyFile: Grüße €.tap to \\ProgramFiles\\日本\\\n"
                                      "FileConditional: #:\\ProgramFiles\\日本.tap\n"
                                      "ShowMessage: found\n"
                                      "EndCondition:\n"
                                      "DeleteFile: \\ProgramFiles\\日本.tap\n"
                                      "CopyFile: Grüße €.tap to \\ProgramFiles\\\n";

// What one link's run of that script left: the log from its statements on,
// the names on the recorder as they went over the wire, and the bytes of the
// file that was there first.
struct CodePageOutcome {
    QStringList lines;
    QList<QByteArray> names;
    QByteArray questionMarksFile;
};

// Runs the script on a folder whose settings choose the link. The recorder
// holds first a file with the name that '?' in place of each character the
// code page lacks would give, open for anyone to overwrite or delete.
CodePageOutcome runCodePageScript(InstallerRun &run, const QString &programFiles,
                                  bool storedAsUtf8) {
    run.folder.writeFile(QStringLiteral("Installer.cfg"), kNotInTheCodePage);
    run.folder.writeFile(QStringLiteral("Source/日本.tap"), "nihon");
    run.folder.writeFile(QStringLiteral("Source/Grüße €.tap"), "gruss");
    const QString questionMarks = programFiles + QStringLiteral("/??.tap");
    EXPECT_TRUE(QDir().mkpath(programFiles));
    testsupport::writeBytes(questionMarks, "kept");
    QFile::setPermissions(questionMarks, QFileDevice::Permissions(0x6666));
    run.start();
    EXPECT_TRUE(run.waitFinished(90000));
    EXPECT_TRUE(run.form->state().InstallFailed);
    EXPECT_TRUE(run.form->close());
    // The installer's folder, which each run has its own of, named alike.
    const QStringList log = logFileLines(run.folder.filePath(QStringLiteral("Code page_log.txt")))
                                .replaceInStrings(run.folder.path(), QStringLiteral("<folder>/"));
    QFile kept(questionMarks);
    kept.open(QIODevice::ReadOnly);
    return {log.mid(log.lastIndexOf(QStringLiteral("Communicating with Toppy OK")) + 1),
            asSent(storedNames(programFiles, true), storedAsUtf8), kept.readAll()};
}

CodePageOutcome codePageRunOverUsb() {
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Pellwick.ini"),
                         WindowsInstallFolder::settings(0, 21, {}, {}));
    EXPECT_TRUE(run.folder.copyFromBinDir(QStringLiteral("XP.DLL")));
    return runCodePageScript(run, run.folder.filePath(QStringLiteral("Recorder/ProgramFiles")),
                             true);
}

CodePageOutcome codePageRunOverFtp(const testsupport::FtpServerProcess &server) {
    InstallerRun run;
    run.folder.writeFile(
        QStringLiteral("Pellwick.ini"),
        WindowsInstallFolder::settings(2, server.port(), server.user(), server.password()));
    return runCodePageScript(run, server.localPath(QStringLiteral("/ProgramFiles")), false);
}

} // namespace

class CodePageRefusalRun : public RecorderServerRun {};

// Each statement naming what the code page lacks fails with its own failure
// message, the same on both links, and the run goes on: nothing takes a '?'
// for it, so no file or folder arrives under such a name and the file of that
// name already there is neither overwritten nor deleted.
TEST_P(CodePageRefusalRun, nameWithoutAWindows1252Form_failsItsStatementOnBothLinks) {
    const QStringList failures = {
        QStringLiteral("Error: Failed to copy \"日本.tap\" to \"#:\\ProgramFiles\\日本.tap\""),
        QStringLiteral("Error: Failed to make directory \"#:\\ProgramFiles\\日本\""),
        QStringLiteral("Error: Destination directory \"#:\\ProgramFiles\\日本\" does not exist"),
        QStringLiteral("Not Found: #:\\ProgramFiles\\日本.tap"),
        QStringLiteral("\"#:\\ProgramFiles\\日本.tap\" did not exist so unable to delete"),
        QStringLiteral("Successfully copied \"Grüße €.tap\" to \"#:\\ProgramFiles\\Grüße €.tap\""),
        QStringLiteral("Sorry - not completed satisfactorily"),
    };
    const QList<QByteArray> onTheRecorder = {"??.tap", "Gr\xFC\xDF"
                                                       "e \x80.tap"};
    const CodePageOutcome overUsb = codePageRunOverUsb();
    const CodePageOutcome overFtp = codePageRunOverFtp(*server);
    for (const QString &line : failures)
        EXPECT_TRUE(overUsb.lines.contains(line)) << line.toStdString() << "\nin\n"
                                                  << Lines(overUsb.lines);
    EXPECT_EQ(Lines(overFtp.lines), Lines(overUsb.lines));
    EXPECT_EQ(overUsb.names, onTheRecorder);
    EXPECT_EQ(overFtp.names, onTheRecorder);
    EXPECT_EQ(overUsb.questionMarksFile, "kept");
    EXPECT_EQ(overFtp.questionMarksFile, "kept");
}

INSTANTIATE_TEST_SUITE_P(Servers, CodePageRefusalRun, ::testing::Values("vsftpd"), serverName);

namespace {

// Makes a recorder folder unless it is there, and copies a file into it
// unless it is there: the first run makes both, a second one finds both.
QByteArray oneDiskScript(const QString &folder) {
    return QStringLiteral("Title: One disk\n"
                          "MsgTime: 0\n"
                          "MkDir: \\ProgramFiles\\%1\\\n"
                          "FileConditional: #:\\ProgramFiles\\%1\\a.tap\n"
                          "ShowMessage: a.tap was there\n"
                          "Else:\n"
                          "CopyFile: a.tap to \\ProgramFiles\\%1\\\n"
                          "EndCondition:\n")
        .arg(folder)
        .toUtf8();
}

enum class Link { Usb, Ftp };

// One run of that script over a link to the server's disk: the USB
// stand-in's disk folder is the folder the server serves.
QStringList runOnTheServersDisk(Link link, const QString &folder,
                                const testsupport::FtpServerProcess &server) {
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"), oneDiskScript(folder));
    run.folder.writeFile(QStringLiteral("Source/a.tap"), "a");
    RecorderControl recorder;
    if (link == Link::Usb) {
        run.folder.writeFile(QStringLiteral("Pellwick.ini"),
                             WindowsInstallFolder::settings(0, 21, {}, {}));
        EXPECT_TRUE(run.folder.copyFromBinDir(QStringLiteral("XP.DLL")));
        EXPECT_TRUE(bindRecorderControl(run.folder.filePath(QStringLiteral("XP.DLL")), recorder));
        recorder.setDiskFolder(QFile::encodeName(server.home()).constData());
    } else {
        run.folder.writeFile(
            QStringLiteral("Pellwick.ini"),
            WindowsInstallFolder::settings(2, server.port(), server.user(), server.password()));
    }
    run.start();
    EXPECT_TRUE(run.waitFinished(60000));
    const QStringList log = run.log();
    EXPECT_FALSE(run.form->state().InstallFailed) << Lines(log);
    return log;
}

} // namespace

class OneDiskRun : public RecorderServerRun {};

// The recorder's disk seen over both links: what one link made, the other
// finds, whichever link comes first.
TEST_P(OneDiskRun, whatOneLinkMade_theOtherFinds) {
    std::vector cases{std::tuple(Link::Usb, Link::Ftp, QStringLiteral("Made Over USB")),
                      std::tuple(Link::Ftp, Link::Usb, QStringLiteral("Made Over FTP"))};
    // A server that keeps names as the stand-in does, and speaks the code page.
    if (QByteArray(GetParam()) == "pyftpdlib_cp1252") {
        cases.emplace_back(Link::Usb, Link::Ftp, QStringLiteral("Café € über USB"));
        cases.emplace_back(Link::Ftp, Link::Usb, QStringLiteral("Café € über FTP"));
    }
    for (const auto &[first, then, folder] : cases) {
        SCOPED_TRACE(folder.toStdString());
        const QString path = QStringLiteral("#:\\ProgramFiles\\") + folder;
        const QStringList made = runOnTheServersDisk(first, folder, *server);
        EXPECT_TRUE(made.contains(QStringLiteral("Succesfully made directory \"%1\"").arg(path)))
            << Lines(made);
        EXPECT_TRUE(made.contains(
            QStringLiteral("Successfully copied \"a.tap\" to \"%1\\a.tap\"").arg(path)))
            << Lines(made);
        const QStringList found = runOnTheServersDisk(then, folder, *server);
        EXPECT_TRUE(found.contains(QStringLiteral("Directory \"%1\" already exists").arg(path)))
            << Lines(found);
        EXPECT_TRUE(found.contains(QStringLiteral("Found %1\\a.tap").arg(path))) << Lines(found);
        EXPECT_TRUE(found.contains(QStringLiteral("a.tap was there"))) << Lines(found);
    }
}

// vsftpd keeps a name's bytes as they came, so only ASCII names are one on
// both; the Windows-1252 server keeps them as the stand-in does.
INSTANTIATE_TEST_SUITE_P(Servers, OneDiskRun, ::testing::Values("vsftpd", "pyftpdlib_cp1252"),
                         serverName);

class HandEditedSettingsRun : public RecorderServerRun {};

// The settings file typed by hand, with the configuration screens shown: the
// FTP screen shows the values as meant, the run contacts the port typed, and
// the write after the screens leaves every typed line whose value it did not
// change as it was typed (the password is sealed).
TEST_P(HandEditedSettingsRun, screensShowTheValuesAsMeant_andUnchangedLinesStay) {
    testsupport::ScopedHome home;
    QString typed = QString::fromUtf8(
        WindowsInstallFolder::settings(2, server->port(), server->user(), server->password()));
    typed.replace(QStringLiteral("NoConfigScreens = 1"), QStringLiteral("NoConfigScreens = 0"));
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"),
                         "Title: Screens\nMsgTime: 0\nMkDir: \\ProgramFiles\\Screens\\\n");
    run.folder.writeText(QStringLiteral("pellwick.INI"), typed);
    QStringList shown;
    const QStringList meant = {QStringLiteral("127"),
                               QStringLiteral("0"),
                               QStringLiteral("0"),
                               QStringLiteral("1"),
                               QString::number(server->port()),
                               server->user()};
    // As the masked fields show them: an empty position is the mask's blank.
    const QStringList seen = {QStringLiteral("127"),
                              QStringLiteral("0__"),
                              QStringLiteral("0__"),
                              QStringLiteral("1__"),
                              QString::number(server->port()),
                              server->user()};
    run.user->setHook([&](TMainForm &f) {
        if (f.FtpSettings->isHidden() || f.ContinueButton->isHidden())
            return false;
        TMaskEdit *const masked[] = {f.IPA1, f.IPA2, f.IPA3, f.IPA4, f.port};
        if (shown.isEmpty()) {
            for (const TMaskEdit *field : masked)
                shown << field->displayText();
            shown << f.UserName->displayText();
        }
        // Fields the screen refuses would hold the run there: the user types them anew.
        if (!f.FtpLabel->isHidden()) {
            for (std::size_t i = 0; i < std::size(masked); ++i)
                masked[i]->setText(meant.at(qsizetype(i)));
            f.UserName->setText(meant.last());
        }
        return false; // the user then clicks Continue
    });
    run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    const QStringList log = run.log();
    EXPECT_EQ(shown, seen);
    EXPECT_TRUE(log.contains(QStringLiteral("Trying to open FTP connection to server: "
                                            "\"127.0.0.1\", User: \"%1\", and port %2")
                                 .arg(server->user())
                                 .arg(server->port())))
        << Lines(log);
    EXPECT_TRUE(log.contains(QStringLiteral("Succesfully made directory "
                                            "\"#:\\ProgramFiles\\Screens\"")))
        << Lines(log);
    const QByteArray written = run.folder.readFile(QStringLiteral("pellwick.INI"));
    const QStringList after = QString::fromUtf8(written).split(QStringLiteral("\r\n"));
    for (const QString &line : typed.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("Password")))
            continue;
        EXPECT_TRUE(after.contains(line)) << line.toStdString() << "\nin\n" << Lines(after);
    }
    // Added lines end as the file's own do.
    EXPECT_EQ(written.count("\n"), written.count("\r\n")) << written.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, HandEditedSettingsRun, ::testing::Values("pyftpdlib"),
                         serverName);
