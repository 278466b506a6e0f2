/*
 * Checks how the main form shows, times and logs progress messages, and how F1 switches slow mode.
 * The Messages fixture first lets an installer run finish, then calls the form directly, so its
 * tests start with the log lines and engine state that run left behind. A timed message starts
 * ShowMessageTimer and clears MessageDone; the next timed message waits until that display time
 * has ended, while a time of zero only logs and a negative one starts no timer. LongDisplayTime
 * and SlowModeKey instead act from a hook inside a scripted run, since they need the program to be
 * in the middle of its work.
 */
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/ScaledTimer.h"
#include "platform/core/TimeSource.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/TimerTickFault.h"
#include "tests/support/UrlRecorder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using testsupport::InstallerRun;

class Messages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The run has to be over before a test shows messages of its own, or the script's messages
        // would mix with them. A fatal failure here keeps googletest from running the test body.
        form = &run.start();
        ASSERT_TRUE(run.waitFinished());
    }
    QString shown() const { return form->ProgressLabel1->PaneText(); }
    InstallerRun run;
    // Borrowed from run.start() and null until SetUp has called it.
    TMainForm *form = nullptr;
};

TEST_F(Messages, displayedMessage_returnsAtOnceAndHoldsTheLineForItsTime)
{
    form->ShowProgressMessage(QStringLiteral("first"), 2.0);
    EXPECT_EQ(shown(), QStringLiteral("first"));
    EXPECT_FALSE(form->state().MessageDone);
    EXPECT_TRUE(form->ShowMessageTimer->isActive());
    // The interval is the display time plus 50 ms: 2.0 s gives 2000 + 50.
    EXPECT_EQ(form->ShowMessageTimer->interval(), 2050);

    // This call returns only after the first message's time has ended, and then starts a display
    // time of its own.
    form->ShowProgressMessage(QStringLiteral("second"), 1.5);
    // The second waited for the first's display time to end.
    EXPECT_EQ(shown(), QStringLiteral("second"));
    EXPECT_EQ(form->ShowMessageTimer->interval(), 1550);
    EXPECT_EQ(form->state().PreviousMessage, QStringLiteral("first"));
    // Only the last two entries are compared, because the finished run has already filled the log
    // with its own.
    EXPECT_EQ(run.log().mid(run.log().size() - 2),
              (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// A display time whose timer tick the event loop does not deliver (dropped,
// held back because a wait runs inside the delivery of that very tick, or
// dropped with nothing left to wake the loop) still ends, once that tick is
// overdue: the next message is shown.
TEST_F(Messages, displayTimeWhoseTickIsNotDelivered_endsOnceTheTickIsOverdue)
{
    using testsupport::TimerTickFault;
    run.user->stop(); // the run is over: only the message timer's own wake-ups remain
    for (const TimerTickFault::Mode mode : {TimerTickFault::Mode::Lost,
                                            TimerTickFault::Mode::HeldBack,
                                            TimerTickFault::Mode::Silent}) {
        const bool heldBack = mode == TimerTickFault::Mode::HeldBack;
        SCOPED_TRACE(heldBack ? "held back" : mode == TimerTickFault::Mode::Lost ? "lost" : "silent");
        form->ShowProgressMessage(QStringLiteral("first"), 0.5);
        // Created after "first" has started the timer, so that it is this message's tick that goes
        // wrong. The callback shows a further message from within the tick, and the expectations
        // below count on it in the held-back mode only.
        TimerTickFault fault(*form->ShowMessageTimer, mode, [this] {
            form->ShowProgressMessage(QStringLiteral("inside the tick"), 0.5);
        });
        form->ShowProgressMessage(QStringLiteral("second"), 0.5);
        EXPECT_FALSE(fault.limitReached());
        EXPECT_EQ(shown(), QStringLiteral("second"));
        // When the tick is held back, the message shown inside it comes between the other two, so
        // it is the one that "second" replaces.
        EXPECT_EQ(form->state().PreviousMessage,
                  heldBack ? QStringLiteral("inside the tick") : QStringLiteral("first"));
        // Each is logged when it is asked for; the one inside the tick is
        // shown first, and "second" only after its display time.
        QStringList expected{QStringLiteral("first"), QStringLiteral("second")};
        if (heldBack)
            expected << QStringLiteral("inside the tick");
        EXPECT_EQ(run.log().mid(run.log().size() - expected.size()), expected);
    }
}

// Both times fall exactly on a half once the 50 ms are added. Rounding halves up would give 51 and
// 52, so it is the first value that tells the two rules apart.
TEST_F(Messages, timerInterval_roundsHalfToEven)
{
    form->ShowProgressMessage(QStringLiteral("a"), 0.0005); // 50.5 ms
    EXPECT_EQ(form->ShowMessageTimer->interval(), 50);
    form->ShowProgressMessage(QStringLiteral("b"), 0.0015); // 51.5 ms
    EXPECT_EQ(form->ShowMessageTimer->interval(), 52);
}

TEST_F(Messages, displayTimeBeyondTheTimer_getsItsLongestInterval) {
    // With the 50 ms added this is 3000000050 ms, above the int limit of 2147483647. The interval
    // is capped there instead of wrapping round to a short or negative one.
    form->ShowProgressMessage(QStringLiteral("for ever"),
                              3000000); // 3e9 ms: more than a timer holds
    EXPECT_EQ(form->ShowMessageTimer->interval(), std::numeric_limits<int>::max());
    EXPECT_TRUE(form->ShowMessageTimer->isActive());
    // Gives the event loop time to deliver a tick, so an interval that had come out too short
    // would show up as a finished message.
    QTest::qWait(50); // some 2.5 s of the run's clock
    EXPECT_FALSE(form->state().MessageDone);
    EXPECT_EQ(shown(), QStringLiteral("for ever"));
    // At the edge, each after a log-only message that ends the display time before it.
    const struct {
        // The first time is the smallest whole millisecond to reach the limit: 2147483597 + 50 =
        // 2147483647. One millisecond less has to come out one below it, which shows that the cap
        // does not set in early.
        double seconds;
        int interval;
    } edges[] = {{2147483.597, std::numeric_limits<int>::max()},
                 {2147483.596, std::numeric_limits<int>::max() - 1}};
    for (const auto &edge : edges) {
        form->ShowProgressMessage(QStringLiteral("log only"), 0);
        form->ShowProgressMessage(QStringLiteral("edge"), edge.seconds);
        EXPECT_EQ(form->ShowMessageTimer->interval(), edge.interval) << edge.seconds;
    }
}

// The same through a whole run at the program's own speed, where the timer
// runs for its longest interval in real time: the run stays at the message.
TEST(LongDisplayTime, showMessageBeyondTheTimer_holdsTheRunAtTheProgramsOwnSpeed)
{
    InstallerRun run(1.0);
    run.folder.writeFile(QStringLiteral("Installer.cfg"),
                         "UseDemoMode\nMsgTime:\n" // ordinary messages to the log only
                         "ShowMessage: Stay here [3000000]\n"
                         "ShowMessage: Next [1]\n");
    QElapsedTimer sinceAsked;
    // The values start out as the opposite of what is expected, so a look that was never taken
    // cannot pass for a good one.
    struct {
        bool taken = false;
        QString shown;
        bool messageDone = true;
        bool finished = true;
        qint64 overdueInMs = 0;
    } look;
    // The hook is called again and again during the run. It waits for the message to be asked for,
    // lets some time pass, looks once, and after that does nothing.
    run.user->setHook([&](TMainForm &f) {
        if (look.taken)
            return false;
        if (!sinceAsked.isValid()) {
            // The log entry is the sign that the message was asked for; the stopwatch starts there
            // and not with the run, whose start takes an unknown time.
            if (!run.log().contains(QStringLiteral("Stay here")))
                return false;
            sinceAsked.start();
        }
        // 300 ms of real time are enough for a timer with a wrongly short interval to have fired
        // before the look.
        if (sinceAsked.elapsed() < 300)
            return false;
        // Everything is read before the speed change and F1, as both alter what is being looked
        // at. The last value is the time left until the timer counts as overdue.
        look = {true, f.ProgressLabel1->PaneText(), f.state().MessageDone,
                f.installSequenceDone(),
                f.ShowMessageTimer->overdueAtMs() - platform::TimeSource::nowMs()};
        // The user has seen enough: F1 ends the wait, the rest at the tests' pace.
        platform::TimeSource::setSpeed(50.0);
        QTest::keyClick(&f, Qt::Key_F1);
        return true;
    });
    run.start();
    ASSERT_TRUE(run.waitFinished());
    ASSERT_TRUE(look.taken);
    EXPECT_EQ(look.shown, QStringLiteral("Stay here"));
    EXPECT_FALSE(look.messageDone);
    EXPECT_FALSE(look.finished);
    // At normal speed only about 300 ms have gone by since the message came, so nearly the whole
    // interval must be left. The 1000 ms allow for a slow machine.
    EXPECT_GT(look.overdueInMs, qint64(std::numeric_limits<int>::max()) - 1000);
    // Shows that the run went on to the next entry after F1 and did not merely end.
    EXPECT_TRUE(run.log().contains(QStringLiteral("Next")));
}

TEST_F(Messages, logOnlyMessage_isNeverShownAndEndsTheDisplayTime)
{
    form->ShowProgressMessage(QStringLiteral("on screen"), 5.0);
    form->ShowProgressMessage(QStringLiteral("log only"), 0);
    EXPECT_EQ(shown(), QStringLiteral("on screen"));
    // The 5 s are not over, yet the zero-time message has ended them, although the pane still
    // shows the old text.
    EXPECT_TRUE(form->state().MessageDone);
    EXPECT_EQ(run.log().last(), QStringLiteral("log only"));
    EXPECT_EQ(form->state().LastMessage, QStringLiteral("log only"));
    form->ShowProgressMessage(QStringLiteral("next"), 5.0); // no wait: would take 5 s otherwise
    EXPECT_EQ(shown(), QStringLiteral("next"));
}

TEST_F(Messages, negativeTime_staysUntilReplacedAndIsNotWaitedFor)
{
    form->ShowProgressMessage(QStringLiteral("Unable to find Toppy"), -1);
    // No timer runs that could end this display time later, so MessageDone has to be true at once
    // for the next message not to be held up.
    EXPECT_TRUE(form->state().MessageDone);
    EXPECT_FALSE(form->ShowMessageTimer->isActive());
    form->ShowProgressMessage(QStringLiteral("replaced"), 2);
    EXPECT_EQ(shown(), QStringLiteral("replaced"));
}

TEST_F(Messages, helpLine_isSecondLineAndHiddenByTheNextMessage)
{
    form->ShowProgressMessage(QStringLiteral("question"), -1);
    form->ShowHelp(QStringLiteral("see http://example.org/help now"));
    EXPECT_FALSE(form->HelpPanel->isHidden());
    // The leading line break leaves the first line of the help pane empty, which puts the help
    // text on the second.
    EXPECT_EQ(form->HelpLabel->PaneText(), QStringLiteral("\r\nsee http://example.org/help now"));
    EXPECT_NE(run.log().last(), QStringLiteral("see http://example.org/help now")); // not logged
    form->ShowProgressMessage(QStringLiteral("next"), -1);
    EXPECT_TRUE(form->HelpPanel->isHidden());
}

TEST_F(Messages, f1_togglesSlowModeBeforeTheNextEntry)
{
    EngineState &s = form->state();
    // SavedMsgTime is the value MsgTime returns to when slow mode ends, and LastShowMessage the
    // text that is then shown again.
    s.SavedMsgTime = 3.0;
    s.MsgTime = 3.0;
    s.LastShowMessage = QStringLiteral("Welcome");
    form->ShowProgressMessage(QStringLiteral("Copying"), 10.0);
    form->setFocus();
    QTest::keyClick(form, Qt::Key_F1);
    // The key only records the request; the switch itself happens in CheckSlowMode, so nothing
    // below would hold without this.
    ASSERT_TRUE(s.SlowModeRequested);
    const int logBefore = int(run.log().size());

    form->CheckSlowMode(); // does not wait for the 10 s message
    EXPECT_TRUE(s.SlowMode);
    EXPECT_FALSE(s.SlowModeRequested);
    EXPECT_EQ(s.MsgTime, 2.0);
    // The message on screen is shown again for the slow-mode time, 2.0 s in place of its 10 s, and
    // that adds exactly one more log line.
    EXPECT_EQ(run.log().mid(logBefore), QStringList{QStringLiteral("Copying")});
    EXPECT_EQ(form->ShowMessageTimer->interval(), 2050);

    // The same request switches back: slow mode goes off, MsgTime is 3.0 again and "Welcome"
    // replaces "Copying".
    s.SlowModeRequested = true;
    form->CheckSlowMode();
    EXPECT_FALSE(s.SlowMode);
    EXPECT_EQ(s.MsgTime, 3.0);
    EXPECT_EQ(shown(), QStringLiteral("Welcome"));
}

TEST_F(Messages, log_keepsTheFirst1499LinesAndTheLatest)
{
    form->state().LogCount = 1;
    for (int i = 1; i <= 1502; ++i)
        form->AddLog(QStringLiteral("line %1").arg(i));
    const EngineState &s = form->state();
    EXPECT_EQ(s.LogCount, 1500);
    EXPECT_EQ(s.LogLines[1499], QStringLiteral("line 1499"));
    EXPECT_EQ(s.LogLines[1500], QStringLiteral("line 1502"));

    form->WriteLogFile(run.folder.path());
    const QStringList lines = run.logFile();
    // Three header lines come first, then the 1500 slots.
    ASSERT_EQ(lines.size(), 3 + 1500);
    EXPECT_EQ(lines.last(), QStringLiteral("line 1502"));
}

TEST_F(Messages, logFile_hasItsHeaderAndCrLfLineEnds)
{
    // Going back to the first slot drops the finished run's lines from the file, so "entry"
    // directly follows the header's blank line.
    form->state().LogCount = 1;
    form->AddLog(QStringLiteral("entry"));
    form->WriteLogFile(run.folder.path());
    const QByteArray bytes = run.folder.readFile(QStringLiteral("Unknown TAP_log.txt"));
    EXPECT_TRUE(bytes.startsWith("Log file for installation of Unknown TAP\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n\r\nentry\r\n"));
    const QStringList lines = run.logFile();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(" @ ")));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
}

TEST_F(Messages, logFolder_withOrWithoutSeparatorOrEmpty_givesTheSameFile)
{
    const QString logName = QStringLiteral("Unknown TAP_log.txt");
    run.folder.makeDir(QStringLiteral("logs"));
    for (const QString &folder : {run.folder.filePath(QStringLiteral("logs")),
                                  run.folder.filePath(QStringLiteral("logs/")),
                                  QStringLiteral("  ") + run.folder.filePath(QStringLiteral("logs")) +
                                      QStringLiteral(" ")}) {
        // Without the removal, the file written for the previous spelling of the folder would
        // satisfy the check for this one.
        QFile::remove(run.folder.filePath(QStringLiteral("logs/")) + logName);
        form->WriteLogFile(folder);
        EXPECT_TRUE(run.folder.exists(QStringLiteral("logs/") + logName)) << folder.toStdString();
    }
    form->WriteLogFile(QString()); // the current folder, which is the installer's
    EXPECT_TRUE(run.folder.exists(logName));
}

TEST_F(Messages, logFile_thatCannotBeWritten_isLostWithoutFault)
{
    form->AddLog(QStringLiteral("entry"));
    form->WriteLogFile(run.folder.filePath(QStringLiteral("missing/folder/")));
    // The title is part of the file name, so its slash turns the name into a path through a folder
    // "a" that does not exist. The write must fail quietly and must not create that folder.
    form->Title->setText(QStringLiteral("a/b"));
    form->WriteLogFile(run.folder.path());
    EXPECT_FALSE(run.folder.exists(QStringLiteral("missing")));
    EXPECT_FALSE(run.folder.exists(QStringLiteral("a")));
}

TEST_F(Messages, hugeOrOddText_isShownAndMarkedWithoutFault)
{
    // 2000 links of 9 characters each and then one unbroken word of 100000: 118000 characters,
    // with many links to mark and a long stretch without any.
    const QString huge = QStringLiteral("http://x ").repeated(2000) + QString(100000, QLatin1Char('z'));
    form->ShowProgressMessage(huge, -1);
    EXPECT_EQ(shown(), huge);
    // Here "http" is the very end of the text, with nothing behind it for the link search to read.
    form->ShowProgressMessage(QStringLiteral("\t\r\nhttp"), -1);
    form->ShowHelp(QString());
    EXPECT_EQ(form->HelpLabel->PaneText(), QStringLiteral("\r\n"));
}

namespace {
// F1 where the focus then is: on the focused control, or the window when none is.
void pressF1(TMainForm &form) {
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &form, Qt::Key_F1);
}
} // namespace

