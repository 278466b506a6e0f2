#include "platform/core/ScaledTimer.h"

#include "platform/core/TimeSource.h"

namespace platform {

ScaledTimer::ScaledTimer(QObject *parent) : QObject(parent), m_timer(this)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScaledTimer::tick);
}

void ScaledTimer::setInterval(int logicalMs)
{
    m_interval = logicalMs;
    if (m_timer.isActive())
        start();
}

void ScaledTimer::start()
{
    m_timer.start(TimeSource::realMs(m_interval));
    setOverdueTime();
}

void ScaledTimer::stop()
{
    m_timer.stop();
    m_overdueAtMs = -1;
}

void ScaledTimer::setOverdueTime()
{
    // In 64 bits: the interval may be the longest an int holds.
    m_overdueAtMs = TimeSource::nowMs() + TimeSource::logicalMs(qint64(m_timer.interval()) + 1);
}

void ScaledTimer::tick()
{
    if (m_timer.isActive())
        setOverdueTime(); // the next one, of a repeating timer
    else
        m_overdueAtMs = -1;
    emit timeout();
}

void ScaledTimer::tickIfOverdue()
{
    if (m_overdueAtMs < 0 || TimeSource::nowMs() < m_overdueAtMs)
        return;
    // Stopped or started afresh, the timer cannot deliver the tick it owed later on.
    if (m_timer.isSingleShot())
        stop();
    else
        start();
    emit timeout();
}

} // namespace platform
