#include "TimerTickFault.h"

#include "platform/core/ScaledTimer.h"

#include <QCoreApplication>
#include <QEvent>

namespace testsupport {

TimerTickFault::TimerTickFault(platform::ScaledTimer &timer, Mode mode,
                               std::function<void()> inside, int realLimitMs)
    : m_timer(timer), m_mode(mode), m_inside(std::move(inside))
{
    QCoreApplication::instance()->installEventFilter(this);
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &TimerTickFault::giveUp);
    m_limit.start(realLimitMs);
}

TimerTickFault::~TimerTickFault()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TimerTickFault::eventFilter(QObject *watched, QEvent *event)
{
    // The ticks come to the Qt timer inside the scaled one.
    if (!m_dropping || event->type() != QEvent::Timer || watched->parent() != &m_timer ||
        !qobject_cast<QTimer *>(watched))
        return false;
    ++m_dropped;
    if (m_mode == Mode::Silent) {
        m_dropping = false;
        static_cast<QTimer *>(watched)->stop();
    } else if (m_mode == Mode::HeldBack) {
        m_dropping = false; // a timer started again is a new one, and Qt delivers it
        if (m_inside)
            m_inside();
    }
    return true;
}

void TimerTickFault::giveUp()
{
    m_limitReached = true;
    m_dropping = false;
    emit m_timer.timeout(); // the tick a wait was left waiting for
}

} // namespace testsupport