// F1 is the window's key wherever the focus lies inside it.
TEST(SlowModeKey, f1_isTakenWhereverTheFocusIs) {
    struct Case {
        const char *name;
        // Does what puts the focus somewhere, once the window shows what it needs; true when done.
        std::function<bool(TMainForm &, testsupport::ScriptedUser &)> focus;
    };
    const Case cases[] = {
        {"after a question answered with a click on Yes",
         [](TMainForm &f, testsupport::ScriptedUser &user) {
             // Both conditions are needed: the answer has been given, and the question has left
             // the window, so the focus is no longer on its button.
             return user.questionsAnswered() == 1 && f.YesButton->isHidden();
         }},
        {"after a click on the progress line",
         [](TMainForm &f, testsupport::ScriptedUser &) {
             // Waits for the message behind the question, as the line may show other messages
             // before it.
             if (f.ProgressLabel1->isHidden() ||
                 f.ProgressLabel1->FirstLine() != QStringLiteral("after"))
                 return false;
             EXPECT_TRUE(testsupport::clickOnTop(f.ProgressLabel1));
             EXPECT_EQ(QApplication::focusWidget(), &f); // a pane takes no focus
             return true;
         }},
        {"while typing in an FTP field",
         [](TMainForm &f, testsupport::ScriptedUser &) {
             if (f.FtpSettings->isHidden())
                 return false;
             testsupport::typeIntoField(f.IPA1, QStringLiteral("10"));
             EXPECT_TRUE(f.IPA1->hasFocus());
             return true;
         }},
    };
    for (const Case &c : cases) {
        InstallerRun run;
        // "last" follows "after" so that a request made while "after" is on screen still finds a
        // program entry that takes it.
        run.folder.writeFile(QStringLiteral("Installer.cfg"), "UseDemoMode\n"
                                                              "MsgTime: 0.5\n"
                                                              "UserConditional: Go on?\n"
                                                              "ShowMessage: after\n"
                                                              "EndCondition:\n"
                                                              "ShowMessage: last\n");
        // The single yes lets the block under the question run; "after" stands inside it.
        run.user->answerQuestions({true});
        bool pressed = false;
        bool requested = false;
        run.user->setHook([&](TMainForm &f) {
            if (!f.CommsSeln->isHidden())
                testsupport::clickOnTop(f.CommsSeln->button(2)); // on to the FTP screen
            // F1 is pressed once only, since a second request taken later would switch slow mode
            // off again and the final check would fail.
            if (pressed || !c.focus(f, *run.user))
                return false;
            pressed = true;
            pressF1(f);
            // Read straight after the key press, because the next program entry clears the request
            // when it takes it.
            requested = f.state().SlowModeRequested;
            return false;
        });
        TMainForm &f = run.start();
        ASSERT_TRUE(run.waitFinished()) << c.name;
        EXPECT_TRUE(pressed) << c.name;
        EXPECT_TRUE(requested) << c.name;
        EXPECT_TRUE(f.state().SlowMode) << c.name; // taken by the next program entry
    }
}

