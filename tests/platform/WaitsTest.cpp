/*
 * Runs the waits and ScaledTimer on a live Qt event loop. While a FastClock stands on the stack,
 * logical time passes the given number of times faster, but a plain QTimer still counts real
 * milliseconds. Durations are therefore checked as differences of TimeSource::nowMs(), in logical
 * milliseconds. The last two tests also give waitUntil a second function, the time at which it
 * must look again, and call tickIfOverdue from the condition, so that a tick can come without the
 * loop.
 */
#include "platform/core/ScaledTimer.h"
#include "platform/core/TimeSource.h"
#include "platform/core/Waits.h"
#include "tests/support/FastClock.h"
#include "tests/support/TimerTickFault.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

namespace {
// User plus system time of the whole process, all its threads included; callers use the difference
// of two readings.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

TEST(Waits, waitUntil_endsWhenAHandlerSetsTheFlag)
{
    bool flag = false;
    QTimer::singleShot(20, [&] { flag = true; });
    platform::waitUntil([&] { return flag; });
    EXPECT_TRUE(flag);
}

TEST(Waits, waitUntil_blocksInsteadOfSpinning)
{
    bool flag = false;
    QTimer::singleShot(300, [&] { flag = true; });
    const double before = cpuSeconds();
    platform::waitUntil([&] { return flag; });
    // The wait lasts about 0.3 s of real time. A loop that polled without sleeping would burn
    // about as much CPU time, three times the bound.
    EXPECT_LT(cpuSeconds() - before, 0.1);
}

TEST(Waits, waitFor_pumpsEventsForTheLogicalDuration)
{
    // At 20 times the speed the 2 logical seconds last about 100 ms, room for some twenty ticks of
    // the 5 ms timer.
    testsupport::FastClock fast(20.0);
    int ticks = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] { ++ticks; });
    t.start(5);
    const qint64 start = platform::TimeSource::nowMs();
    platform::waitFor(2.0);
    EXPECT_GE(platform::TimeSource::nowMs() - start, 2000);
    EXPECT_GT(ticks, 0);
}

TEST(Waits, waitUntilOrTimeout_givesUpAtTheDeadline)
{
    testsupport::FastClock fast(50.0);
    const qint64 start = platform::TimeSource::nowMs();
    EXPECT_FALSE(platform::waitUntilOrTimeout([] { return false; }, 3.0));
    EXPECT_GE(platform::TimeSource::nowMs() - start, 3000);
    // A condition that already holds wins over the deadline.
    EXPECT_TRUE(platform::waitUntilOrTimeout([] { return true; }, 3.0));
}

TEST(ScaledTimer, firesAfterTheScaledInterval)
{
    testsupport::FastClock fast(100.0);
    platform::ScaledTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(&timer, &platform::ScaledTimer::timeout, [&] { fired = true; });
    timer.setInterval(1000);
    const qint64 start = platform::TimeSource::nowMs();
    timer.start();
    platform::waitUntil([&] { return fired; });
    // At this speed 10 logical milliseconds are 0.1 ms of real time, so the slack absorbs rounding
    // and no more.
    EXPECT_GE(platform::TimeSource::nowMs() - start, 990);
}

// At the program's own speed the longest interval a timer holds lies some 24
// days ahead, and so does the time its tick is overdue: a wait for the tick
// goes on.
TEST(ScaledTimer, longestIntervalAtTheProgramsOwnSpeed_isNotOverdue)
{
    testsupport::FastClock programSpeed(1.0);
    // Held in 64 bits because the sums below go past the range of int.
    constexpr qint64 longest = std::numeric_limits<int>::max();
    platform::ScaledTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(int(longest));
    bool fired = false;
    QObject::connect(&timer, &platform::ScaledTimer::timeout, [&] { fired = true; });
    const qint64 before = platform::TimeSource::nowMs();
    timer.start();
    const qint64 after = platform::TimeSource::nowMs();
    // The tick counts as overdue one millisecond after the interval ends. The start lies between
    // the two readings, so they bracket the result.
    EXPECT_GE(timer.overdueAtMs(), before + longest + 1);
    EXPECT_LE(timer.overdueAtMs(), after + longest + 1);

    bool waitedLongEnough = false;
    // Ends the wait after 100 ms of real time, since the timer itself would take days.
    QTimer::singleShot(100, [&] { waitedLongEnough = true; });
    platform::waitUntil(
        [&] {
            timer.tickIfOverdue();
            return fired || waitedLongEnough;
        },
        [&] { return timer.overdueAtMs(); });
    EXPECT_FALSE(fired);
    EXPECT_TRUE(timer.isActive());
    EXPECT_GT(timer.overdueAtMs() - platform::TimeSource::nowMs(), longest - 1000);
}

// A wait for a scaled timer's next tick ends at the time the tick is due on the
// time source, though the event loop does not deliver it: while a wait runs
// inside the timer's own tick handler Qt holds its further ticks back (and
// then nothing else wakes the loop here), and a tick can be lost outright.
TEST(ScaledTimer, waitForATickTheLoopDoesNotDeliver_endsWhenTheTickIsDue)
{
    testsupport::FastClock fast(10.0);
    for (const bool insideItsHandler : {true, false}) {
        SCOPED_TRACE(insideItsHandler ? "inside its own tick handler" : "ticks lost");
        platform::ScaledTimer timer; // repeating
        timer.setInterval(500);
        int ticks = 0;
        bool watchdog = false;
        QTimer::singleShot(30000, [&] { watchdog = true; });
        // The count is a total since the timer was made, not a number of further ticks: when the
        // nested wait has seen tick 2, the outer wait for 2 ends as well.
        const auto waitForTick = [&](int count) {
            platform::waitUntil(
                [&] {
                    timer.tickIfOverdue();
                    return ticks >= count || watchdog;
                },
                [&] { return timer.overdueAtMs(); });
        };
        qint64 secondTickWaitedFrom = -1;
        QObject::connect(&timer, &platform::ScaledTimer::timeout, [&] {
            // Only the first tick waits inside the handler. The second arrives while that call is
            // still on the stack and must just count, or the waits would nest further.
            if (++ticks == 1 && insideItsHandler) {
                secondTickWaitedFrom = platform::TimeSource::nowMs();
                waitForTick(2);
            }
        });
        std::unique_ptr<testsupport::TimerTickFault> lost;
        // Here the loop's ticks are dropped, so the count can rise only through tickIfOverdue.
        if (!insideItsHandler)
            lost = std::make_unique<testsupport::TimerTickFault>(
                timer, testsupport::TimerTickFault::Mode::Lost);
        const qint64 start = platform::TimeSource::nowMs();
        timer.start();
        waitForTick(2);
        EXPECT_FALSE(watchdog);
        EXPECT_GE(ticks, 2);
        // Two intervals of 500: making up a missing tick must not bring it forward.
        EXPECT_GE(platform::TimeSource::nowMs() - start, 1000);
        if (insideItsHandler) {
            EXPECT_GE(platform::TimeSource::nowMs() - secondTickWaitedFrom, 500);
        } else {
            EXPECT_FALSE(lost->limitReached());
            EXPECT_GT(lost->ticksDropped(), 0);
        }
    }
}
