// Whole runs over the USB link (the recorder stand-in) and the FTP link (a
// real FTP server), chosen and filled in on the configuration screens.
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/ErrorReport.h"
#include "tests/engine/LinkRuns.h"
#include "tests/engine/RecorderServerRun.h"
#include "tests/support/WriteBytes.h"
#include "usblink/TopfieldReceiver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

using testsupport::chooseLink;
using testsupport::ftpFields;
using testsupport::InstallerRun;
using testsupport::startPyFtpd;
using testsupport::UsbRun;

namespace {

// Each statement leaves a trace that the test can look for. Paths starting with "#:" lie on the
// recorder, and a copy from the PC goes there without the prefix. The condition holds only if the
// first copy really arrived, so its message proves that the run can see its own result. The last
// line copies the other way, with a wildcard that matches two files.
const char *kUsbScript = "Title: USB Test\n"
                         "MsgTime: 0.2\n"
                         "CopyFile: a.tap to \\ProgramFiles\\Auto Start\\\n"
                         "MkDir: \\ProgramFiles\\Settings\\\n"
                         "CopyFile: a.ini to \\ProgramFiles\\Settings\\\n"
                         "DeleteFile: \\ProgramFiles\\Old.tap\n"
                         "FileConditional: #:\\ProgramFiles\\Auto Start\\a.tap\n"
                         "ShowMessage: found on the recorder\n"
                         "EndCondition:\n"
                         "CopyFile: #:\\DataFiles\\*.rec to C:\\Saved\\\n";

} // namespace

TEST(UsbRun, wholeScript_changesTheRecordersDisk)
{
    // The recorder's disk is the folder "Recorder" below the run's own folder. Files are put there
    // before the run, and run.disk() gives their paths for the checks after it.
    UsbRun run(kUsbScript);
    run.folder.writeFile(QStringLiteral("Source/a.tap"), QByteArray(100000, 'a'));
    run.folder.writeFile(QStringLiteral("Source/a.ini"), "[a]\r\n");
    // The script makes no "Auto Start" folder, so it has to exist before the first copy.
    // "Settings" is left out here, because the script's MkDir has to make it before a.ini can go
    // in.
    run.folder.makeDir(QStringLiteral("Recorder/ProgramFiles/Auto Start"));
    run.folder.writeFile(QStringLiteral("Recorder/ProgramFiles/Old.tap"), "old");
    run.folder.writeFile(QStringLiteral("Recorder/DataFiles/one.rec"), "recording 1");
    run.folder.writeFile(QStringLiteral("Recorder/DataFiles/two.rec"), "recording 2");
    run.folder.makeDir(QStringLiteral("C:/Saved")); // a PC path with a drive letter
    // Broken sound files show which sounds the run played, through their log lines.
    for (const char *sound : {"Comms OK.wav", "Log On.wav", "Copy_Delete Ok.wav"})
        run.folder.writeFile(QString::fromLatin1(sound), "no wave");
    // The choice has to be set before start(), since the simulated user acts on the configuration
    // screen while the run is under way.
    chooseLink(*run.user, 0);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));

    const QStringList log = run.log();
    EXPECT_FALSE(f.state().InstallFailed) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Found TFDLL.DLL.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Topfield device found. Ready to copy file.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Communicating with Toppy OK")));
    EXPECT_TRUE(log.contains(QStringLiteral("found on the recorder")));
    // Counts the log lines that carry both the sound error text and the given file name. Each
    // attempt to play a broken file leaves one such line, so the number of lines is the number of
    // times the sound was played.
    const auto played = [&](const char *sound) {
        return log.filter(QStringLiteral("Sound generation error message: "))
                   .filter(QStringLiteral(" with file \"%1\"").arg(QString::fromLatin1(sound)))
                   .size();
    };
    EXPECT_EQ(played("Comms OK.wav"), 1);
    EXPECT_EQ(played("Log On.wav"), 0); // the FTP log-on's sound only
    EXPECT_EQ(played("Copy_Delete Ok.wav"), 5); // four copies (two of them recordings) and a delete
    // Reads the file back from the recorder's folder and compares all 100000 bytes, so a copy that
    // was cut short or padded fails even though the log reports success.
    QFile copied(run.disk(QStringLiteral("ProgramFiles/Auto Start/a.tap")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray(100000, 'a'));
    EXPECT_TRUE(QFileInfo::exists(run.disk(QStringLiteral("ProgramFiles/Settings/a.ini"))));
    EXPECT_FALSE(QFileInfo::exists(run.disk(QStringLiteral("ProgramFiles/Old.tap"))));
    EXPECT_EQ(run.folder.readFile(QStringLiteral("C:/Saved/one.rec")), QByteArray("recording 1"));
    EXPECT_EQ(run.folder.readFile(QStringLiteral("C:/Saved/two.rec")), QByteArray("recording 2"));
    // The screens were shown, so the settings file was written.
    EXPECT_TRUE(run.folder.exists(QStringLiteral("Pellwick.ini")));
}

