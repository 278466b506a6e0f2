#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/ProcessEnd.h"
#include "platform/core/ScaledTimer.h"
#include "tests/support/InstallerRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTextDocument>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {

const char *kQuestionWithFileTestAndElse = "UseDemoMode\n"
                                           "CopyFile: a.tap to \\ProgramFiles\n"
                                           "UserConditional: Install the extras?\n"
                                           "Help: The extras need 2 MB\n"
                                           "FileConditional: #:\\ProgramFiles\\Old.tap\n"
                                           "DeleteFile: \\ProgramFiles\\Old.tap\n"
                                           "EndCondition:\n"
                                           "CopyFile: b.tap to \\ProgramFiles\n"
                                           "Else:\n"
                                           "ShowMessage: Extras skipped\n"
                                           "EndCondition:\n"
                                           "ShowMessage: Done\n";

// Reduces a log to the statements that were executed, in execution order, so jumps show up as
// gaps. The result is empty when the run ended before its first statement, which the tests of
// rejected scripts rely on.
QStringList processed(const QStringList &log)
{
    QStringList lines;
    // The prefix is 23 characters long, its final space included, so mid(23) leaves just the
    // statement; the two have to change together.
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("About to process line: ")))
            lines << line.mid(23);
    return lines;
}

struct DemoRun : InstallerRun {
    // The files are written here, ahead of start(), so the script is there when the run looks for
    // it. A test that needs more sources adds them between construction and start.
    explicit DemoRun(const QByteArray &script)
    {
        folder.writeFile(QStringLiteral("Installer.cfg"), script);
        folder.writeFile(QStringLiteral("Source/a.tap"), "tap a");
        folder.writeFile(QStringLiteral("Source/b.tap"), "tap b");
    }
    // Starts the run, recording every position the progress bar takes.
    bool runToEnd()
    {
        TMainForm &f = start();
        // Connected between start() and waitFinished(), so a position set inside start() itself is
        // not recorded. QProgressBar emits valueChanged when the value differs from the last one,
        // hence a position set twice in a row appears once.
        QObject::connect(f.InstProgressBar, &QProgressBar::valueChanged,
                         [this](int v) { progress << v; });
        return waitFinished();
    }
    QList<int> progress;
};

} // namespace

TEST(DemoRun, questionWithFileTestAndElseAnsweredNo_runsTheNoBranch)
{
    DemoRun run(kQuestionWithFileTestAndElse);
    run.user->answerQuestions({false});
    ASSERT_TRUE(run.runToEnd());
    const EngineState &s = run.form->state();
    EXPECT_EQ(processed(run.log()),
              (QStringList{QStringLiteral("CopyFile: a.tap to \\ProgramFiles"),
                           QStringLiteral("UserConditional: Install the extras?"),
                           QStringLiteral("The extras need 2 MB"), QStringLiteral("GoTo: 11"),
                           QStringLiteral("ShowMessage: Extras skipped"),
                           QStringLiteral("ShowMessage: Done"), QString()}));
    EXPECT_EQ(run.progress, (QList<int>{8, 15, 23, 31, 85, 92, 100}));
    EXPECT_FALSE(s.InstallFailed);
    EXPECT_TRUE(run.log().contains(QStringLiteral("Install the extras?: No")));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Completed satisfactorily")));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Communicating with Toppy OK")));
    EXPECT_FALSE(run.form->CloseButton->isHidden());
    EXPECT_TRUE(run.form->InstProgressBarPanel->isHidden());
    EXPECT_FALSE(run.form->DemoLabel->isHidden());
}

TEST(DemoRun, questionWithFileTestAndElseAnsweredYes_asksToSimulateTheRecorderFile)
{
    DemoRun run(kQuestionWithFileTestAndElse);
    run.user->answerQuestions({true, true});
    ASSERT_TRUE(run.runToEnd());
    const QStringList log = run.log();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Do you want to simulate \"#:\\ProgramFiles\\Old.tap\" being present (Y/N)?: Yes")));
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully deleted \"#:\\ProgramFiles\\Old.tap\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("Successfully copied \"b.tap\" to \"#:\\ProgramFiles\"")));
    EXPECT_FALSE(log.contains(QStringLiteral("Extras skipped")));
    EXPECT_EQ(run.user->questionsAnswered(), 2);
}

