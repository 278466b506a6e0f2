#include "platform/core/ScaledTimer.h"

#include "platform/core/TimeSource.h"

namespace platform {

ScaledTimer::ScaledTimer(QObject *parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScaledTimer::timeout);
}

void ScaledTimer::setInterval(int logicalMs)
{
    m_interval = logicalMs;
    if (m_timer.isActive())
        start();
}

void ScaledTimer::start() { m_timer.start(TimeSource::realMs(m_interval)); }

void ScaledTimer::stop() { m_timer.stop(); }

} // namespace platform