TEST(UsbRun, recorderConnectedLate_resumesTheRun)
{
    UsbRun run("MsgTime: 0.2\nCopyFile: a.tap to \\ProgramFiles\\\n");
    run.folder.writeFile(QStringLiteral("Source/a.tap"), "late");
    // The recorder is absent from the start, so the run ends its first attempt in the waiting
    // state, and that is what waitFinished() returns on here.
    run.recorder.setPlugged(0);
    chooseLink(*run.user, 0);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    // Waiting also counts as failed: InstallFailed and AwaitingDevice are both set and the Close
    // button is offered, so the user can leave or plug the recorder in. Both flags have to be
    // cleared again by the resumed run.
    EXPECT_TRUE(f.state().AwaitingDevice);
    EXPECT_TRUE(f.state().InstallFailed);
    EXPECT_FALSE(f.CloseButton->isHidden());
    EXPECT_EQ(f.ProgressLabel1->PaneText(),
              QStringLiteral("Unable to find Toppy - check Toppy is on, USB cable connected, and "
                             "ZEPHRAN has been closed"));
    EXPECT_FALSE(f.HelpPanel->isHidden());
    run.user->saveScreen(QStringLiteral("waiting-for-recorder"));

    // Nothing restarts the run but the recorder's arrival, which is handled while runUntil()
    // processes events.
    run.recorder.setPlugged(1);
    ASSERT_TRUE(testsupport::runUntil([&] {
        return run.log().contains(QStringLiteral("Completed satisfactorily"));
    }, 60000));
    // The closing log line can come before the Close button is back, so the button is waited for
    // separately before the final state is read.
    ASSERT_TRUE(testsupport::runUntil([&] { return !f.CloseButton->isHidden(); }));
    EXPECT_FALSE(f.state().InstallFailed);
    EXPECT_FALSE(f.state().AwaitingDevice);
    // The four bytes of "late" show that the statement was carried out after the resumption.
    EXPECT_EQ(QFile(run.disk(QStringLiteral("ProgramFiles/a.tap"))).size(), 4);
}

TEST(UsbRun, libraryMissing_saysSoAndWaitsWithoutResult)
{
    // A plain InstallerRun, unlike UsbRun, brings no recorder library, so loading it fails.
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"), "ShowMessage: never\n");
    // With an error text at hand, a hidden Memo means that the run chose to show no result, and
    // not that it had none to show.
    run.folder.writeFile(QStringLiteral("Install Error.txt"), "error text");
    chooseLink(*run.user, 0);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Cannot find TFDLL.DLL.")));
    EXPECT_TRUE(f.state().AwaitingDevice);
    EXPECT_TRUE(f.Memo->isHidden()); // no result text
    // The log file is written when the window closes, so close() has to come before logFile() is
    // read.
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(run.logFile().isEmpty());
}

TEST(UsbRun, vistaItem_loadsTheVistaLibrary)
{
    UsbRun run("MsgTime: 0\nMkDir: \\ProgramFiles\\V\\\n");
    // Without XP.DLL the run can succeed only by loading the other library, so a wrong choice
    // cannot pass unnoticed.
    QFile::remove(run.folder.filePath(QStringLiteral("XP.DLL")));
    RecorderControl vista;
    // Makes sure that Vista.DLL is there and can be bound before the run depends on it; otherwise
    // a bad setup would look like a wrong choice of library.
    ASSERT_TRUE(bindRecorderControl(run.folder.filePath(QStringLiteral("Vista.DLL")), vista));
    chooseLink(*run.user, 1);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    EXPECT_FALSE(f.state().InstallFailed) << run.log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.state().UseVistaDriver);
    EXPECT_TRUE(QFileInfo(run.disk(QStringLiteral("ProgramFiles/V"))).isDir());
}

TEST(UsbRun, recorderRemovedMidRun_failsEachStatementAndEnds)
{
    UsbRun run("MsgTime: 0.2\nCopyFile: big.tap to \\ProgramFiles\\\nMkDir: \\ProgramFiles\\After\\\n");
    // Four MiB make the copy long enough to be interrupted while it is still in progress.
    run.folder.writeFile(QStringLiteral("Source/big.tap"), QByteArray(4 << 20, 'b'));
    // The recorder goes away during the first transfer and is not plugged in again, so the MkDir
    // after it has to fail as well.
    run.recorder.injectFault(RecorderFaultRemoveDuringTransfer, 0, 1);
    chooseLink(*run.user, 0);
    run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    const QStringList log = run.log();
    EXPECT_TRUE(f.state().InstallFailed);
    EXPECT_FALSE(log.filter(QStringLiteral("Failure during copy of \"big.tap\"")).isEmpty());
    // The second statement still being tried and logged shows that a lost recorder fails
    // statements one by one and does not stop the script.
    EXPECT_FALSE(log.filter(QStringLiteral("Error: Failed to make directory")).isEmpty());
    EXPECT_TRUE(f.state().CopyFinished);
    // The simulated user closes the window some time after the run has ended, so the test waits
    // for that before it looks for the log file.
    ASSERT_TRUE(testsupport::runUntil([&] { return !f.isVisible(); }));
    EXPECT_FALSE(run.logFile().isEmpty());
}