TEST(DemoRun, simulatedCopy_reportsTenStepsAndSucceeds)
{
    DemoRun run("UseDemoMode\nCopyFile: a.tap to \\ProgramFiles\\Auto Start\\\n");
    QStringList help;
    TMainForm &f = run.start();
    // contentsChanged can fire several times for one text and also for texts that have nothing to
    // do with the copy. Keeping just texts that begin with "Copy " and differ from the last one
    // kept leaves one entry per step.
    QObject::connect(f.HelpLabel->document(), &QTextDocument::contentsChanged, [&] {
        const QString text = f.HelpLabel->PaneText().trimmed();
        if (text.startsWith(QStringLiteral("Copy ")) && (help.isEmpty() || help.last() != text))
            help << text;
    });
    ASSERT_TRUE(run.waitFinished());
    const QStringList log = run.log();
    EXPECT_TRUE(log.contains(QStringLiteral("Checking that directory \"#:\\ProgramFiles\\Auto Start\" exists")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Copying \"a.tap\" to \"#:\\ProgramFiles\\Auto Start\\a.tap\"")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Successfully copied \"a.tap\" to \"#:\\ProgramFiles\\Auto Start\\a.tap\"")));
    // The list starts with 0% and grows by ten up to 100%, so eleven texts are expected, in this
    // order and without a gap.
    QStringList steps{QStringLiteral("Copy 0% complete")};
    for (int percent = 10; percent <= 100; percent += 10)
        steps << QStringLiteral("Copy %1% complete").arg(percent);
    EXPECT_EQ(help, steps);
    EXPECT_TRUE(run.form->state().CopyFinished);
}

// A copy from the recorder to the PC has no source to read in a demonstration. It is reported as a
// file that can't be located, and unlike the simulated copies to the recorder it fails the run.
TEST(DemoRun, recorderSourceInDemonstration_isNotFound)
{
    DemoRun run("UseDemoMode\nCopyFile: #:\\ProgramFiles\\x.tap to C:\\Temp\\\n");
    ASSERT_TRUE(run.runToEnd());
    EXPECT_TRUE(run.log().contains(QStringLiteral("Error: Unable to locate \"x.tap\" in selected directory")));
    EXPECT_TRUE(run.form->state().InstallFailed);
    EXPECT_TRUE(run.log().contains(QStringLiteral("Sorry - not completed satisfactorily")));
}

TEST(DemoRun, wildcardCopy_copiesEachMatchAndWaitsWhileTheAbortQuestionIsUp)
{
    DemoRun run("UseDemoMode\nCopyFile: *.tap to \\ProgramFiles\\\n");
    run.folder.writeFile(QStringLiteral("Source/c.tap"), "tap c");
    run.folder.writeFile(QStringLiteral("Source/readme.txt"), "not a tap");
    bool asked = false, answered = false;
    int ticksWithQuestion = 0;
    // The hook moves through three phases: it asks to close as soon as a copy is under way, holds
    // the abort question open, then answers No. The two flags keep each step from happening twice.
    run.user->setHook([&](TMainForm &f) {
        if (!asked && !run.log().filter(QStringLiteral("Copying ")).isEmpty()) {
            asked = true;
            EXPECT_FALSE(f.close()); // a close request while the first match is copied
            return true;
        }
        if (asked && !answered) {
            // Wait for the first copy to end, then a while longer with the question up.
            if (run.log().filter(QStringLiteral("Successfully copied")).isEmpty() || ++ticksWithQuestion < 20)
                return true;
            answered = true;
            // The second copy was held back while the question was up.
            EXPECT_EQ(run.log().filter(QStringLiteral("Copy request: ")).size(), 1);
            EXPECT_EQ(run.log().filter(QStringLiteral("Successfully copied")).size(), 1);
            f.AYS_No->click();
            return true;
        }
        return false;
    });
    ASSERT_TRUE(run.runToEnd());
    EXPECT_TRUE(answered);
    // The matches are a.tap and b.tap from the constructor and c.tap from this test; readme.txt
    // does not fit the mask. Answering No lets the remaining two copies go ahead.
    EXPECT_EQ(run.log().filter(QStringLiteral("Successfully copied")).size(), 3);
    EXPECT_TRUE(run.log().filter(QStringLiteral("readme")).isEmpty());
    EXPECT_FALSE(run.form->state().InstallFailed);
}

