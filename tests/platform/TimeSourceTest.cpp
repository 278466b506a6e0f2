/*
 * Checks how durations are converted between logical and real time at a speed that FastClock sets
 * for one scope, and that the clock does not run back when the speed changes.
 */
#include "platform/core/ScaledTimer.h"
#include "platform/core/TimeSource.h"
#include "tests/support/FastClock.h"

#include <gtest/gtest.h>

using platform::TimeSource;

TEST(TimeSource, realMs_scalesLogicalDurationsBySpeed)
{
    testsupport::FastClock fast(10.0);
    // 2050 logical ms at ten times the speed last 2050 / 10 = 205 real ms.
    EXPECT_EQ(TimeSource::realMs(2050), 205);
    EXPECT_EQ(TimeSource::realMs(1), 1); // never rounds a positive duration to 0
    EXPECT_EQ(TimeSource::realMs(0), 0);
    EXPECT_EQ(TimeSource::realMs(-5), 0);
}

TEST(TimeSource, logicalMs_scalesRealDurationsBySpeedRoundingUp)
{
    testsupport::FastClock fast(2.5);
    EXPECT_EQ(TimeSource::logicalMs(2), 5);
    // 3 * 2.5 = 7.5, which rounds up to 8.
    EXPECT_EQ(TimeSource::logicalMs(3), 8);
    EXPECT_EQ(TimeSource::logicalMs(0), 0);
    EXPECT_EQ(TimeSource::logicalMs(-1), 0);
}

TEST(TimeSource, nowMs_isMonotonicAcrossSpeedChanges)
{
    const qint64 before = TimeSource::nowMs();
    {
        testsupport::FastClock fast(100.0);
        EXPECT_GE(TimeSource::nowMs(), before);
    }
    EXPECT_GE(TimeSource::nowMs(), before);
    // The end of the inner scope has put the normal speed back.
    EXPECT_EQ(TimeSource::speed(), 1.0);
}

TEST(ScaledTimer, interval_reportsLogicalValue)
{
    testsupport::FastClock fast(100.0);
    platform::ScaledTimer timer;
    timer.setInterval(2050);
    EXPECT_EQ(timer.interval(), 2050);
}