// The base fixture provides the server and its ProgramFiles path. The parameter names the server
// program, so every TEST_P below runs once against each of the two.
class FtpRun : public RecorderServerRun {};

TEST_P(FtpRun, wholeScript_uploadsMakesAndDeletesOnTheServer)
{
    const QString old = testsupport::writeBytes(programFiles + QStringLiteral("/Old.tap"), {});
    // In Qt's permission flags each hexadecimal digit stands for one class of user, and 6 is read
    // plus write. The file is thus open to owner, current user, group and others, whichever
    // account the server uses.
    QFile::setPermissions(old, QFileDevice::Permissions(0x6666));

    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"),
                         "MsgTime: 0.2\n"
                         "CopyFile: a.tap to \\ProgramFiles\\\n"
                         "MkDir: \\ProgramFiles\\New\\\n"
                         "DeleteFile: \\ProgramFiles\\Old.tap\n"
                         "FileConditional: #:\\ProgramFiles\\a.tap\n"
                         "ShowMessage: uploaded\n"
                         "EndCondition:\n");
    run.folder.writeFile(QStringLiteral("Source/a.tap"), QByteArray(50000, 'f'));
    // The same trick as in the USB run, with another result: over FTP the log-on has a sound of
    // its own, so both files are expected to be played once.
    for (const char *sound : {"Comms OK.wav", "Log On.wav"})
        run.folder.writeFile(QString::fromLatin1(sound), "no wave");
    // The fields are given in the order of the four address parts, port, user name and password.
    chooseLink(*run.user, 2,
               {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
                QString::number(server->port()), server->user(), server->password()});
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(90000));
    const QStringList log = run.log();
    EXPECT_TRUE(log.contains(QStringLiteral("Communicating with Toppy OK")));
    EXPECT_FALSE(f.state().InstallFailed) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully logged onto server")));
    QFile uploaded(server->localPath(QStringLiteral("/ProgramFiles/a.tap")));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    // The content is compared on the server's side, so a transfer that changed or cut the bytes
    // would show.
    EXPECT_EQ(uploaded.readAll(), QByteArray(50000, 'f'));
    EXPECT_TRUE(QFileInfo(server->localPath(QStringLiteral("/ProgramFiles/New"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(server->localPath(QStringLiteral("/ProgramFiles/Old.tap"))));
    EXPECT_TRUE(log.contains(QStringLiteral("uploaded")));
    EXPECT_EQ(log.filter(QStringLiteral("with file \"Log On.wav\"")).size(), 1);
    EXPECT_EQ(log.filter(QStringLiteral("with file \"Comms OK.wav\"")).size(), 1);
    // The log ends up in a file on disk, so the password must not appear in any of its lines,
    // including those about the log-on.
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(server->password())) << line.toStdString();
}

// The user moves through the FTP screen with Tab, or backwards with Backtab,
// and types into each field it enters: values shorter than the "255" each
// address field holds are typed over it whole, and keys that no position
// takes ("a", ".", a blank) leave the field, selected whole, as it was. The
// fields show only what stands there, and the run logs on to 127.0.0.1.
TEST_P(FtpRun, fieldsEnteredByTab_orBacktab_takeWhatIsTyped) {
    const QString portText = QString::number(server->port());
    struct Way {
        const char *name;
        Qt::Key key;
        QByteArray storedAddress; // the four fields as the settings file holds them
        QStringList typed;        // into IP 1 to 4, the host name and the port
    };
    // The first field is entered by a click and not selected whole, so its value must be as long
    // as what it holds: "127" over "255" with Tab, the port over "9999" with Backtab. Shorter
    // values go only to fields entered by the key. The empty entry is the host name, where nothing
    // is typed.
    const QStringList shorterValues{QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"),
                                    QStringLiteral("1"), QString(), portText};
    // The host name is an ordinary text field that would accept these keys, so its entry stays
    // empty. The others get keys that a digits-only mask turns down.
    const QStringList refusedKeys{QStringLiteral("a"), QStringLiteral("."), QStringLiteral(" "),
                                  QStringLiteral("a. "), QString(), QStringLiteral(".")};
    const Way ways[] = {
        {"Tab over 255", Qt::Key_Tab, "255 255 255 255", shorterValues},
        {"Backtab over 255", Qt::Key_Backtab, "255 255 255 255", shorterValues},
        {"Tab, refused keys", Qt::Key_Tab, "127 0 0 1", refusedKeys},
        {"Backtab, refused keys", Qt::Key_Backtab, "127 0 0 1", refusedKeys},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        InstallerRun run;
        // The script only makes a folder, which is enough to prove that the log-on reached the
        // right server.
        run.folder.writeFile(QStringLiteral("Installer.cfg"),
                             "MsgTime: 0\nMkDir: \\ProgramFiles\\Tabbed\\\n");
        const QList<QByteArray> address = way.storedAddress.split(' ');
        // Mode=2 has FTP already chosen, so the user only needs to click through to its screen.
        // The port stored is the real one when the keys are refused, because the field must keep
        // it, and 9999 when the real one has to be typed over it.
        run.folder.writeFile(QStringLiteral("Pellwick.ini"),
                             "[Comms Settings]\r\nMode=2\r\n[FTP Settings]\r\n"
                             "IP Field 1=" + address.at(0) + "\r\nIP Field 2=" + address.at(1) +
                                 "\r\nIP Field 3=" + address.at(2) + "\r\nIP Field 4=" +
                                 address.at(3) + "\r\nPort=" +
                                 (way.typed == refusedKeys ? portText.toUtf8() : "9999") +
                                 "\r\nUsername=" + server->user().toUtf8() +
                                 "\r\nPassword=" + server->password().toUtf8() + "\r\n");
        QStringList shown;
        bool typed = false;
        // The hook is asked again and again during the run. Returning true holds the simulated
        // user back, and returning false lets the user go on with the next click.
        run.user->setHook([&](TMainForm &f) {
            // Waits until the FTP screen is up and can be left, and then does the typing only
            // once.
            if (typed || f.FtpSettings->isHidden() || f.ContinueButton->isHidden())
                return false;
            typed = true;
            // Each field in the order the key visits it, with what is typed there.
            QLineEdit *const forward[] = {f.IPA1, f.IPA2, f.IPA3, f.IPA4, f.ServerName, f.port};
            // Field and text are paired before the order is reversed, so each text stays with its
            // field. With Backtab the port comes first and the first address field last.
            QList<std::pair<QLineEdit *, QString>> visits;
            for (int i = 0; i < 6; ++i)
                visits.append({forward[i], way.typed.at(i)});
            if (way.key == Qt::Key_Backtab)
                std::reverse(visits.begin(), visits.end());
            // The first field by a click at its start, every other one by the key.
            QLineEdit *first = visits.first().first;
            // A click one pixel from the left edge puts the cursor in front of the first position,
            // so typing replaces the old digits from the start. A click in the middle would leave
            // some of them.
            testsupport::clickOnTop(first, QPoint(1, first->height() / 2));
            EXPECT_EQ(first->cursorPosition(), 0);
            for (qsizetype i = 0; i < visits.size(); ++i) {
                if (i > 0) {
                    testsupport::pressOnFocused(way.key);
                    // Selection of the whole field is what lets a single "0" replace "255".
                    // Without it the field would read "055".
                    EXPECT_EQ(visits.at(i).first->selectedText(), visits.at(i).first->displayText())
                        << "visit " << i << ": entered by the key, selected whole";
                }
                // Checks the tab order itself: the key must lead to exactly this field, and the
                // typing below goes to whichever field has the focus.
                EXPECT_EQ(QApplication::focusWidget(), visits.at(i).first) << "visit " << i;
                testsupport::typeOnFocused(visits.at(i).second);
            }
            // Taken while the screen is still up and checked after the run. The host name is left
            // out, as nothing was typed there.
            for (QLineEdit *field : {f.IPA1, f.IPA2, f.IPA3, f.IPA4, f.port})
                shown << field->displayText();
            return false; // the user then clicks Continue
        });
        TMainForm &f = run.start();
        ASSERT_TRUE(run.waitFinished(90000));
        const QStringList log = run.log();
        // One expectation serves all four ways: a "0" read from the settings file is shown as
        // "0__", just like one typed over "255". The port is expected without blanks, so it has to
        // fill its field.
        EXPECT_EQ(shown, (QStringList{QStringLiteral("127"), QStringLiteral("0__"),
                                      QStringLiteral("0__"), QStringLiteral("1__"), portText}));
        const QString tried = QStringLiteral("Trying to open FTP connection to server: \"127.0.0.1\"");
        // The blanks of "0__" must not get into the address. Exactly one attempt is expected, so a
        // first try at a wrong address followed by a second one fails too.
        EXPECT_EQ(log.filter(tried).size(), 1) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Successfully logged onto server")));
        EXPECT_FALSE(f.state().InstallFailed);
        EXPECT_TRUE(QFileInfo(server->localPath(QStringLiteral("/ProgramFiles/Tabbed"))).isDir());
        // The server is shared by all four ways. If the folder stayed, the next way would find it
        // there even when its own run had made nothing.
        QDir(server->localPath(QStringLiteral("/ProgramFiles/Tabbed"))).removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpRun, ::testing::Values("pyftpdlib", "vsftpd"));

TEST(UsbRun, screensSwitchedOffWithNoItem_useTheXpLibrary)
{
    UsbRun run("MsgTime: 0\nMkDir: \\ProgramFiles\\Quiet\\\n");
    // Mode=-1 means that no item was ever chosen, and with the screens switched off the user gets
    // no chance to choose one. The run has to settle on a library by itself.
    run.folder.writeFile(QStringLiteral("Pellwick.ini"),
                         "[Comms Settings]\r\nMode=-1\r\n[Application Settings]\r\nNoConfigScreens=1\r\n");
    const QByteArray before = run.folder.readFile(QStringLiteral("Pellwick.ini"));
    // Remembers whether the screen was shown at any moment the hook was called; looking only after
    // the run would miss a screen that had been hidden again.
    bool screenShown = false;
    run.user->setHook([&](TMainForm &f) {
        screenShown = screenShown || !f.CommsSeln->isHidden();
        return false;
    });
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    EXPECT_FALSE(screenShown);
    // The fallback affects the run only: the radio group keeps its -1, while the state holds the
    // mode that is really used.
    EXPECT_EQ(f.CommsSeln->itemIndex(), -1);
    EXPECT_EQ(f.state().CommsMode, 1);
    EXPECT_FALSE(f.state().UseVistaDriver);
    EXPECT_TRUE(QFileInfo(run.disk(QStringLiteral("ProgramFiles/Quiet"))).isDir());
    // No screen was shown, so there are no new settings to store, and the file must be the same
    // byte for byte.
    EXPECT_EQ(run.folder.readFile(QStringLiteral("Pellwick.ini")), before);
}


TEST(FtpCheck, refusedLogOn_orNoProgramFiles_failTheCheckWithoutResult)
{
    auto server = startPyFtpd();
    if (!server)
        return; // skipped, or failed to start
    // The two cases fail at different steps. A wrong password is refused at the log-on; with the
    // right one the log-on succeeds, but the server has no ProgramFiles folder, so it is not taken
    // for a recorder. Each step has its own message.
    struct Case {
        bool rightPassword;
        const char *message;
    } cases[] = {
        {false, "Unable to log onto server - check your firewall is allowing access by Installer, "
                "your server is on, and that you entered correct settings, then close Installer and "
                "try again"},
        {true, "Unable to connect to Toppy - please check FTP settings and that Toppy is switched On"},
    };
    for (const Case &c : cases) {
        InstallerRun run;
        run.folder.writeFile(QStringLiteral("Installer.cfg"), "ShowMessage: never\n");
        // Gives the run an error text that it could show, so that the hidden Memo below says
        // something.
        run.folder.writeFile(QStringLiteral("Install Error.txt"), "error text");
        chooseLink(*run.user, 2,
                   ftpFields(*server, c.rightPassword ? server->password() : QStringLiteral("wrong")));
        TMainForm &f = run.start();
        ASSERT_TRUE(run.waitFinished(90000));
        const QStringList log = run.log();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.message))) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(f.state().AwaitingDevice);
        EXPECT_TRUE(f.Memo->isHidden()); // no result text after a failed check
        // The script's only statement would log this line, so its absence shows that a failed
        // check keeps the script from starting.
        EXPECT_FALSE(log.contains(QStringLiteral("never")));
        EXPECT_TRUE(log.filter(QStringLiteral("Trying to open FTP connection to server: \"127.0.0.1\"")).size() == 1);
        for (const QString &line : log)
            EXPECT_FALSE(line.contains(server->password()));
    }
}

