// Each kind of PC file the installer looks up, named as a Windows user names
// it ('\' separators, other letter case than on the disk), in short runs.
#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "tests/engine/QtPrinters.h"
#include "tests/engine/UserClicks.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/UsbRun.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using testsupport::InstallerRun;

namespace {

// One row of the table. The last three pointers may each be null: without argument the installer
// starts with no command line, and without logFragment or resultText that check is skipped. A row
// with both of these null would prove only that the run ends.
struct NameCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> files; // as the disk spells them
    const char *argument;                                     // the command line's, or nullptr
    const char *logFragment; // a log line holds it; nullptr: none asked for
    const char *resultText;  // shown at the end; nullptr: none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. The instantiation gives no name generator, so the tests are numbered, and a failing
// row shows its name only through this function.
void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.name;
}

class WindowsNames : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsNames, areFoundAsOnTheOriginalPlatform) {
    const NameCase &c = GetParam();
    InstallerRun run;
    // These paths are the disk's side and use '/'; the '\' forms appear only in the scripts and in
    // the argument.
    for (const auto &[path, text] : c.files)
        run.folder.writeFile(QString::fromUtf8(path), QByteArray(text));
    TMainForm &f =
        run.start(c.argument ? QStringList{QString::fromUtf8(c.argument)} : QStringList());
    ASSERT_TRUE(run.waitFinished());
    const QStringList log = run.log();
    // filter() looks for a case-sensitive substring, so the fragment also fixes which spelling the
    // log shows, not just that a file was found.
    if (c.logFragment) {
        EXPECT_FALSE(log.filter(QString::fromUtf8(c.logFragment)).isEmpty())
            << log.join(u'\n').toStdString();
    }
    if (c.resultText) {
        // The text alone would not show that the user sees it, so the pane must also not be
        // hidden.
        EXPECT_FALSE(f.Memo->isHidden()) << log.join(u'\n').toStdString();
        EXPECT_EQ(f.Memo->PaneText(), QString::fromUtf8(c.resultText));
    }
}

// Rows that test some other name use this one spelling of the main script, so only the name under
// test differs from the disk.
const char *const kDemo = "Installer.cfg";

// The spelling expected in the log depends on how a row names its file. A plain name keeps the
// script's letters: "b.tap" for SOURCE/sub/B.TAP. A mask gives the disk's: "*.*" yields "README"
// and "DEMO.*" yields "demo", both without a dot, so the dot in a mask must not be required of the
// name. The error text row fails on purpose, as none.tap is not among its files.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsNames,
    testing::Values(
        NameCase{
            "resultTextInASubfolder",
            {{kDemo, "UseDemoMode\nSuccessTxtFile: Texts\\Done.txt\n"}, {"Texts/Done.txt", "done"}},
            nullptr,
            nullptr,
            "done"},
        NameCase{
            "resultTextInOtherCase",
            {{kDemo, "UseDemoMode\nSuccessTxtFile: texts\\done.txt\n"}, {"Texts/DONE.TXT", "done"}},
            nullptr,
            nullptr,
            "done"},
        NameCase{"defaultResultTextInOtherCase",
                 {{kDemo, "UseDemoMode\n"}, {"INSTALL SUCCESS.TXT", "success"}},
                 nullptr,
                 nullptr,
                 "success"},
        NameCase{
            "errorTextInOtherCase",
            {{kDemo, "UseDemoMode\nErrorTxtFile: Texts\\Bad.txt\nCopyFile: none.tap to \\P\\\n"},
             {"texts/bad.TXT", "failed"}},
            nullptr,
            "Error: Unable to locate \"none.tap\"",
            "failed"},
        NameCase{"mainScriptInOtherCase",
                 {{"installer.CFG", "UseDemoMode\nShowMessage: lower case script\n"}},
                 nullptr,
                 "lower case script",
                 nullptr},
        NameCase{"scriptOnTheCommandLine",
                 {{"scripts/MINE.CFG", "UseDemoMode\nShowMessage: named script\n"}},
                 "Scripts\\Mine.cfg",
                 "named script",
                 nullptr},
        NameCase{"extraScriptInOtherCase",
                 {{kDemo, "UseDemoMode\nAllowExtraCfg\n"},
                  {"installer EXTRA.CFG", "ShowMessage: extra read\n"}},
                 nullptr,
                 "extra read",
                 nullptr},
        NameCase{"copySourceAndSoundInOtherCase",
                 {{kDemo, "UseDemoMode\nCopyFile: a.tap to \\ProgramFiles\\\n"},
                  {"source/A.Tap", "a"},
                  {"copy_delete ok.WAV", "no wave"}},
                 nullptr,
                 " with file \"Copy_Delete Ok.wav\"",
                 nullptr},
        NameCase{
            "copySourceWithBackslashes",
            {{kDemo, "UseDemoMode\nMsgTime: 0\nCopyFile: Source\\Sub\\b.tap to \\ProgramFiles\\\n"},
             {"SOURCE/sub/B.TAP", "b"}},
            nullptr,
            "Successfully copied \"b.tap\"",
            nullptr},
        NameCase{"starDotStarTakesANameWithoutADot",
                 {{kDemo, "UseDemoMode\nMsgTime: 0\nCopyFile: extras\\*.* to \\ProgramFiles\\\n"},
                  {"EXTRAS/README", "r"}},
                 nullptr,
                 "Successfully copied \"README\"",
                 nullptr},
        NameCase{"maskInOtherCase",
                 {{kDemo, "UseDemoMode\nMsgTime: 0\nCopyFile: DEMO.* to \\ProgramFiles\\\n"},
                  {"Source/demo", "d"}},
                 nullptr,
                 "Successfully copied \"demo\"",
                 nullptr},
        NameCase{"fileConditionInOtherCase",
                 {{kDemo, "UseDemoMode\nMsgTime: 0\nFileConditional: flag.TXT\nEndCondition:\n"},
                  {"destination/Flag.txt", "f"}},
                 nullptr,
                 "Found /",
                 nullptr}));

