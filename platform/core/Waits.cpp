/*
 * Blocks the caller until a condition holds or a logical time has passed, handling Qt events
 * meanwhile. Timed waits that pump events end up in the waitUntil overload with its own wake-up
 * timer.
 */
#include "platform/core/Waits.h"

#include "platform/core/TimeSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace platform {

void processPendingEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void waitUntil(const std::function<bool()> &done, const std::function<qint64()> &wakeAtMs)
{
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, [] {});
    while (!done()) {
        // Asked again on each pass, since handled events may have moved the time. A time already
        // past still arms a wake-up, so the block below cannot last indefinitely.
        const qint64 at = wakeAtMs();
        if (at >= 0)
            wake.start(TimeSource::realMs(std::max<qint64>(at - TimeSource::nowMs(), 1)));
        else
            wake.stop();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool waitUntilOrTimeout(const std::function<bool()> &done, double seconds)
{
    const qint64 deadline = TimeSource::nowMs() + qint64(std::llround(seconds * 1000.0));
    bool finished = false;
    waitUntil(
        [&] {
            // The condition is tested before the clock, so one that comes true right at the
            // deadline still counts as finished, and a timeout of 0 tests it once.
            finished = done();
            return finished || TimeSource::nowMs() >= deadline;
        },
        [deadline] { return deadline; });
    return finished;
}

void waitFor(double seconds, bool pumpEvents)
{
    if (!pumpEvents) {
        const int real = TimeSource::realMs(qint64(std::llround(seconds * 1000.0)));
        if (real > 0)
            QThread::msleep(ulong(real));
        return;
    }
    if (seconds <= 0) {
        processPendingEvents();
        return;
    }
    waitUntilOrTimeout([] { return false; }, seconds);
}

} // namespace platform