TEST(FtpCheck, serverGoneDuringTheRun_eachStatementFailsAndTheRunEnds)
{
    auto server = startPyFtpd();
    if (!server)
        return; // skipped, or failed to start
    // The connection check looks for this folder. Without it the run would stop there and never
    // reach the copies.
    QDir().mkpath(server->localPath(QStringLiteral("/ProgramFiles")));
    InstallerRun run;
    // The message between the two copies is the signal: what stands before it has to succeed, and
    // what follows meets a stopped server.
    run.folder.writeFile(QStringLiteral("Installer.cfg"),
                         "MsgTime: 0.2\n"
                         "CopyFile: a.tap to \\ProgramFiles\\\n"
                         "ShowMessage: server goes now\n"
                         "CopyFile: b.tap to \\ProgramFiles\\\n"
                         "MkDir: \\ProgramFiles\\Later\\\n");
    run.folder.writeFile(QStringLiteral("Source/a.tap"), "a");
    run.folder.writeFile(QStringLiteral("Source/b.tap"), "b");
    // The user picks FTP and fills its screen; the server stops once the message shows.
    const auto chooseFtp = testsupport::linkChoice(2, ftpFields(*server, server->password()));
    // The hook only borrows the server. That holds because the server is declared before the run
    // and is therefore destroyed after it.
    auto *serverPtr = server.get();
    run.user->setHook([&run, serverPtr, chooseFtp](TMainForm &f) {
        // The message stays in the log, so this condition would be true at every later call as
        // well; a port of 0 is taken to mean that the server has already been stopped.
        if (run.log().contains(QStringLiteral("server goes now")) && serverPtr->port() != 0)
            serverPtr->stop();
        return chooseFtp(f);
    });
    run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(120000));
    const QStringList log = run.log();
    // The first copy has to succeed, or the failures below could come from a connection that never
    // worked.
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully copied \"a.tap\" to \"#:\\ProgramFiles\\a.tap\"")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(server->localPath(QStringLiteral("/ProgramFiles/a.tap"))));
    // Once the server is gone, every later statement fails with its own message.
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Destination directory \"#:\\ProgramFiles\" does not exist")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Failed to make directory \"#:\\ProgramFiles\\Later\"")));
    EXPECT_TRUE(f.state().InstallFailed);
    // The window closes through the simulated user after the failed run, and only then is the log
    // file complete enough to be checked.
    ASSERT_TRUE(testsupport::runUntil([&] { return !f.isVisible(); }, 30000));
    EXPECT_FALSE(run.logFile().isEmpty());
}

