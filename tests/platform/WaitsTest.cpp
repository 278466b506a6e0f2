#include "platform/core/ScaledTimer.h"
#include "platform/core/TimeSource.h"
#include "platform/core/Waits.h"
#include "tests/support/FastClock.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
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
    EXPECT_LT(cpuSeconds() - before, 0.1);
}

TEST(Waits, waitFor_pumpsEventsForTheLogicalDuration)
{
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
    EXPECT_GE(platform::TimeSource::nowMs() - start, 990);
}