TEST(DemoRun, wildcardMask_bracketsStandForThemselves)
{
    // Read as a set of characters, [v2]*.tap would match v.tap and miss [v2]x.tap. Read literally
    // it matches [v2]x.tap alone, so the one expected copy tells the two readings apart.
    DemoRun run("UseDemoMode\nMsgTime: 0\nCopyFile: [v2]*.tap to \\ProgramFiles\\\n");
    run.folder.writeFile(QStringLiteral("Source/[v2]x.tap"), "x");
    run.folder.writeFile(QStringLiteral("Source/v.tap"), "v");
    ASSERT_TRUE(run.runToEnd());
    const QStringList copies = run.log().filter(QStringLiteral("Successfully copied"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.first().contains(QStringLiteral("[v2]x.tap")));
}

TEST(DemoRun, wildcardWithoutMatch_failsOnce)
{
    DemoRun run("UseDemoMode\nCopyFile: *.xyz to \\ProgramFiles\\\n");
    ASSERT_TRUE(run.runToEnd());
    EXPECT_EQ(run.log().filter(QStringLiteral("Error: Unable to locate any files satisfying ")).size(), 1);
    EXPECT_TRUE(run.form->state().InstallFailed);
}

// The statement ends the run early, yet the outcome stays satisfactory: the message behind it is
// neither processed nor logged, and no failure is recorded.
TEST(DemoRun, showErrorMessage_stopsTheRunWithoutFailingIt)
{
    DemoRun run("UseDemoMode\nShowMessage: first\nShowErrorMessage: Stop here && why [1]\nShowMessage: never\n");
    ASSERT_TRUE(run.runToEnd());
    const QStringList lines = processed(run.log());
    EXPECT_EQ(lines.last(), QStringLiteral("ShowErrorMessage: Stop here && why [1]"));
    EXPECT_FALSE(run.log().contains(QStringLiteral("never")));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Completed satisfactorily")));
}

TEST(DemoRun, messageStatement_timesAndHelp)
{
    // Each case gives a statement's argument and the parts expected from it. "&&" parts the
    // message from the help text, and brackets hold the display time in seconds. An empty bracket
    // counts as 0, while letters, a sign, two points or too large a number fall back to the
    // default of 2 set below. Text behind the closing bracket is dropped.
    struct Case {
        const char *argument;
        const char *message;
        const char *help; // nullptr: no help line
        double seconds;
    } cases[] = {
        {"Insert the card && Click Yes when ready [10]", "Insert the card", "Click Yes when ready", 10},
        {"Note only [0]", "Note only", nullptr, 0},
        {"Empty []", "Empty", nullptr, 0},
        {"Letters [abc]", "Letters", nullptr, 2},
        {"Sign [-1]", "Sign", nullptr, 2},
        {"Points [1.2.3]", "Points", nullptr, 2},
        {"Huge [12345678901]", "Huge", nullptr, 2},
        {"Half [2.5] trailing", "Half", nullptr, 2.5},
        {"Text && help [1] more", "Text", "help", 1},
    };
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    for (const Case &c : cases) {
        // Reset for each case, so that neither the time nor the help panel left by the case before
        // can decide the result.
        f.state().MsgTime = 2;
        f.state().MessageDone = true;
        f.HelpPanel->hide();
        const int before = int(run.log().size());
        f.ShowMessageStatement(QString::fromUtf8(c.argument));
        // Only the lines added by this call are compared. Exactly one is expected, the message
        // itself, so the help text and the time must stay out of the log.
        EXPECT_EQ(run.log().mid(before), QStringList{QString::fromUtf8(c.message)}) << c.argument;
        EXPECT_EQ(f.HelpPanel->isHidden(), c.help == nullptr) << c.argument;
        if (c.help) {
            EXPECT_EQ(f.HelpLabel->PaneText(), QStringLiteral("\r\n") + QString::fromUtf8(c.help));
        }
        if (c.seconds > 0) {
            // The timer runs 50 ms longer than the stated time: 2.5 seconds gives 2550, and the
            // default of 2 gives 2050. For 0 seconds the interval is not checked.
            EXPECT_EQ(f.ShowMessageTimer->interval(), int(1000 * c.seconds + 50)) << c.argument;
        }
    }
}

// Reading goes on after a bad line, so Exit and Quit are both reported in one run. The valid line
// between them is still not processed, because the run fails before the link is opened.
TEST(DemoRun, faultyScript_reportsEachLineThenFailsWithoutALink)
{
    DemoRun run("UseDemoMode\nExit\nShowMessage: ok\nQuit\n");
    ASSERT_TRUE(run.runToEnd());
    const QStringList log = run.log();
    EXPECT_EQ(log.filter(QStringLiteral("Error in following configuration file line: ")).size(), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("Communicating with Toppy OK")));
    EXPECT_TRUE(processed(log).isEmpty());
    EXPECT_TRUE(run.form->state().InstallFailed);
}