namespace {
// Asks the window to close the moment its Close button is shown again.
class CloseWhenShown : public QObject {
public:
    // Keeps a reference, so the form has to outlive this object.
    explicit CloseWhenShown(TMainForm &form) : m_form(form) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Reacts to the first Show event only. Showing the button again must not post a second
        // close.
        if (event->type() == QEvent::Show && !m_posted) {
            m_posted = true;
            // The queued call returns at once and close() runs from the event queue, so the button
            // finishes being shown first. If the run handles events at its end, the close happens
            // right there, nested inside the run.
            QMetaObject::invokeMethod(&m_form, &QWidget::close, Qt::QueuedConnection);
        }
        // Passes the event on, so the button is shown as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm &m_form;
    bool m_posted = false;
};
} // namespace

TEST(UsbRun, windowClosedInsideTheResumedRun_closesTheLinkSafely)
{
    UsbRun run("MsgTime: 0\nMkDir: \\ProgramFiles\\Late\\\n");
    // The first attempt has to end in waiting, so that the script runs only after the arrival,
    // within the receiver's event handler.
    run.recorder.setPlugged(0);
    chooseLink(*run.user, 0);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    ASSERT_TRUE(f.state().AwaitingDevice);

    // The resumed run's end shows the Close button and handles events inside
    // the receiver's arrival event: a close handled there closes the link.
    CloseWhenShown closer(f);
    // Installed after the first attempt has ended, when its Close button has already been shown.
    // The next Show event therefore belongs to the resumed run.
    f.CloseButton->installEventFilter(&closer);
    run.recorder.setPlugged(1);
    ASSERT_TRUE(testsupport::runUntil([&] { return !f.isVisible(); }, 60000));
    // Objects given to deleteLater() are deleted only when their deferred event is handled.
    // Sending those events now brings out a late use of the link's objects within this test,
    // before the state is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The form's state must not keep pointers to link objects after the close; both have to be
    // null.
    EXPECT_EQ(f.state().Receiver, nullptr);
    EXPECT_EQ(f.state().EventHandler, nullptr);
    // The close came at the end of the resumed run, so its one statement has been carried out.
    EXPECT_TRUE(QFileInfo(run.disk(QStringLiteral("ProgramFiles/Late"))).isDir());
    EXPECT_FALSE(run.logFile().isEmpty());
}