// A marked link that holds characters needing encoding opens on a click, encoded.
TEST_F(Messages, markedLinkNeedingEncoding_opensOnAClick) {
    // Has to exist before the click, as it is what receives the opened address.
    testsupport::UrlRecorder recorder({QStringLiteral("http"), QStringLiteral("https")});
    const QString text = QStringLiteral("See http://example.org/a|b{x}^\"q\" now");
    form->ShowProgressMessage(text, -1);
    TRichEditWithLinks *pane = form->ProgressLabel1;
    QTextCursor at(pane->document());
    // The index is counted in the message text, and DocumentPosition turns it into the matching
    // position in the pane's document.
    at.setPosition(pane->DocumentPosition(int(text.indexOf(QStringLiteral("a|b")))));
    // The cursor's rectangle stands on the boundary before the "a"; two pixels to the right the
    // click falls on the letter itself, inside the link.
    EXPECT_TRUE(
        testsupport::clickOnTop(pane->viewport(), pane->cursorRect(at).center() + QPoint(2, 0)));
    // Fatal, because first() below must not be called on an empty list.
    ASSERT_EQ(recorder.opened.size(), 1);
    // The link runs up to the space before "now", quotes included. The characters an address may
    // not hold are percent-encoded, such as the bar as %7C and each quote as %22.
    EXPECT_EQ(recorder.opened.first().toEncoded(),
              QByteArray("http://example.org/a%7Cb%7Bx%7D%5E%22q%22"));
}
