// Whole runs that meet faults: a link operation, a statement or a step of the
// start that raises, and a recorder plugged in while the communication check fails.
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/ErrorReport.h"
#include "platform/core/ScaledTimer.h"
#include "platform/core/Waits.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/TimerTickFault.h"
#include "tests/support/UsbRun.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using testsupport::InstallerRun;
using testsupport::runUntil;
using testsupport::UsbRun;

namespace {

std::string joined(const QStringList &lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Broken wave files: each sound the run plays leaves its error line in the log.
void writeResultFiles(const InstallerRun &run) {
    run.folder.writeFile(QStringLiteral("Install Error.txt"), "error text");
    run.folder.writeFile(QStringLiteral("Install Success.txt"), "success text");
    for (const char *sound : {"Install Error.wav", "Install Success.wav"})
        run.folder.writeFile(QString::fromLatin1(sound), "no wave");
}

QStringList soundsPlayed(const QStringList &log, const char *sound) {
    return log.filter(QStringLiteral("Sound generation error message: "))
        .filter(QStringLiteral("with file \"%1\"").arg(QString::fromLatin1(sound)));
}

// A run that raised ends as a failed run: the error box, the error's text in
// the log followed by the failure message and sound, the error result text,
// the Close button, and the log file once the window is closed.
void expectFailedEnd(InstallerRun &run) {
    ASSERT_TRUE(run.waitFinished(60000));
    TMainForm &f = *run.form;
    const QStringList reports = platform::ErrorReport::recorded();
    ASSERT_EQ(reports.size(), 1) << joined(reports) << "\n" << joined(run.log());

    const QString error = reports.first();
    const QStringList log = run.log();
    const qsizetype at = log.indexOf(error);
    ASSERT_GE(at, 0) << error.toStdString() << "\n" << joined(log);
    ASSERT_GE(log.size(), at + 3) << joined(log);
    EXPECT_EQ(log.at(at + 1), QStringLiteral("Sorry - not completed satisfactorily"));
    EXPECT_EQ(soundsPlayed(log.mid(at + 2), "Install Error.wav").size(), 1) << joined(log);
    EXPECT_TRUE(soundsPlayed(log, "Install Success.wav").isEmpty());
    EXPECT_TRUE(f.state().InstallFailed);
    EXPECT_FALSE(f.state().AwaitingDevice);
    EXPECT_FALSE(f.CloseButton->isHidden());
    EXPECT_FALSE(f.memoPanel->isHidden());
    EXPECT_EQ(f.Memo->PaneText(), QStringLiteral("error text"));
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(run.logFile().contains(error)) << joined(run.logFile());
}

const char *kAfterFault = "MkDir: \\ProgramFiles\\After\\\n";

} // namespace

// An entry whose time does not exist raises the conversion error of the search,
// whether the communication check or a statement meets it.
TEST(RunFaults, usbEntryWithAnInvalidDate_endsTheRunAsFailed) {
    struct Case {
        const char *where;
        const char *entry;
    } cases[] = {{"the communication check", "\\ProgramFiles"},
                 {"a statement", "\\ProgramFiles\\Bad.tap"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        platform::ErrorReport::clearRecorded();
        UsbRun run(QByteArray("MsgTime: 0\nDeleteFile: \\ProgramFiles\\Bad.tap\n") + kAfterFault);
        run.skipScreens();
        writeResultFiles(run);
        run.folder.writeFile(QStringLiteral("Recorder/ProgramFiles/Bad.tap"), "bad");
        run.recorder.setEntryStamp(c.entry, 60000, 25, 0, 0);
        run.start();
        expectFailedEnd(run);
        EXPECT_EQ(platform::ErrorReport::recorded().value(0),
                  QStringLiteral("Invalid argument to time encode"));
        EXPECT_TRUE(QFileInfo::exists(run.disk(QStringLiteral("ProgramFiles/Bad.tap"))));
        EXPECT_FALSE(QFileInfo::exists(run.disk(QStringLiteral("ProgramFiles/After"))));
    }
}

// A server that cannot say which folder is current after a change raises the
// FTP client's error, in the check or in a copy; the statements after it do not run.
TEST(RunFaults, ftpCurrentFolderUnreadable_endsTheRunAsFailed) {
    struct Case {
        const char *where;
        QByteArray brokenFolder; // PWD fails after a change to this folder
    } cases[] = {{"the communication check", "/"}, {"a copy", "/ProgramFiles"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        platform::ErrorReport::clearRecorded();
        testsupport::ScriptedFtpServer::Behaviour behaviour;
        behaviour.fourDigitPort = true;
        behaviour.listing = "drwxr-xr-x 2 user group 0 Jan  1 00:00 ProgramFiles\r\n";
        behaviour.reply = [broken = c.brokenFolder, cwd = QByteArray()](
                              const QByteArray &verb,
                              const QByteArray &argument) mutable -> std::optional<QByteArray> {
            if (verb == "CWD")
                cwd = argument;
            if (verb == "PWD" && cwd == broken)
                return QByteArray("550 Cannot read the current folder.\r\n");
            return std::nullopt;
        };
        testsupport::ScriptedFtpServer server(behaviour);

        InstallerRun run;
        run.folder.writeFile(QStringLiteral("Installer.cfg"),
                             QByteArray("MsgTime: 0\nCopyFile: a.tap to \\ProgramFiles\\\n") +
                                 kAfterFault);
        run.folder.writeFile(QStringLiteral("Source/a.tap"), "a");
        run.folder.writeText(
            QStringLiteral("Pellwick.ini"),
            QStringLiteral("[Comms Settings]\r\nMode=2\r\n[FTP Settings]\r\nIP Field 1=127\r\n"
                           "IP Field 2=0\r\nIP Field 3=0\r\nIP Field 4=1\r\nIDType=0\r\n"
                           "Port=%1\r\nUsername=user\r\nPassword=secret\r\n"
                           "[Application Settings]\r\nNoConfigScreens=1\r\n")
                .arg(server.port()));
        writeResultFiles(run);
        TMainForm &f = run.start();
        expectFailedEnd(run);
        EXPECT_TRUE(platform::ErrorReport::recorded().value(0).contains(
            QStringLiteral("Cannot read the current folder")));
        // No copy is left running: the Close button does not wait for one.
        EXPECT_TRUE(f.state().CopyFinished);
        EXPECT_TRUE(server.commands().filter(QStringLiteral("MKD")).isEmpty())
            << joined(server.commands());
        EXPECT_TRUE(server.commands().filter(QStringLiteral("STOR")).isEmpty());
    }
}

namespace {

// Runs an action the moment a widget is shown, when the condition holds then.
class OnShow : public QObject {
public:
    OnShow(QWidget *widget, std::function<bool()> condition, std::function<void()> action)
        : m_condition(std::move(condition)), m_action(std::move(action)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && m_action && m_condition()) {
            m_action();
            m_action = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_condition;
    std::function<void()> m_action;
};

const QString kUnableToFind =
    QStringLiteral("Unable to find Toppy - check Toppy is on, USB cable connected, "
                   "and ZEPHRAN has been closed");

} // namespace

// The recorder plugged in at any moment of the communication check: while each
// of its messages waits, once it has failed, while its help line and the Close
// button appear, and after the end. The run goes on to its end, once.
TEST(RunFaults, recorderPluggedInDuringTheCheck_theRunProceedsToItsEnd) {
    enum class When { LastLogLine, HelpShown, CloseShown, AfterTheEnd };
    struct Case {
        const char *moment;
        When when;
        QString lastLogLine;
    } cases[] = {
        {"while \"Found TFDLL.DLL.\" is shown", When::LastLogLine,
         QStringLiteral("Checking communication with the Toppy")},
        {"before detection starts", When::LastLogLine,
         QStringLiteral("Trying to detect Topfield device...")},
        {"while detection waits", When::LastLogLine,
         QStringLiteral("Waiting for Topfield device...")},
        {"once the check has failed", When::LastLogLine, kUnableToFind},
        {"as the help line appears", When::HelpShown, {}},
        {"as the Close button appears", When::CloseShown, {}},
        {"after the end", When::AfterTheEnd, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moment);
        UsbRun run("CopyFile: a.tap to \\ProgramFiles\\\n");
        run.skipScreens();
        writeResultFiles(run);
        run.folder.writeFile(QStringLiteral("Source/a.tap"), "late");
        run.recorder.setPlugged(0);
        bool plugged = false;
        const auto plugIn = [&] {
            plugged = true;
            run.recorder.setPlugged(1);
        };
        const auto checkFailed = [&] {
            return !run.log().isEmpty() && run.log().constLast() == kUnableToFind;
        };
        run.user->setHook([&](TMainForm &f) {
            if (plugged)
                return false;
            if (c.when == When::LastLogLine && !run.log().isEmpty() &&
                run.log().constLast() == c.lastLogLine)
                plugIn();
            if (c.when == When::AfterTheEnd && f.installSequenceDone())
                plugIn();
            return false;
        });
        TMainForm &f = run.start();
        std::unique_ptr<OnShow> trigger;
        if (c.when == When::HelpShown)
            trigger = std::make_unique<OnShow>(f.HelpPanel, checkFailed, plugIn);
        if (c.when == When::CloseShown)
            trigger = std::make_unique<OnShow>(
                f.CloseButton, [&] { return f.state().AwaitingDevice; }, plugIn);

        ASSERT_TRUE(runUntil(
            [&] { return f.installSequenceDone() && !f.CloseButton->isHidden() && plugged; },
            60000));
        ASSERT_TRUE(runUntil(
            [&] { return run.log().contains(QStringLiteral("Completed satisfactorily")); }, 60000))
            << joined(run.log());
        ASSERT_TRUE(runUntil([&] { return !f.CloseButton->isHidden(); }));
        const QStringList log = run.log();
        EXPECT_FALSE(f.state().InstallFailed) << joined(log);
        EXPECT_FALSE(f.state().AwaitingDevice);
        EXPECT_EQ(run.folder.readFile(QStringLiteral("Recorder/ProgramFiles/a.tap")),
                  QByteArray("late"));
        EXPECT_EQ(soundsPlayed(log, "Install Success.wav").size(), 1) << joined(log);
        EXPECT_TRUE(soundsPlayed(log, "Install Error.wav").isEmpty());
        EXPECT_EQ(f.Memo->PaneText(), QStringLiteral("success text"));
        EXPECT_EQ(log.count(QStringLiteral("Completed satisfactorily")), 1);
    }
}

// The recorder pulled out and plugged in again while the run waits, at each
// kind of wait of a whole run: a message's display time during the check and
// the statements, inside the arrival's own message, a running copy in either
// direction, and the end. The notices are handled inside that wait; every run
// still comes to its end with the Close button and a result that matches its log.
TEST(RunFaults, recorderRepluggedInsideEachWait_everyRunEnds) {
    const QStringList moments = {
        QStringLiteral("Checking communication with the Toppy"),
        QStringLiteral("Trying to detect Topfield device..."),
        QStringLiteral("Topfield device found. Ready to copy file."),
        QStringLiteral("Communicating with Toppy OK"),
        QStringLiteral("Copying \"up.bin\" to \"#:\\ProgramFiles\\up.bin\""),
        QStringLiteral("Checking that directory \"%1\" exists"),
        QStringLiteral("Copying \"down.rec\" to \"%1/down.rec\""),
        QStringLiteral("Making directory \"#:\\ProgramFiles\\New\""),
        QStringLiteral("Checking to see if \"#:\\ProgramFiles\\up.bin\" exists"),
        QStringLiteral("Deleting: \\ProgramFiles\\old.tap"),
        QStringLiteral("Completed satisfactorily"),
    };
    for (const QString &moment : moments) {
        platform::ErrorReport::clearRecorded();
        // Message times that outlast the user's ticks, on a clock ten times as fast.
        UsbRun run("MsgTime: 1\n"
                   "CopyFile: up.bin to \\ProgramFiles\\\n"
                   "CopyFile: #:\\DataFiles\\down.rec to down.rec\n"
                   "MkDir: \\ProgramFiles\\New\\\n"
                   "FileConditional: #:\\ProgramFiles\\up.bin\n"
                   "ShowMessage: found\n"
                   "EndCondition:\n"
                   "DeleteFile: \\ProgramFiles\\old.tap\n",
                   10.0);
        QString folder = run.folder.path();
        folder.chop(1); // the PC folder as the copy names it
        const QString when = QString(moment).replace(QStringLiteral("%1"), folder);
        SCOPED_TRACE(when.toStdString());
        run.skipScreens();
        run.folder.writeFile(QStringLiteral("Source/up.bin"), QByteArray(300000, 'u'));
        run.folder.writeFile(QStringLiteral("Recorder/DataFiles/down.rec"), QByteArray(70000, 'd'));
        run.folder.writeFile(QStringLiteral("Recorder/ProgramFiles/old.tap"), "old");
        // Every copy waits at its end in the library until the user lets it go:
        // the one of the moment once the notices are in.
        const bool duringCopy = when.startsWith(QStringLiteral("Copying"));
        if (duringCopy)
            run.recorder.holdTransferAt(100);
        bool replugged = false;
        run.user->setHook([&](TMainForm &) {
            const QStringList log = run.log();
            if (duringCopy && run.recorder.transferRunning() && !log.isEmpty() &&
                log.constLast() != when)
                run.recorder.releaseTransfer();
            if (replugged || log.isEmpty() || log.constLast() != when ||
                (duringCopy && !run.recorder.transferRunning()))
                return false;
            replugged = true;
            run.recorder.setPlugged(0);
            run.recorder.setPlugged(1);
            run.recorder.holdTransferAt(-1);
            run.recorder.releaseTransfer();
            return false;
        });
        run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
        TMainForm &f = run.start();
        ASSERT_TRUE(run.waitFinished(60000)) << joined(run.log());
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }, 30000)) << joined(run.log());
        EXPECT_TRUE(replugged);
        const QStringList file = run.logFile();
        ASSERT_FALSE(file.isEmpty());
        const QString result = f.state().InstallFailed
                                   ? QStringLiteral("Sorry - not completed satisfactorily")
                                   : QStringLiteral("Completed satisfactorily");
        EXPECT_TRUE(file.contains(result)) << joined(file);
        EXPECT_EQ(f.state().InstallFailed, !run.log().filter(QStringLiteral("Fail")).isEmpty())
            << joined(file);
        EXPECT_TRUE(f.state().CopyFinished);
    }
}

// The message timer's ticks not delivered by the event loop, in a whole run:
// lost from the start (the run would stop at "Checking communication with the
// Toppy", its window still showing "Found TFDLL.DLL."), or held back because
// the recorder's notices are handled inside the delivery of a tick and wait
// there for the display time that tick ends. Every wait of the run ends all
// the same, and the run does all its script.
TEST(RunFaults, messageTimerTicksNotDelivered_everyWaitOfTheRunEnds) {
    using testsupport::TimerTickFault;
    for (const TimerTickFault::Mode mode :
         {TimerTickFault::Mode::Lost, TimerTickFault::Mode::HeldBack}) {
        const bool heldBack = mode == TimerTickFault::Mode::HeldBack;
        SCOPED_TRACE(heldBack ? "held back" : "lost");
        platform::ErrorReport::clearRecorded();
        testsupport::BusyUsbRun run;
        run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
        std::unique_ptr<TimerTickFault> fault;
        const auto replugHere = [&run] {
            run.recorder.setPlugged(0);
            run.recorder.setPlugged(1);
            platform::processPendingEvents();
        };
        run.user->setHook([&](TMainForm &f) {
            // Once the recorder is registered: its notices land in the next tick.
            if (heldBack && !fault &&
                run.log().contains(QStringLiteral("Communicating with Toppy OK")))
                fault = std::make_unique<TimerTickFault>(*f.ShowMessageTimer, mode, replugHere);
            return false;
        });
        TMainForm &f = run.start();
        if (!heldBack)
            fault = std::make_unique<TimerTickFault>(*f.ShowMessageTimer, mode);
        ASSERT_TRUE(run.waitFinished(90000)) << joined(run.log());
        ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }, 30000)) << joined(run.log());
        ASSERT_TRUE(fault);
        EXPECT_FALSE(fault->limitReached()) << joined(run.log());
        EXPECT_GT(fault->ticksDropped(), 0);
        const QStringList file = run.logFile();
        EXPECT_TRUE(file.contains(QStringLiteral("Completed satisfactorily"))) << joined(file);
        EXPECT_FALSE(f.state().InstallFailed);
        run.expectScriptDone();
        if (heldBack) {
            EXPECT_EQ(file.count(QStringLiteral("Topfield device found. Ready to copy file.")), 2);
        }
    }
}

// A run stuck in a wait of its own keeps the test's loop from ever regaining
// control: the test program ends, failing, shortly past the test's limit.
TEST(RunFaultsDeathTest, aWaitThatNeverEnds_endsTheTestProgramPastItsLimit) {
    EXPECT_EXIT(
        {
            QTimer::singleShot(0, [] {
                QEventLoop endless;
                endless.exec();
            });
            runUntil([] { return false; }, 100);
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(1), "still inside a wait of the code under test");
}
