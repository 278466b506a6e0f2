#include "platform/win/MessageWindow.h"

#include "platform/core/ErrorReport.h"
#include "platform/core/TimeSource.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// A handle is a slot that outlives its window: a library may keep it after the
// window is destroyed (detection is never unregistered), and a call on it must
// then find no window rather than freed memory. Slots are never reused.
struct Slot {
    PwWindow abi;
    MessageWindow *window = nullptr;
};

struct Registry {
    std::mutex mutex;
    std::deque<Slot> handles;
};

Registry &registry() {
    // Never destroyed: a library's thread may post while the program ends.
    static Registry *r = new Registry;
    return *r;
}

Slot *slotOf(PwWindow *handle) {
    return reinterpret_cast<Slot *>(handle);
}

bool isOurs(PwWindow *handle) {
    return handle && handle->magic == PW_WINDOW_MAGIC;
}

const QEvent::Type MessageEventType = QEvent::Type(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
        : QEvent(MessageEventType), message{message, wParam, lParam, 0} {}
    WindowMessage message;
    std::unique_ptr<PwDeviceBroadcast> record;
};

intptr_t abiSend(PwWindow *w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return sendMessage(w, m, wp, lp);
}
int abiPost(PwWindow *w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return postMessage(w, m, wp, lp) ? 1 : 0;
}
int abiPostDeviceChange(PwWindow *w, uint32_t e, uint32_t t, const char *n) {
    return postDeviceChange(w, e, t, n) ? 1 : 0;
}

bool postEvent(PwWindow *handle, std::unique_ptr<MessageEvent> event) {
    if (!isOurs(handle))
        return false;
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    MessageWindow *window = slotOf(handle)->window;
    if (!window)
        return false;
    QCoreApplication::postEvent(window, event.release());
    return true;
}

} // namespace

MessageWindow::MessageWindow(Procedure procedure, QObject *parent)
    : QObject(parent), m_procedure(std::move(procedure)) {
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    Slot &slot = r.handles.emplace_back();
    slot.abi = PwWindow{PW_WINDOW_MAGIC, abiSend, abiPost, abiPostDeviceChange};
    slot.window = this;
    m_handle = &slot.abi;
}

MessageWindow::~MessageWindow() {
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    slotOf(m_handle)->window = nullptr;
    // Qt drops the events still queued for this object when it is deleted.
}

intptr_t MessageWindow::send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowMessage m{message, wParam, lParam, 0};
    dispatch(m);
    return m.result;
}

bool MessageWindow::setTimer(uintptr_t id, int periodMs) {
    killTimer(id);
    const int qtId = startTimer(TimeSource::realMs(periodMs > 0 ? periodMs : 1), Qt::PreciseTimer);
    if (qtId == 0)
        return false;
    m_timers[id] = Timer{qtId, periodMs};
    return true;
}

bool MessageWindow::killTimer(uintptr_t id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    QObject::killTimer(it->second.qtId);
    m_timers.erase(it);
    return true;
}

int MessageWindow::timerPeriod(uintptr_t id) const {
    const auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second.periodMs;
}

bool MessageWindow::event(QEvent *event) {
    if (event->type() != MessageEventType)
        return QObject::event(event);
    auto *posted = static_cast<MessageEvent *>(event);
    dispatch(posted->message);
    return true;
}

void MessageWindow::timerEvent(QTimerEvent *event) {
    // The handler may kill or set timers, so the id is found before the tick is sent.
    for (const auto &[id, timer] : m_timers) {
        if (timer.qtId == event->timerId()) {
            const uintptr_t tickId = id;
            send(PW_WM_TIMER, tickId, 0);
            return;
        }
    }
}

void MessageWindow::dispatch(WindowMessage &message) {
    // Nothing may leave a Qt event handler: a window procedure that lets an
    // exception through gets the platform's error report instead.
    try {
        if (m_procedure)
            m_procedure(message);
        else
            message.result = defaultResult(message);
    } catch (const std::exception &e) {
        ErrorReport::report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ErrorReport::report(QStringLiteral("Unknown error in a window message handler."));
    }
}

intptr_t sendMessage(PwWindow *handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!isOurs(handle))
        return 0;
    MessageWindow *window = nullptr;
    {
        Registry &r = registry();
        std::lock_guard guard(r.mutex);
        window = slotOf(handle)->window;
    }
    if (!window || window->thread() != QThread::currentThread())
        return 0;
    return window->send(message, wParam, lParam);
}

bool postMessage(PwWindow *handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return postEvent(handle, std::make_unique<MessageEvent>(message, wParam, lParam));
}

bool postDeviceChange(PwWindow *handle, uint32_t event, uint32_t deviceType,
                      const char *deviceName) {
    auto posted = std::make_unique<MessageEvent>(PW_WM_DEVICECHANGE, event, 0);
    posted->record = std::make_unique<PwDeviceBroadcast>();
    PwDeviceBroadcast &record = *posted->record;
    std::memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.deviceType = deviceType;
    if (deviceName)
        std::strncpy(record.name, deviceName, PW_DEVICE_NAME_MAX - 1);
    posted->message.lParam = reinterpret_cast<intptr_t>(&record);
    return postEvent(handle, std::move(posted));
}

} // namespace platform
