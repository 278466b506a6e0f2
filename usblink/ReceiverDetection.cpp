// Construction, the hidden window, detection and identification of the recorder.

#include "usblink/TopfieldReceiver.h"

#include "platform/core/ErrorReport.h"
#include "platform/core/Waits.h"

using platform::WindowMessage;
using namespace tfdllex;

namespace {
// Must not be 0, because FTimerID uses 0 for no timer running.
constexpr int PollingTimer = 1;
} // namespace

// The order matters: FDLLLoaded is read after the load, and InitializeDevice depends on it. When
// it is false the receiver still gets its window, and StartNotifyDevice raises the error.
TTopfieldReceiver::TTopfieldReceiver(QObject *owner) : QObject(owner) {
    LoadTFDLL(VistaDriver());
    platform::processPendingEvents();
    FDLLLoaded = IsTFDLLLoaded();
    AllocateWindow();
    InitializeDevice();
}

TTopfieldReceiver::~TTopfieldReceiver() {
    // The timer belongs to the window, so it is stopped while the window still exists.
    if (FTimerID != 0 && FWindow)
        FWindow->killTimer(uintptr_t(FTimerID));
    FTimerID = 0;
    // A lock may not be destroyed while held: a receiver destroyed in the
    // middle of a transfer gives the copy's locks back first.
    if (FCopying) {
        FCopying = false;
        ReleaseCopyLocks();
    }
    DeallocateWindow();
}

void TTopfieldReceiver::AllocateWindow() {
    if (FHandle)
        return;
    // The callback holds a bare this, so the window must not outlive the receiver; the destructor
    // ends it through DeallocateWindow.
    FWindow = std::make_unique<platform::MessageWindow>(
        [this](WindowMessage &message) { MainWndProc(message); });
    FHandle = FWindow->handle();
}

void TTopfieldReceiver::DeallocateWindow() {
    if (!FHandle)
        return;
    FWindow.reset();
    FHandle = nullptr;
}

void TTopfieldReceiver::InitializeDevice() {
    if (FDLLLoaded)
        Call(tfdllex::InitDevice);
}

void TTopfieldReceiver::Fire(const TNotifyEvent &event) {
    if (event)
        event(this);
}

// Because exceptions end here, StartNotifyDevice returns normally even when the DeviceArrived
// command it sent has failed to identify the recorder.
void TTopfieldReceiver::MainWndProc(WindowMessage &Message) {
    // An exception never reaches the sender of a message: it is reported.
    try {
        WndProc(Message);
    } catch (const EException &e) {
        platform::ErrorReport::report(e.message());
    } catch (const std::exception &e) {
        platform::ErrorReport::report(QString::fromLocal8Bit(e.what()));
    }
}

void TTopfieldReceiver::WndProc(WindowMessage &Message) {
    switch (Message.message) {
    case PW_WM_DEVICECHANGE:
        WMDeviceChange(Message);
        break;
    case PW_WM_COMMAND:
        WMCommand(Message);
        break;
    case PW_WM_TIMER:
        WMTimer(Message);
        break;
    default:
        DefaultHandler(Message);
    }
}

void TTopfieldReceiver::DefaultHandler(WindowMessage &Message) {
    Message.result = platform::MessageWindow::defaultResult(Message);
}

void TTopfieldReceiver::WMDeviceChange(WindowMessage &Message) {
    const auto *record = reinterpret_cast<const PwDeviceBroadcast *>(Message.lParam);
    if (!record || record->deviceType != PW_DBT_DEVTYP_DEVICEINTERFACE) {
        DefaultHandler(Message);
        return;
    }
    switch (Message.wParam) {
    case PW_DBT_DEVICEARRIVAL:
        if (Call(tfdllex::DeviceArrival, record->name) != 0)
            FWindow->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
        Message.result = 1;
        break;
    case PW_DBT_DEVICEREMOVECOMPLETE:
        // Sent before the library is told, so FConnected is already false and a running copy
        // already abandoned when DeviceRemoval is called.
        FWindow->send(PW_WM_COMMAND, ReceiverCommand::DeviceRemoved, 0);
        Call(tfdllex::DeviceRemoval, record->name);
        Message.result = 1;
        break;
    default:
        DefaultHandler(Message);
    }
}

