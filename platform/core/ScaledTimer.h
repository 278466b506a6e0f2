#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

namespace platform {

// A timer whose interval is given in logical milliseconds of the TimeSource.
// interval() reports the logical value, so tests check the formula's result.
// It also knows when its next tick is overdue on the TimeSource, so that a
// wait for the tick can end then should the event loop not deliver it.
class ScaledTimer : public QObject {
    Q_OBJECT
public:
    explicit ScaledTimer(QObject *parent = nullptr);

    void setInterval(int logicalMs);
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_timer.setSingleShot(singleShot); }
    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

    // While the timer runs: the TimeSource's time by which its next tick is
    // overdue, one real millisecond after Qt is due to deliver it (so that a
    // tick the event loop does deliver always comes first); else -1.
    qint64 overdueAtMs() const { return m_overdueAtMs; }
    // Ticks now when the tick is overdue: Qt delivers no tick of a timer
    // while that timer's own event is being handled further up the stack, and
    // an event can be lost.
    void tickIfOverdue();

signals:
    void timeout();

private:
    void tick();
    void setOverdueTime();

    QTimer m_timer; // a child, so that tests can reach its ticks
    int m_interval = 1000;
    qint64 m_overdueAtMs = -1;
};

} // namespace platform
