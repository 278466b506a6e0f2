/*
 * Keeps a logical clock that runs at a settable multiple of real time and converts durations
 * between the two. All calls share one static Clock, started on first use.
 */
#include "platform/core/TimeSource.h"

#include <QElapsedTimer>
#include <algorithm>
#include <limits>
#include <cmath>

namespace platform {
namespace {

struct Clock {
    QElapsedTimer real;
    // Logical time at the last speed change, and the real time it happened.
    qint64 logicalBase = 0;
    qint64 realBase = 0;
    double speed = 1.0;
    Clock() { real.start(); }
};

Clock &clock()
{
    static Clock c;
    return c;
}

} // namespace

qint64 TimeSource::nowMs()
{
    Clock &c = clock();
    const qint64 realNow = c.real.elapsed();
    return c.logicalBase + qint64(std::llround(double(realNow - c.realBase) * c.speed));
}

double TimeSource::speed() { return clock().speed; }

void TimeSource::setSpeed(double factor)
{
    Clock &c = clock();
    // Read before the bases move, so logical time does not jump: at 1000 ms, a change from speed 1
    // to 10 makes real 1100 give 1000 + 100 * 10 = 2000.
    const qint64 logicalNow = nowMs();
    c.realBase = c.real.elapsed();
    c.logicalBase = logicalNow;
    c.speed = factor > 0 ? factor : 1.0;
}

int TimeSource::realMs(qint64 logicalMs)
{
    if (logicalMs <= 0)
        return 0;
    // Rounded up so that a timer does not end early.
    const double real = std::ceil(double(logicalMs) / clock().speed);
    return int(std::clamp(real, 1.0, double(std::numeric_limits<int>::max())));
}

qint64 TimeSource::logicalMs(qint64 realMs)
{
    return realMs <= 0 ? 0 : qint64(std::ceil(double(realMs) * clock().speed));
}

} // namespace platform
