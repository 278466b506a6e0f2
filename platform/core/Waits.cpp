#include "platform/core/Waits.h"

#include "platform/core/TimeSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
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

bool waitUntilOrTimeout(const std::function<bool()> &done, double seconds)
{
    const qint64 deadline = TimeSource::nowMs() + qint64(std::llround(seconds * 1000.0));
    // A wake-up timer makes sure the blocking pass returns at the deadline.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, [] {});
    while (!done()) {
        const qint64 left = deadline - TimeSource::nowMs();
        if (left <= 0)
            return false;
        wake.start(TimeSource::realMs(left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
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