namespace {
// The two ways the receiver gives a running copy up over a whole run, and the
// two ways a library may answer the cancel: with the task's end notice late,
// once the next task has started, or with none at all.
enum class GiveUp { Removal, FailedIdentification };
// A notice that comes late is the harder case: it arrives while another copy is running and must
// not be taken for the end of that one.
enum class LateNotice { Comes, Never };
// One combination of the two choices. All four are run, because how the copy is given up and how
// the library answers do not depend on each other.
struct GivenUp {
    GiveUp way;
    LateNotice notice;
};
// Builds names such as "removal_noticeComesLate". They become part of the test's name, so they
// must be unique and hold only letters, digits and underscores, as GoogleTest requires.
std::string givenUpName(const GivenUp &g)
{
    return std::string(g.way == GiveUp::Removal ? "removal" : "failedIdentification")
        + (g.notice == LateNotice::Comes ? "_noticeComesLate" : "_noNotice");
}
// Lets GoogleTest print the readable name in failure messages instead of the raw bytes of the
// struct.
void PrintTo(const GivenUp &g, std::ostream *os)
{
    *os << givenUpName(g);
}

class UsbGivenUpCopyRun : public ::testing::TestWithParam<GivenUp> {};

// The run ended as a failed run with its Close button; the user's close box writes its log.
void expectFailedRunClosedWithLog(const UsbRun &run, TMainForm &f, const QString &title)
{
    // The caller must have told the simulated user to close the window when the run is finished,
    // or the wait below runs out. The log file is looked up by the script's title, which has to
    // match the script's Title line.
    EXPECT_TRUE(f.state().InstallFailed);
    EXPECT_TRUE(run.log().contains(QStringLiteral("Sorry - not completed satisfactorily")));
    EXPECT_FALSE(f.CloseButton->isHidden());
    ASSERT_TRUE(testsupport::runUntil([&] { return !f.isVisible(); }));
    EXPECT_FALSE(run.logFile(title).isEmpty());
}

bool onCommsScreen(TMainForm &f)
{
    // Selects the first USB item whenever the first screen is up. Repeated calls only set the same
    // item again, and the result is false so that the user goes on to click Continue.
    if (!f.CommsSeln->isHidden() && !f.ContinueButton->isHidden())
        f.CommsSeln->setItemIndex(0);
    return false;
}
} // namespace

