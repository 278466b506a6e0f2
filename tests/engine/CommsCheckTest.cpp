// The communication check before the run: its messages in order, the display
// time each one is given, and the sounds it plays, for every link and outcome.
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "tests/engine/LinkRuns.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/DisplayedMessages.h"

#include <QDir>
#include <QFrame>
#include <gtest/gtest.h>

using testsupport::DisplayedMessages;

namespace {

// What the run meets at the other end of the link. The test body turns each value into a script
// line, removed files, an unplugged recorder or a server set up to match.
enum class Link {
    Demo,
    UsbLibraryMissing,
    UsbRecorderAbsent,
    UsbRecorderPresent,
    FtpWrongPassword,
    FtpNoProgramFiles,
    FtpReady
};

constexpr double kMsgTime = 0.3; // the script's, so that it tells itself from the fixed times

// One expected message with the display time it was given, both compared through
// DisplayedMessages::timed().
struct Shown {
    const char *text;
    double seconds; // negative: until replaced
};

struct CheckCase {
    const char *name;
    Link link;
    std::vector<Shown> shown;         // the check's displayed messages, the first of the run
    std::vector<const char *> sounds; // every sound of the run, in order
    bool passes;
};

// Found by GoogleTest through the argument's namespace, so a failure names the case instead of
// dumping the bytes of the struct.
void PrintTo(const CheckCase &c, std::ostream *os) {
    *os << c.name;
}

// Texts that several cases share, or that the test body compares again, are kept here so that they
// cannot drift apart.
const char *kCommsOk = "Communicating with Toppy OK";
const char *kFoundLibrary = "Found TFDLL.DLL.";
const char *kChecking = "Checking communication with the Toppy";
const char *kDetecting = "Trying to detect Topfield device...";
const char *kUnableToFind =
    "Unable to find Toppy - check Toppy is on, USB cable connected, and ZEPHRAN has been closed";
const char *kTryingFtp = "Trying to open connection to ftp server";
const char *kLoggedOn = "Successfully logged onto server";

class CommsCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CommsCheck, showsItsMessagesForTheirTimesAndSoundsOnlyOnSuccess) {
    const CheckCase &c = GetParam();
    const bool ftp = c.link == Link::FtpWrongPassword || c.link == Link::FtpNoProgramFiles ||
                     c.link == Link::FtpReady;
    std::unique_ptr<testsupport::FtpServerProcess> server;
    if (ftp) {
        server = testsupport::startPyFtpd();
        if (!server)
            return; // skipped, or failed to start
        if (c.link != Link::FtpNoProgramFiles) {
            ASSERT_TRUE(QDir().mkpath(server->localPath(QStringLiteral("/ProgramFiles"))));
        }
    }
    const QByteArray script = QByteArray(c.link == Link::Demo ? "UseDemoMode\n" : "") +
                              "MsgTime: " + QByteArray::number(kMsgTime) + "\n";
    testsupport::UsbRun run(script);
    if (c.link == Link::UsbLibraryMissing) {
        QFile::remove(run.folder.filePath(QStringLiteral("XP.DLL")));
        QFile::remove(run.folder.filePath(QStringLiteral("Vista.DLL")));
    }
    if (c.link == Link::UsbRecorderAbsent)
        run.recorder.setPlugged(0);
    testsupport::writeBrokenSounds(run.folder);
    if (ftp) {
        const QString password =
            c.link == Link::FtpWrongPassword ? QStringLiteral("wrong") : server->password();
        testsupport::chooseLink(*run.user, 2, testsupport::ftpFields(*server, password));
    } else {
        testsupport::chooseLink(*run.user, 0);
    }

    TMainForm &f = run.start();
    DisplayedMessages displayed(f);
    ASSERT_TRUE(run.waitFinished(90000));

    QStringList expected;
    for (const Shown &s : c.shown)
        expected << DisplayedMessages::timed(QString::fromUtf8(s.text), s.seconds);
    EXPECT_EQ(Lines(displayed.timedTexts().mid(0, expected.size())), Lines(expected));

    QStringList sounds;
    for (const char *sound : c.sounds)
        sounds << QString::fromLatin1(sound);
    EXPECT_EQ(Lines(testsupport::playedSounds(run.log())), Lines(sounds));
    EXPECT_EQ(f.state().AwaitingDevice, !c.passes);
    EXPECT_EQ(f.state().InstallFailed, !c.passes);
    if (c.link == Link::UsbRecorderAbsent) {
        // The last message stays on screen with its help line while the installer waits.
        EXPECT_EQ(f.ProgressLabel1->PaneText(), QString::fromUtf8(kUnableToFind));
        ASSERT_FALSE(f.HelpPanel->isHidden());
        EXPECT_EQ(f.HelpLabel->PaneText(),
                  QStringLiteral("\r\nIf you correct the problem installation will proceed"));
    }
}

// Messages that end a failed check stay 5 seconds, except for the absent recorder, whose last one
// stays until replaced. Success over FTP is shown for a fixed 1 second, but for the script's time
// over USB and in the demonstration. The FTP log-on sound comes before the folder test, so it is
// heard even when that test fails. The name of each case becomes part of the test's name and must
// be unique, with letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Links, CommsCheck,
    ::testing::Values(
        CheckCase{
            "demonstration", Link::Demo, {{kCommsOk, kMsgTime}}, {"Install Success.wav"}, true},
        CheckCase{"usbLibraryMissing",
                  Link::UsbLibraryMissing,
                  {{"Cannot find TFDLL.DLL.", 5}},
                  {},
                  false},
        CheckCase{"usbRecorderAbsent",
                  Link::UsbRecorderAbsent,
                  {{kFoundLibrary, kMsgTime},
                   {kChecking, kMsgTime},
                   {kDetecting, kMsgTime},
                   {"Waiting for Topfield device...", kMsgTime},
                   {kUnableToFind, -1}},
                  {},
                  false},
        CheckCase{"usbRecorderPresent",
                  Link::UsbRecorderPresent,
                  {{kFoundLibrary, kMsgTime},
                   {kChecking, kMsgTime},
                   {kDetecting, kMsgTime},
                   {"Topfield device found. Ready to copy file.", kMsgTime},
                   {kCommsOk, kMsgTime}},
                  {"Comms OK.wav", "Install Success.wav"},
                  true},
        CheckCase{
            "ftpLogOnRefused",
            Link::FtpWrongPassword,
            {{kChecking, kMsgTime},
             {kTryingFtp, 0.01},
             {"Unable to log onto server - check your firewall is allowing access by Installer, "
              "your server is on, and that you entered correct settings, then close Installer and "
              "try again",
              5}},
            {},
            false},
        CheckCase{"ftpWithoutProgramFiles",
                  Link::FtpNoProgramFiles,
                  {{kChecking, kMsgTime},
                   {kTryingFtp, 0.01},
                   {kLoggedOn, kMsgTime},
                   {"Unable to connect to Toppy - please check FTP settings and that Toppy is "
                    "switched On",
                    5}},
                  {"Log On.wav"},
                  false},
        CheckCase{"ftpReady",
                  Link::FtpReady,
                  {{kChecking, kMsgTime}, {kTryingFtp, 0.01}, {kLoggedOn, kMsgTime}, {kCommsOk, 1}},
                  {"Log On.wav", "Comms OK.wav", "Install Success.wav"},
                  true}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

} // namespace