// Several case variants of one name: the first in sorted order is taken, and
// the log says so once.
TEST(WindowsNamesAmbiguous, theFirstSortedIsTakenAndTheLogSaysSoOnce) {
    InstallerRun run;
    // The script's "a.Tap" equals neither file's name, so no exact match settles the choice. Two
    // copies of the same source show whether the message is repeated.
    run.folder.writeFile(QStringLiteral("Installer.cfg"),
                         "UseDemoMode\nMsgTime: 0\nCopyFile: a.Tap to \\ProgramFiles\\\n"
                         "CopyFile: a.Tap to \\ProgramFiles\\Again\\\n");
    // Both names must exist side by side, which needs a file system that tells letter case apart.
    // They are written against the sorted order, so a choice by order of creation would name
    // "a.TAP" and fail.
    run.folder.writeFile(QStringLiteral("Source/a.TAP"), "lower");
    run.folder.writeFile(QStringLiteral("Source/A.TAP"), "upper");
    run.start();
    ASSERT_TRUE(run.waitFinished());
    const QStringList log = run.log();
    // Comparing the whole list checks the wording and the count together: a second message would
    // make it two entries long. "A.TAP" comes first because 'A' (65) sorts before 'a' (97).
    EXPECT_EQ(log.filter(QStringLiteral("Several names match")),
              QStringList{QStringLiteral("Several names match \"a.Tap\" without regard to case in "
                                         "directory \"") +
                          run.folder.filePath(QStringLiteral("Source")) +
                          QStringLiteral("\": \"A.TAP\", \"a.TAP\"; using \"A.TAP\"")});
    // Both copies are logged under the script's spelling, although the file used is "A.TAP".
    EXPECT_EQ(log.filter(QStringLiteral("Successfully copied \"a.Tap\"")).size(), 2);
    EXPECT_FALSE(run.form->state().InstallFailed);
}

// Each USB item's library, named in other case on the disk, is loaded and
// reaches the recorder.
TEST(WindowsNamesLibrary, eachUsbItemLoadsItsLibraryInOtherCase) {
    // The number goes into the settings as Mode, and the name is the library's spelling in the
    // run's folder.
    const std::pair<int, const char *> items[] = {{0, "xp.dll"}, {1, "VISTA.dll"}};
    for (const auto &[item, library] : items) {
        InstallerRun run;
        // Unlike the table's scripts this one has no UseDemoMode line, since the new folder has to
        // arrive in Recorder.
        run.folder.writeFile(QStringLiteral("Installer.cfg"),
                             "MsgTime: 0\nMkDir: \\ProgramFiles\\Made\\\n");
        run.folder.writeText(QStringLiteral("Pellwick.ini"),
                             QStringLiteral("[Comms Settings]\r\nMode=%1\r\n"
                                            "[Application Settings]\r\nNoConfigScreens=1\r\n")
                                 .arg(item));
        // The first name is the one in the binary directory, the second the one it gets here: for
        // item 0, XP.DLL becomes xp.dll. Without the library the later checks would mean nothing,
        // so a failed copy ends the test.
        ASSERT_TRUE(run.folder.copyFromBinDir(
            QString::fromLatin1(item == 0 ? "XP.DLL" : "Vista.DLL"), QString::fromLatin1(library)));
        run.start();
        ASSERT_TRUE(run.waitFinished());
        const QStringList log = run.log();
        EXPECT_TRUE(log.contains(QStringLiteral("Found TFDLL.DLL."))) << library << '\n'
                                                                      << Lines(log);
        // The log line shows only that the library was found. The folder on the disk shows that a
        // command went through it: \ProgramFiles\Made is Recorder/ProgramFiles/Made here.
        EXPECT_TRUE(
            QFileInfo(run.folder.filePath(QStringLiteral("Recorder/ProgramFiles/Made"))).isDir())
            << library;
        EXPECT_FALSE(run.form->state().InstallFailed) << library;
    }
}