TEST_P(UsbGivenUpCopyRun, givenUpCopyEndsNoLaterCopy_andTheRunSaysSo)
{
    // The question between the first and the second copy stops the script while the recorder is
    // brought back. The later copies stand inside the condition, so they run only when the answer
    // is Yes.
    UsbRun run("Title: Given up\n"
               "MsgTime: 0.2\n"
               "CopyFile: big.tap to \\ProgramFiles\\\n"
               "UserConditional: Is the recorder back?\n"
               "CopyFile: second.tap to \\ProgramFiles\\\n"
               "CopyFile: third.tap to \\ProgramFiles\\\n"
               "EndCondition:\n");
    // The sizes set the timing: the first copy is large enough to be given up on the way, the
    // second runs long enough for a late notice to fall into it, and the third is short.
    run.folder.writeFile(QStringLiteral("Source/big.tap"), QByteArray(4 << 20, 'b'));
    run.folder.writeFile(QStringLiteral("Source/second.tap"), QByteArray(1 << 20, 's'));
    run.folder.writeFile(QStringLiteral("Source/third.tap"), QByteArray(1000, 't'));
    run.folder.writeFile(QStringLiteral("Install Error.txt"), "error text");
    // The given-up copy's end notice comes only when the next copy has started, or never.
    run.recorder.injectFault(GetParam().notice == LateNotice::Comes ? RecorderFaultLateEndNotice
                                                                    : RecorderFaultNoEndNoticeAfterCancel,
                             0, 1);
    const bool removal = GetParam().way == GiveUp::Removal;
    if (removal) {
        run.recorder.injectFault(RecorderFaultRemoveDuringTransfer, 0, 1);
    } else {
        // Half way the recorder arrives again and no longer answers its identification:
        // the refusal starts while the copy is held at a quarter, and the copy is held
        // again at three quarters, so that it cannot end before the arrival is handled.
        run.recorder.injectFault(RecorderFaultArrivalDuringTransfer, 0, 1);
        // A held transfer stands still at 25 percent, which gives the hook time to act before the
        // arrival at half way.
        run.recorder.holdTransferAt(25);
    }
    bool refusing = false;
    bool replugged = false;
    run.user->setHook([&](TMainForm &f) {
        onCommsScreen(f);
        TTopfieldReceiver *receiver = f.state().Receiver;
        // The exact comparison with 25 works because the copy is held there. The receiver is
        // tested first, since the hook is also called before the link has been opened.
        if (!removal && !refusing && receiver && receiver->GetCopyPercent() == 25) {
            refusing = true;
            // The refusal must be in force before the hold is moved. Once the copy may go on to 75
            // percent, it passes the half-way mark, and the arrival there has to meet a recorder
            // that no longer identifies itself.
            run.recorder.injectFault(RecorderFaultRefuseIdentification, 0, -1);
            run.recorder.holdTransferAt(75);
        }
        if (f.YesButton->isHidden())
            return false;
        // At the question the recorder is plugged in again and found; the user then answers.
        if (!replugged) {
            // Done once only, although the hook is called many times while the question is shown;
            // otherwise the recorder would be unplugged again at every call.
            replugged = true;
            run.recorder.clearFaults();
            run.recorder.holdTransferAt(-1);
            // The second copy lasts long enough for a third to be refused while it runs.
            run.recorder.setTransferSpeed(2 << 20);
            // Unplugging first makes the next line a real arrival in both ways: after a failed
            // identification the recorder was still plugged in.
            run.recorder.setPlugged(0);
            run.recorder.setPlugged(1);
        }
        // Holds the answer back until the receiver is connected again, so the second copy does not
        // start without a recorder.
        return !(receiver && receiver->FConnected);
    });
    run.user->answerQuestions({true});
    run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));

    const QStringList log = run.log();
    const auto has = [&](const QString &line) { return log.contains(line); };
    EXPECT_TRUE(has(QStringLiteral("Failure during copy of \"big.tap\" to \"#:\\ProgramFiles\\big.tap\"")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(has(QStringLiteral("Successfully copied \"second.tap\" to \"#:\\ProgramFiles\\second.tap\"")));
    EXPECT_TRUE(has(QStringLiteral("Successfully copied \"third.tap\" to \"#:\\ProgramFiles\\third.tap\"")));
    // If the late notice had ended the second copy too early, or the given-up copy still counted
    // as running, a later copy would be refused with this message.
    EXPECT_TRUE(log.filter(QStringLiteral("Error: Failed to copy")).isEmpty());
    // The success lines alone would not show a copy that was ended too soon, so the contents are
    // compared in full.
    EXPECT_EQ(run.folder.readFile(QStringLiteral("Recorder/ProgramFiles/second.tap")), QByteArray(1 << 20, 's'));
    EXPECT_EQ(run.folder.readFile(QStringLiteral("Recorder/ProgramFiles/third.tap")), QByteArray(1000, 't'));
    // What had been transferred of the given-up copy must not remain on the recorder.
    EXPECT_FALSE(run.folder.exists(QStringLiteral("Recorder/ProgramFiles/big.tap")));
    // Only the failed identification raises this report; a removal is noticed without one.
    if (!removal) {
        EXPECT_TRUE(platform::ErrorReport::recorded().contains(QStringLiteral("Can not connect to Receiver.")));
    }
    // The run failed on the first copy, and ends as a failed run.
    EXPECT_EQ(f.Memo->PaneText(), QStringLiteral("error text"));
    // Later successes do not make up for the failed copy: unlike a run resumed after waiting, this
    // one keeps its failed state to the end.
    expectFailedRunClosedWithLog(run, f, QStringLiteral("Given up"));
}

INSTANTIATE_TEST_SUITE_P(Ways, UsbGivenUpCopyRun,
                         ::testing::Values(GivenUp { GiveUp::Removal, LateNotice::Comes },
                                           GivenUp { GiveUp::Removal, LateNotice::Never },
                                           GivenUp { GiveUp::FailedIdentification, LateNotice::Comes },
                                           GivenUp { GiveUp::FailedIdentification, LateNotice::Never }),
                         [](const auto &info) { return givenUpName(info.param); });

TEST(UsbRun, folderWithoutEnd_failsItsStatementAndTheRunGoesOn)
{
    UsbRun run("Title: Endless\n"
               "MsgTime: 0.2\n"
               "CopyFile: #:\\DataFiles\\*.rec to C:\\Saved\\\n"
               "MkDir: \\ProgramFiles\\After\\\n");
    // There is a matching file, so the failure expected below comes from the listing that never
    // ends and not from an empty folder.
    run.folder.writeFile(QStringLiteral("Recorder/DataFiles/one.rec"), "recording");
    run.folder.makeDir(QStringLiteral("Recorder/ProgramFiles"));
    run.folder.makeDir(QStringLiteral("C:/Saved"));
    // The recorder sends the folder's entries again and again and never its end.
    run.recorder.setListingLength("\\DataFiles", -1);
    chooseLink(*run.user, 0);
    run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    const QStringList log = run.log();
    // The receiver has to give up on the listing. Files seen up to then are not used, so the
    // statement fails as if nothing had matched, and one.rec is not copied.
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Unable to locate any files satisfying \"#:\\DataFiles\\*.rec\"")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(run.folder.exists(QStringLiteral("C:/Saved/one.rec")));
    // The folder made by the next statement shows that the link still works after the listing was
    // given up.
    EXPECT_TRUE(QFileInfo(run.disk(QStringLiteral("ProgramFiles/After"))).isDir());
    expectFailedRunClosedWithLog(run, f, QStringLiteral("Endless"));
}