TEST(DemoRun, compilerErrors_failTheRun)
{
    // Eleven questions, each opened inside the one before. Together with an EndCondition that
    // closes nothing and a question left open, they have to be rejected before any statement is
    // processed.
    QByteArray nested = "UseDemoMode\n";
    for (int i = 0; i < 11; ++i)
        nested += "UserConditional: level?\n";
    for (const QByteArray &script :
         {QByteArray("UseDemoMode\nEndCondition:\n"), QByteArray("UseDemoMode\nUserConditional: q\n"),
          nested}) {
        DemoRun run(script);
        ASSERT_TRUE(run.runToEnd());
        EXPECT_TRUE(run.form->state().InstallFailed);
        EXPECT_TRUE(processed(run.log()).isEmpty());
    }
}

TEST(DemoRun, noScript_saysSoAndFails)
{
    InstallerRun run;
    run.start({QStringLiteral("Missing.cfg")});
    ASSERT_TRUE(run.waitFinished());
    // The whole log is compared, so the missing script has to be the single thing reported. The
    // close button must still appear, or the user could not leave the form.
    EXPECT_EQ(run.log(), QStringList{QStringLiteral("Configuration file not found")});
    EXPECT_TRUE(run.form->state().InstallFailed);
    EXPECT_FALSE(run.form->CloseButton->isHidden());
}

TEST(DemoRun, firstArgument_namesTheMainScript)
{
    DemoRun run("UseDemoMode\nShowMessage: from Installer.cfg\n");
    run.folder.writeFile(QStringLiteral("Other.cfg"), "UseDemoMode\nShowMessage: from Other.cfg\n");
    run.start({QStringLiteral("Other.cfg")});
    ASSERT_TRUE(run.waitFinished());
    EXPECT_TRUE(run.log().contains(QStringLiteral("from Other.cfg")));
    EXPECT_FALSE(run.log().contains(QStringLiteral("from Installer.cfg")));

    // A missing file or a folder is passed over without a message.
    for (const QString &argument : {QStringLiteral("Missing.cfg"), QStringLiteral("Source")}) {
        DemoRun fallback("UseDemoMode\nShowMessage: from Installer.cfg\n");
        fallback.start({argument});
        ASSERT_TRUE(fallback.waitFinished());
        EXPECT_TRUE(fallback.log().contains(QStringLiteral("from Installer.cfg"))) << argument.toStdString();
        EXPECT_FALSE(fallback.form->state().InstallFailed) << argument.toStdString();
    }
}

TEST(DemoRun, runTimeMsgTime_setsTheTimeButNotTheSavedOne)
{
    DemoRun run("UseDemoMode\nMsgTime: 5\nShowMessage: five\nMsgTime: 1.5\nShowMessage: still five\n");
    ASSERT_TRUE(run.runToEnd());
    // The script is read to its end before it is processed, so the saved time finishes at 1.5,
    // from the later MsgTime line, while the time in force finishes at 5.
    EXPECT_EQ(run.form->state().MsgTime, 5.0);
    EXPECT_EQ(run.form->state().SavedMsgTime, 1.5); // the reading's last value
}

