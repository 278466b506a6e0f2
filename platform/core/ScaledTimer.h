#pragma once

#include <QObject>
#include <QTimer>

namespace platform {

// A timer whose interval is given in logical milliseconds of the TimeSource.
// interval() reports the logical value, so tests check the formula's result.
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

signals:
    void timeout();

private:
    QTimer m_timer;
    int m_interval = 1000;
};

} // namespace platform
