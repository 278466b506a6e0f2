// Whole USB runs over a library whose notices come at other moments than the
// stand-in's own: arrivals when detection starts, end notices before the task
// call returns or short of 100 %, an arrival half way through each transfer,
// and all of a run inside the receiver's polling tick. Each notice is handled
// inside whatever wait is under way, nested in the handlers above it.
#include "engine/MainForm.h"
#include "platform/core/ErrorReport.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/UsbRun.h"

#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using testsupport::BusyUsbRun;
using testsupport::runUntil;

namespace {

const QString kArrived = QStringLiteral("Topfield device found. Ready to copy file.");
const QString kUnableToFind =
    QStringLiteral("Unable to find Toppy - check Toppy is on, USB cable connected, "
                   "and ZEPHRAN has been closed");

struct Timing {
    const char *name;
    std::function<void(RecorderControl &)> setUp;
    bool foundByPolling; // absent at the check, then plugged in where only polling finds it
    int arrivals;        // the arrival messages of the run
};

void PrintTo(const Timing &t, std::ostream *os) {
    *os << t.name;
}

class LibraryTimings : public ::testing::TestWithParam<Timing> {};

} // namespace

TEST_P(LibraryTimings, everyWaitEnds_andTheRunDoesItsScript) {
    const Timing &t = GetParam();
    platform::ErrorReport::clearRecorded();
    BusyUsbRun run;
    t.setUp(run.recorder);
    if (t.foundByPolling)
        run.recorder.setPlugged(0);
    bool plugged = !t.foundByPolling;
    run.user->setHook([&](TMainForm &f) {
        if (!plugged && run.log().contains(kUnableToFind)) {
            plugged = true;
            // No notice: the polling tick finds it and the run resumes inside
            // that tick; the notices of the transfers reach the window again.
            run.recorder.setNotices(0);
            run.recorder.setPlugged(1);
            run.recorder.setNotices(1);
        }
        return f.state().AwaitingDevice; // the user waits for the recorder
    });
    run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
    TMainForm &f = run.start();
    ASSERT_TRUE(runUntil([&] { return !f.isVisible(); }, 90000)) 
        << Lines(run.log());

    const QStringList file = run.logFile();
    EXPECT_TRUE(file.contains(QStringLiteral("Completed satisfactorily"))) << Lines(file);
    EXPECT_EQ(file.count(kArrived), t.arrivals) << Lines(file);
    EXPECT_EQ(file.contains(kUnableToFind), t.foundByPolling);
    EXPECT_FALSE(f.state().InstallFailed);
    EXPECT_TRUE(f.state().CopyFinished);
    const QStringList reports = platform::ErrorReport::recorded();
    EXPECT_TRUE(reports.isEmpty()) << Lines(reports);
    run.expectScriptDone();
}

INSTANTIATE_TEST_SUITE_P(
    Notices, LibraryTimings,
    ::testing::Values(
        Timing{"arrivalNoticeWhenDetectionStarts",
               [](RecorderControl &r) { r.setArrivalsAtRegistration(1); }, false, 2},
        Timing{"twoArrivalNoticesWhenDetectionStarts",
               [](RecorderControl &r) { r.setArrivalsAtRegistration(2); }, false, 3},
        Timing{"endNoticesBeforeTheTaskCallsReturn",
               [](RecorderControl &r) { r.injectFault(RecorderFaultEndBeforeTaskReturns, 0, -1); },
               false, 1},
        Timing{"endNoticesShortOfFullPercentage",
               [](RecorderControl &r) { r.injectFault(RecorderFaultEndBeforeFullPercent, 0, -1); },
               false, 1},
        Timing{"arrivalNoticeHalfWayThroughEachTransfer",
               [](RecorderControl &r) { r.injectFault(RecorderFaultArrivalDuringTransfer, 0, -1); },
               false, 3},
        Timing{"runInsideThePollingTick_arrivalNoticeHalfWayThroughEachTransfer",
               [](RecorderControl &r) { r.injectFault(RecorderFaultArrivalDuringTransfer, 0, -1); },
               true, 3}),
    [](const auto &info) { return std::string(info.param.name); });