TEST(DemoRun, pcSideStatements_changeTheDiskInALinkState)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    f.state().CommsMode = 1; // the PC side is changed only outside demonstration
    // The form's own run had no script and counts as failed, so the flag is cleared to let the
    // checks below see what the statements do.
    f.state().InstallFailed = false;
    f.state().MsgTime = 0;
    run.folder.makeDir(QStringLiteral("Destination"));
    run.folder.writeFile(QStringLiteral("Destination/x.tap"), "x");

    f.DeleteFileStatement(QStringLiteral("x.tap"));
    EXPECT_FALSE(run.folder.exists(QStringLiteral("Destination/x.tap")));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Successfully deleted \"") +
                                   run.folder.filePath(QStringLiteral("Destination/x.tap")) +
                                   QLatin1Char('"')));
    f.DeleteFileStatement(QStringLiteral("x.tap")); // gone now: a note, not a failure
    EXPECT_FALSE(f.state().InstallFailed);

    f.MkDirStatement(QStringLiteral("newdir"));
    EXPECT_TRUE(QFileInfo(run.folder.filePath(QStringLiteral("Destination/newdir"))).isDir());
    f.MkDirStatement(QStringLiteral("newdir")); // already there: a note
    EXPECT_FALSE(f.state().InstallFailed);
    run.folder.writeFile(QStringLiteral("Destination/newdir/keep"), "k");
    f.RmDirStatement(QStringLiteral("newdir")); // not empty: fails
    EXPECT_TRUE(f.state().InstallFailed);
    EXPECT_TRUE(run.folder.exists(QStringLiteral("Destination/newdir")));
    QFile::remove(run.folder.filePath(QStringLiteral("Destination/newdir/keep")));
    // Cleared by hand after the expected failure, so that the last check speaks for the second
    // RmDir alone.
    f.state().InstallFailed = false;
    f.RmDirStatement(QStringLiteral("newdir"));
    EXPECT_FALSE(run.folder.exists(QStringLiteral("Destination/newdir")));
    EXPECT_FALSE(f.state().InstallFailed);
}

TEST(DemoRun, demonstrationStatements_touchNothing)
{
    // The first two statements name real items in the Destination folder, which must survive. The
    // third names a recorder directory: its making is reported, with the closing backslash
    // removed.
    DemoRun run("UseDemoMode\nDeleteFile: keep.tap\nRmDir: dir\nMkDir: \\ProgramFiles\\New\\\n");
    run.folder.makeDir(QStringLiteral("Destination/dir"));
    run.folder.writeFile(QStringLiteral("Destination/keep.tap"), "k");
    ASSERT_TRUE(run.runToEnd());
    EXPECT_TRUE(run.folder.exists(QStringLiteral("Destination/keep.tap")));
    EXPECT_TRUE(run.folder.exists(QStringLiteral("Destination/dir")));
    EXPECT_TRUE(run.log().contains(QStringLiteral("Succesfully made directory \"#:\\ProgramFiles\\New\"")));
    EXPECT_FALSE(run.form->state().InstallFailed);
}

TEST(DemoRunDeathTest, abortConfirmedDuringASimulatedCopy_endsWithCode1)
{
    // The confirmed abort ends the process, so the block runs in a child and the exit code is the
    // result. 1 is the expected end, 43 means the run hung, and 99 that the wait returned without
    // the process ending.
    EXPECT_EXIT(
        {
            DemoRun run("UseDemoMode\nCopyFile: a.tap to \\ProgramFiles\\\n");
            // The child ends without destructors: its folder goes as the process ends.
            platform::setProcessEndObserver(
                [folder = run.folder.path()](int) { QDir(folder).removeRecursively(); });
            run.user->setHook([](TMainForm &f) {
                // Works over several calls: the first one at 30% or more asks to close, and a
                // later one finds the question showing and clicks Yes. Waiting for 30% makes sure
                // that the copy is under way.
                if (f.state().DemoCopyPercent >= 30 && f.AYS->isHidden())
                    f.close(); // refused during the run: the abort question shows
                else if (!f.AYS->isHidden())
                    f.AYS_Yes->click();
                return false;
            });
            QTimer::singleShot(20000, [] { std::_Exit(43); }); // a hang fails instead of stalling
            run.start();
            testsupport::runUntil([] { return false; }, 30000);
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(1), "");
}
