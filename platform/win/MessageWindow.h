#pragma once

#include "platform/win/WindowAbi.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>

namespace platform {

// One window message: number, WParam, LParam and the handler's Result.
struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    intptr_t result = 0;
};

// A hidden window that only receives messages (AllocateHWnd). Its handle can
// be given to a library: send is handled before it returns, post may come
// from any thread and is handled later on the window's thread, timers tick
// as WM_TIMER with their id, and device-change notices carry a record with
// the device type and name that lives until the message is handled.
class MessageWindow : public QObject {
    Q_OBJECT
public:
    using Procedure = std::function<void(WindowMessage &)>;

    explicit MessageWindow(Procedure procedure, QObject *parent = nullptr);
    ~MessageWindow() override;
    MessageWindow(const MessageWindow &) = delete;
    MessageWindow &operator=(const MessageWindow &) = delete;

    PwWindow *handle() const { return m_handle; }

    intptr_t send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Starts or restarts timer id with a period in logical milliseconds; false when refused.
    bool setTimer(uintptr_t id, int periodMs);
    bool killTimer(uintptr_t id);
    bool hasTimer(uintptr_t id) const { return m_timers.count(id) != 0; }
    int timerPeriod(uintptr_t id) const;

    // What a message without a handler answers (DefWindowProc).
    static intptr_t defaultResult(const WindowMessage &) { return 0; }

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void dispatch(WindowMessage &message);

    Procedure m_procedure;
    PwWindow *m_handle = nullptr;
    struct Timer {
        int qtId;
        int periodMs;
    };
    std::map<uintptr_t, Timer> m_timers;
};

// The same calls through a handle, as a library makes them.
intptr_t sendMessage(PwWindow *window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool postMessage(PwWindow *window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool postDeviceChange(PwWindow *window, uint32_t event, uint32_t deviceType,
                      const char *deviceName);

} // namespace platform