// An installer's folder named with " to ", as "Install to Toppy": each copy
// takes its source and destination apart as they were resolved, so the file
// arrives under its name.
TEST(WindowsNamesCopy, installerFolderNamedWithTo_copiesAsResolved) {
    InstallerRun run;
    // " to " is also what separates source and destination in a CopyFile line. Cutting a resolved
    // line at the first " to " would end the source at "Install".
    const QString inside = QStringLiteral("Install to Toppy/");
    run.folder.writeFile(inside + QStringLiteral("Installer.cfg"),
                         "MsgTime: 0\nCopyFile: x.tap to \\ProgramFiles\\\n");
    run.folder.writeFile(inside + QStringLiteral("Source/x.tap"), "x");
    run.folder.writeFile(
        inside + QStringLiteral("Pellwick.ini"),
        "[Comms Settings]\r\nMode=0\r\n[Application Settings]\r\nNoConfigScreens=1\r\n");
    ASSERT_TRUE(
        run.folder.copyFromBinDir(QStringLiteral("XP.DLL"), inside + QStringLiteral("XP.DLL")));
    // This path lies in the subfolder, beside the script, the settings and the library, so the
    // resolved names contain " to ".
    run.start({}, run.folder.filePath(inside + QStringLiteral("Pellwix")));
    ASSERT_TRUE(run.waitFinished());
    const QStringList log = run.log();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Successfully copied \"x.tap\" to \"#:\\ProgramFiles\\x.tap\"")))
        << Lines(log);
    EXPECT_EQ(run.folder.readFile(inside + QStringLiteral("Recorder/ProgramFiles/x.tap")), "x");
}

// Extra scripts named in other case are offered by their summaries, and the
// one the user clicks is read behind the main script.
TEST(WindowsNamesExtraScripts, candidatesInOtherCase_theClickedOneIsRead) {
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"),
                         "UseDemoMode\nAllowExtraCfg\nMsgTime: 0\n");
    run.folder.writeFile(QStringLiteral("INSTALLER FULL.CFG"),
                         "##Summary: Full set\r\nShowMessage: from full\r\n");
    run.folder.writeFile(QStringLiteral("installer min.Cfg"),
                         "##Summary: Minimal set\r\nShowMessage: from min\r\n");
    QStringList offered;
    // Acts once: it returns false while the selection is hidden, and again as soon as offered has
    // been filled.
    run.user->setHook([&](TMainForm &f) {
        if (f.CfgSeln->isHidden() || !offered.isEmpty())
            return false;
        offered = f.FileSelect->items();
        // Buttons are addressed by their position in items(), so "Minimal set" as the second entry
        // is button 1. The choice has to be clicked before CfgButton confirms it.
        clickAsUser(f, f.FileSelect->button(int(offered.indexOf(QStringLiteral("Minimal set")))));
        clickAsUser(f, f.CfgButton);
        return true;
    });
    run.start();
    ASSERT_TRUE(run.waitFinished());
    // The order counts too: the summary from "INSTALLER FULL.CFG" stands before that from
    // "installer min.Cfg".
    EXPECT_EQ(offered, QStringList({QStringLiteral("Full set"), QStringLiteral("Minimal set")}));
    const QStringList log = run.log();
    EXPECT_TRUE(log.contains(QStringLiteral("from min"))) << Lines(log);
    EXPECT_FALSE(log.contains(QStringLiteral("from full")));
    EXPECT_FALSE(run.form->state().InstallFailed);
}