void TTopfieldReceiver::WMCommand(WindowMessage &Message) {
    const int id = int(Message.wParam & 0xFFFF);
    switch (id) {
    case ReceiverCommand::DeviceArrived: {
        // Set before the queries, since both return false at once while it is false; taken back
        // below if either fails.
        FConnected = true;
        if (FTimerID != 0) {
            FWindow->killTimer(uintptr_t(FTimerID));
            FTimerID = 0;
        }
        const bool identified = QueryVidPid(FVid, FPid) && QueryVersion(FVersion);
        if (!identified) {
            FVid = 0;
            FPid = 0;
            FVersion = 0;
            FConnected = false;
            // FConnected is already false here, so a handler of OnCopyFileFailed sees the receiver
            // as disconnected. The throw then skips OnAfterNotifyDevice.
            AbandonTransfer();
            throw EPvrError(PvrErrorCode::NotConnected,
                            QStringLiteral("Can not connect to Receiver."));
        }
        // Sends the mode that was stored while no recorder was connected. A refusal does not stop
        // the arrival.
        SetTurboMode(FTurboMode);
        Message.result = 1;
        Fire(OnAfterNotifyDevice);
        return;
    }
    case ReceiverCommand::DeviceRemoved: {
        FConnected = false;
        FVid = 0;
        FPid = 0;
        FVersion = 0;
        Message.result = 1;
        // A copy cut off by the removal fires OnCopyFileFailed here, before OnDeviceRemoved.
        AbandonTransfer();
        Fire(OnDeviceRemoved);
        if (FTimerID == 0)
            StartPollingTimer();
        return;
    }
    default:
        // HandleEndCommand returns false for the late notice of a copy given up earlier, or when
        // no copy runs; such a message goes to the default handler.
        if (id >= ReceiverCommand::UploadEnded && id <= ReceiverCommand::LastTaskEnded &&
            HandleEndCommand(Message, id))
            return;
        break;
    }
    DefaultHandler(Message);
}

void TTopfieldReceiver::WMTimer(WindowMessage &Message) {
    // A tick that was still under way when the timer was stopped finds FTimerID at 0 and is left
    // alone.
    if (FTimerID == 0 || Message.wParam != uintptr_t(FTimerID)) {
        DefaultHandler(Message);
        return;
    }
    Message.result = 0;
    // The arrival is tried only once the device opens. Handling DeviceArrived stops the timer, so
    // until then each tick tries again.
    if (Call(tfdllex::TryDeviceOpen) != 0 &&
        Call(tfdllex::DeviceArrival, static_cast<const char *>(nullptr)) != 0)
        FWindow->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
}

void TTopfieldReceiver::StartPollingTimer() {
    // Set back to 0 if the timer is refused, so that a value other than 0 always means a running
    // timer.
    FTimerID = PollingTimer;
    if (!FWindow || !FWindow->setTimer(uintptr_t(FTimerID), FTimerInterval)) {
        FTimerID = 0;
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
    }
}

void TTopfieldReceiver::StartNotifyDevice() {
    if (!FDLLLoaded)
        throw EPvrError(PvrErrorCode::NoLibrary, QStringLiteral("TFDLL.DLL not found."));
    if (!FHandle)
        throw EPvrError(PvrErrorCode::InvalidHandle, QStringLiteral("Handle is not assigned."));
    // Both outcomes below set FNotifyStarted, so a second call raises even if no recorder has been
    // found yet.
    if (FNotifyStarted)
        throw EPvrError(PvrErrorCode::NotifyStarted,
                        QStringLiteral("Device notification is already started."));
    Fire(OnBeforeNotifyDevice);
    if (Call(tfdllex::StartPnpNotice, FHandle) != 0) {
        FNotifyStarted = true;
        FWindow->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
        return;
    }
    FNotifyStarted = true;
    Fire(OnTryNotifyDevice);
    // Without the library's notice the recorder is looked for by polling instead.
    if (FTimerID == 0)
        StartPollingTimer();
}

bool TTopfieldReceiver::QueryVidPid(uint32_t &Vid, uint32_t &Pid) {
    Vid = 0;
    Pid = 0;
    if (!FConnected)
        return false;
    // CopyFile holds this lock for the whole transfer, so a query from another thread waits for
    // its end.
    std::lock_guard guard(FCommandLock);
    return Retried([&] { return Call(tfdllex::GetDeviceVidPid, &Vid, &Pid) != 0; });
}

bool TTopfieldReceiver::QueryVersion(uint16_t &Version) {
    Version = 0;
    if (!FConnected)
        return false;
    std::lock_guard guard(FCommandLock);
    return Retried([&] { return Call(tfdllex::GetDeviceVersion, &Version) != 0; });
}

void TTopfieldReceiver::SetAttemptRetry(uint8_t Value) {
    // Under the lock, so the count cannot change in the middle of another thread's exchange.
    std::lock_guard guard(FCommandLock);
    FAttemptRetry = Value;
}

void TTopfieldReceiver::SetTurboMode(bool Value) {
    // Without a recorder the value is only stored; WMCommand sends it on the next arrival.
    if (!FConnected) {
        FTurboMode = Value;
        return;
    }
    int errorCode = 0;
    // The flag is the last of four bytes: true gives 00 00 00 01. The length is passed explicitly
    // because the bytes start with zeros.
    const char payload[4] = {0, 0, 0, char(Value ? 1 : 0)};
    // The stored mode follows the recorder: if it does not confirm, the old value stays and the
    // caller is not told.
    if (SimpleExchange(PacketCode::TurboMode, QByteArray(payload, 4), errorCode))
        FTurboMode = Value;
}