TEST(UsbRun, namesGoAsWindows1252_andNamesWithoutAFormFailTheirStatements)
{
    // A UTF-8 script naming files with and without a Windows-1252 form.
    UsbRun run(QStringLiteral("Title: Code page\n"
                              "MsgTime: 0.2\n"
                              "CopyFile: Gr\u00fc\u00dfe \u20ac.tap to \\ProgramFiles\\\n"
                              "MkDir: \\ProgramFiles\\Bob\u2019s\\\n"
                              "CopyFile: \u4e2d.tap to \\ProgramFiles\\\n"
                              "MkDir: \\ProgramFiles\\\u03a9\\\n"
                              "FileConditional: #:\\ProgramFiles\\Gr\u00fc\u00dfe \u20ac.tap\n"
                              "ShowMessage: found on the recorder\n"
                              "EndCondition:\n"
                              "CopyFile: #:\\ProgramFiles\\G*.tap to C:\\Saved\\\n")
                   .toUtf8());
    // Both source files exist, so the failure of the second one is due to its name and not to a
    // missing file. The umlaut, the sharp s and the euro sign have a place in Windows-1252, but
    // the Chinese character has none.
    run.folder.writeFile(QStringLiteral("Source/Gr\u00fc\u00dfe \u20ac.tap"), "gruss");
    run.folder.writeFile(QStringLiteral("Source/\u4e2d.tap"), "zhong");
    run.folder.makeDir(QStringLiteral("Recorder/ProgramFiles"));
    run.folder.makeDir(QStringLiteral("C:/Saved"));
    chooseLink(*run.user, 0);
    run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    const QStringList log = run.log();
    const QString gruss = QStringLiteral("Gr\u00fc\u00dfe \u20ac.tap");
    // QString::arg() replaces both places marked %1, so the same name is expected as source and as
    // target.
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully copied \"%1\" to \"#:\\ProgramFiles\\%1\"").arg(gruss)))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("found on the recorder")));
    // A name without a Windows-1252 form must be refused before anything is sent. Replacing the
    // character with '?' would create a file under another name.
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Failed to copy \"\u4e2d.tap\" to \"#:\\ProgramFiles\\\u4e2d.tap\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Failed to make directory \"#:\\ProgramFiles\\\u03a9\"")));
    // On the recorder's disk folder the names are the script's text; nothing took a '?'.
    QStringList onRecorder = QDir(run.disk(QStringLiteral("ProgramFiles"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // The order of a directory listing depends on locale and sort flags; sorting by code points
    // makes the comparison fixed.
    onRecorder.sort();
    // The whole list is compared, so a leftover from one of the two refused names would also fail.
    EXPECT_EQ(onRecorder, QStringList({QStringLiteral("Bob\u2019s"), gruss}));
    // The name has gone to the recorder and come back through the wildcard, so this covers the
    // conversion in both directions.
    EXPECT_EQ(run.folder.readFile(QStringLiteral("C:/Saved/") + gruss), QByteArray("gruss"));
    // Two statements failed, so the run as a whole ends as failed although the others succeeded.
    expectFailedRunClosedWithLog(run, f, QStringLiteral("Code page"));
}