// Beside a case variant, the exact spelling is taken: for a copy source, and
// for the folder a new one is made in.
TEST(WindowsNamesAmbiguous, theExactSpellingWins_alsoWhereSomethingIsMade) {
    testsupport::UsbRun run("MsgTime: 0\n"
                            "CopyFile: a.tap to \\ProgramFiles\\\n"
                            "MkDir: C:\\Saved\\New\\\n");
    run.skipScreens();
    // The different contents tell later which file was copied. Sorted order would favour A.TAP, so
    // only a preference for the exact name gives "exact".
    run.folder.writeFile(QStringLiteral("Source/a.tap"), "exact");
    run.folder.writeFile(QStringLiteral("Source/A.TAP"), "variant");
    // The same trap for a folder: "SAVED" sorts before "Saved", so New must not land in the first
    // sorted one.
    run.folder.makeDir(QStringLiteral("C:/Saved"));
    run.folder.makeDir(QStringLiteral("C:/SAVED"));
    run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_FALSE(run.form->state().InstallFailed) << Lines(run.log());
    EXPECT_EQ(run.folder.readFile(QStringLiteral("Recorder/ProgramFiles/a.tap")), "exact");
    EXPECT_TRUE(QFileInfo(run.folder.filePath(QStringLiteral("C:/Saved/New"))).isDir());
    EXPECT_FALSE(run.folder.exists(QStringLiteral("C:/SAVED/New")));
    EXPECT_TRUE(run.log().filter(QStringLiteral("Several names match")).isEmpty());
}

// "SaveLog to:" in every form gives the same file: the folder is trimmed,
// its separators may be '\' or '/', and it is found in any letter case.
TEST(WindowsNamesLogFolder, everyFormOfTheFolder_getsTheLog) {
    // Each form follows "SaveLog to:" directly, so the leading blanks are part of the test. '@' is
    // replaced by the run folder's path, which makes the last two absolute, and the text from "##"
    // on must not become part of the folder name.
    const char *forms[] = {" Logs\\", " Logs/",   "Logs",  "  Logs  ## where it goes",
                           " logs\\", " @Logs\\", "@LOGS/"};
    for (const char *form : forms) {
        InstallerRun run;
        // The only folder made is "Logs", so "logs" and "LOGS" have no exact match to fall back
        // on.
        run.folder.makeDir(QStringLiteral("Logs"));
        const QString line = QStringLiteral("SaveLog to:") +
                             QString::fromLatin1(form).replace(u'@', run.folder.path());
        run.folder.writeText(QStringLiteral("Installer.cfg"),
                             QStringLiteral("UseDemoMode\nTitle: Logged\n") + line + u'\n');
        run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
        run.start();
        ASSERT_TRUE(run.waitFinished());
        // The end of the installation is not yet the end of the window. The log file is read only
        // after the close box has taken the form away.
        ASSERT_TRUE(testsupport::runUntil([&] { return !run.form->isVisible(); }));
        EXPECT_TRUE(run.folder.readFile(QStringLiteral("Logs/Logged_log.txt"))
                        .startsWith("Log file for installation of Logged\r\n"))
            << line.toStdString();
    }
}

// The second line of the log: the user's short date and long time, without a time zone.
TEST(WindowsNamesLogFolder, dateAndTimeLine_inTheUsersFormats) {
    // The patterns fit lines such as "05.03.24 @ 09:07:02" and "3/5/24 @ 9:07:02 AM". They are
    // anchored at both ends, so a time zone after the time fails the match.
    struct Case {
        QLocale locale;
        const char *pattern;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany),
         "^\\d\\d\\.\\d\\d\\.\\d\\d @ \\d\\d:\\d\\d:\\d\\d$"},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "^\\d{1,2}/\\d{1,2}/\\d\\d @ \\d{1,2}:\\d\\d:\\d\\d [AP]M$"},
    };
    // A default-constructed QLocale takes the current default, which the destructor puts back even
    // when an ASSERT leaves the test early. The default belongs to the whole process, so later
    // tests would otherwise run in the last case's locale.
    struct UserLocale {
        QLocale before;
        ~UserLocale() { QLocale::setDefault(before); }
    } restore;
    for (const Case &c : cases) {
        // Set before the run is made, because QLocale objects take the default at their
        // construction.
        QLocale::setDefault(c.locale);
        InstallerRun run;
        run.folder.writeFile(QStringLiteral("Installer.cfg"), "UseDemoMode\n");
        run.start();
        ASSERT_TRUE(run.waitFinished());
        ASSERT_TRUE(run.form->close());
        // value(1) gives an empty string when the log has fewer than two lines. That matches
        // neither pattern, so a short log fails the check without an index out of range.
        const QString line = run.logFile().value(1);
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.pattern)).match(line).hasMatch())
            << line.toStdString();
    }
}

} // namespace
