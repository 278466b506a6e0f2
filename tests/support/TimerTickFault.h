#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {
class ScaledTimer;
}

namespace testsupport {

// Keeps the ticks of one ScaledTimer from reaching it, as an event loop that
// does not deliver a timer's event would:
// - Lost: every tick is dropped, while the timer goes on running and waking the loop;
// - HeldBack: `inside` runs within the delivery of the next tick, where Qt
//   delivers no further tick of that same timer, and that tick is dropped;
// - Silent: the next tick is dropped and its timer stops, so nothing of that
//   timer wakes the loop again.
// A wait that only the tick can end would then never end: after realLimitMs of
// real time the fault gives up, lets the timer tick once and says so, so that
// such a test fails instead of hanging.
class TimerTickFault : public QObject {
public:
    enum class Mode { Lost, HeldBack, Silent };

    TimerTickFault(platform::ScaledTimer &timer, Mode mode, std::function<void()> inside = {},
                   int realLimitMs = 30000);
    ~TimerTickFault() override;
    TimerTickFault(const TimerTickFault &) = delete;
    TimerTickFault &operator=(const TimerTickFault &) = delete;

    // Whether a wait was still waiting for a tick at the limit.
    bool limitReached() const { return m_limitReached; }
    int ticksDropped() const { return m_dropped; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveUp();

    platform::ScaledTimer &m_timer;
    Mode m_mode;
    std::function<void()> m_inside;
    QTimer m_limit;
    bool m_dropping = true;
    bool m_limitReached = false;
    int m_dropped = 0;
};

} // namespace testsupport
