#include "RecorderFixture.h"

#include "platform/core/ErrorReport.h"
#include "platform/core/Waits.h"

using platform::ErrorReport;

namespace {
// The record lives on this stack frame and is passed by address, which is fine because the message
// is handled before send() returns; it must not be posted instead. The name is the same for every
// call, so just the event and the device type make the difference.
intptr_t sendDeviceChange(TTopfieldReceiver &receiver, uintptr_t event, uint32_t type) {
    PwDeviceBroadcast record{};
    record.size = sizeof record;
    record.deviceType = type;
    std::snprintf(record.name, sizeof record.name, "%s", "\\\\?\\USB#VID_11DB&PID_1000#X");
    return receiver.window()->send(PW_WM_DEVICECHANGE, event, reinterpret_cast<intptr_t>(&record));
}
} // namespace

using ReceiverDetection = RecorderTest;

TEST_F(ReceiverDetection, recorderPresent_identifiedInsideStartNotifyDevice) {
    makeReceiver();
    recordEvents();
    receiver->StartNotifyDevice();
    // Nothing waits or processes events in between, so the identification must have happened
    // inside the call.
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeNotifyDevice"),
                                   QStringLiteral("AfterNotifyDevice")}));
    EXPECT_TRUE(receiver->FConnected);
    EXPECT_EQ(receiver->FVid, 0x11DBu);
    EXPECT_EQ(receiver->FPid, 0x1000u);
    EXPECT_EQ(receiver->FVersion, 0x0100);
    // 0 means that no polling timer runs; while the receiver polls, the field holds the timer's
    // id, 1.
    EXPECT_EQ(receiver->FTimerID, 0);
    EXPECT_FALSE(receiver->window()->hasTimer(1));
    // Every arrival sends the stored turbo mode: off.
    EXPECT_EQ(recorder.requestCount(PacketCode::TurboMode), 1);
    // The mode goes out as four bytes, highest first: off is 00 00 00 00, on is 00 00 00 01. The
    // length is given because the text would otherwise end at its first zero byte.
    EXPECT_EQ(recorder.lastPayload(), QByteArray("\0\0\0\0", 4));
}

TEST_F(ReceiverDetection, recorderAbsent_pollsEverySecondUntilItArrives) {
    makeReceiver();
    // Unplugged before the start, since a recorder that is present would be identified at once and
    // no timer set.
    recorder.setPlugged(0);
    recordEvents();
    receiver->StartNotifyDevice();
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeNotifyDevice"),
                                   QStringLiteral("TryNotifyDevice")}));
    EXPECT_EQ(receiver->FTimerID, 1);
    EXPECT_EQ(receiver->window()->timerPeriod(1), 1000);
    EXPECT_FALSE(receiver->FConnected);

    // Plugged in where no notice reaches the window: only the polling finds it.
    recorder.setNotices(0);
    recorder.setPlugged(1);
    // Has to outlast the timer's period of 1000 ms, as the recorder is found at the next tick.
    ASSERT_TRUE(waitFor([&] { return receiver->FConnected; }));
    EXPECT_EQ(events.last(), QStringLiteral("AfterNotifyDevice"));
    EXPECT_EQ(receiver->FTimerID, 0);
    EXPECT_FALSE(receiver->window()->hasTimer(1));
    EXPECT_GE(recorder.callCount("TryDeviceOpen"), 1);
}

TEST_F(ReceiverDetection, arrivalNotice_identifiesTheRecorder) {
    makeReceiver();
    recorder.setPlugged(0);
    receiver->StartNotifyDevice();
    // Recorded only after the start, so BeforeNotifyDevice and TryNotifyDevice are not in the
    // list.
    recordEvents();
    recorder.setPlugged(1);
    ASSERT_TRUE(waitFor([&] { return receiver->FConnected; }));
    EXPECT_EQ(events, QStringList({QStringLiteral("AfterNotifyDevice")}));
    EXPECT_EQ(receiver->FTimerID, 0);
}

TEST_F(ReceiverDetection, timerTickWithoutRecorder_doesNotAskForArrival) {
    makeReceiver();
    recorder.setPlugged(0);
    receiver->StartNotifyDevice();
    // Reset after the start, so the counts belong to the one tick sent by hand.
    recorder.resetCounters();
    receiver->window()->send(PW_WM_TIMER, 1, 0);
    EXPECT_EQ(recorder.callCount("TryDeviceOpen"), 1);
    // A tick first tries to open the device; the library is told of an arrival only if that works.
    EXPECT_EQ(recorder.callCount("DeviceArrival"), 0);
    EXPECT_FALSE(receiver->FConnected);
}

TEST_F(ReceiverDetection, startNotifyDevice_faultsRaisedInOrder) {
    makeReceiver();
    receiver->StartNotifyDevice();
    expectPvrError([&] { receiver->StartNotifyDevice(); }, 0xF00002,
                   "Device notification is already started.");
}

TEST_F(ReceiverDetection, withoutLibrary_constructsAndRaisesOnStart) {
    // The file has to go before the receiver is made, because the constructor is where the library
    // gets loaded.
    QFile::remove(folder.filePath(QStringLiteral("XP.DLL")));
    receiver = std::make_unique<TTopfieldReceiver>(nullptr);
    EXPECT_FALSE(receiver->FDLLLoaded);
    EXPECT_FALSE(tfdllex::IsTFDLLLoaded());
    // The library is tested before the window.
    receiver->FHandle = nullptr;
    expectPvrError([&] { receiver->StartNotifyDevice(); }, 0xF00004, "TFDLL.DLL not found.");
    // Put back so that the receiver is destroyed with the handle it was made with.
    receiver->FHandle = receiver->window()->handle();
}

TEST_F(ReceiverDetection, missingWindow_raisesInvalidHandle) {
    makeReceiver();
    receiver->FHandle = nullptr;
    expectPvrError([&] { receiver->StartNotifyDevice(); }, 6, "Handle is not assigned.");
    // A start that raised an error does not count as started.
    EXPECT_FALSE(receiver->FNotifyStarted);
    receiver->FHandle = receiver->window()->handle();
}

// `attemptRetry` counts the tries after the first one: 3 gives 4 calls, 0 gives 1. When the ids
// are refused the version is never asked for, so versionCalls is 0; when the version is refused
// the ids have been read once and just the version is tried again.
struct IdentificationCase {
    int attemptRetry;
    int fault;
    long vidPidCalls;
    long versionCalls;
    const char *name;
};
void PrintTo(const IdentificationCase &c, std::ostream *os) {
    *os << c.name;
}

class ReceiverIdentification : public RecorderTest,
                               public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(ReceiverIdentification, silentRecorder_failsAfterAllTriesWithErrorBox) {
    const IdentificationCase c = GetParam();
    makeReceiver();
    receiver->SetAttemptRetry(uint8_t(c.attemptRetry));
    recorder.injectFault(c.fault, 0, -1);
    recordEvents();
    receiver->StartNotifyDevice();
    EXPECT_EQ(recorder.callCount("GetDeviceVidPid"), c.vidPidCalls);
    EXPECT_EQ(recorder.callCount("GetDeviceVersion"), c.versionCalls);
    // One message for the whole identification, however many tries it took.
    EXPECT_EQ(ErrorReport::recorded(),
              QStringList({QStringLiteral("Can not connect to Receiver.")}));
    EXPECT_FALSE(receiver->FConnected);
    EXPECT_EQ(receiver->FVid, 0u);
    EXPECT_EQ(receiver->FPid, 0u);
    // The recorder is there but does not answer, so unlike an absent one it starts no polling, and
    // neither TryNotifyDevice nor AfterNotifyDevice is fired.
    EXPECT_EQ(receiver->FTimerID, 0);
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeNotifyDevice")}));
}

INSTANTIATE_TEST_SUITE_P(
    Tries, ReceiverIdentification,
    ::testing::Values(IdentificationCase{3, RecorderFaultRefuseIdentification, 4, 0, "idsRetry3"},
                      IdentificationCase{0, RecorderFaultRefuseIdentification, 1, 0, "idsRetry0"},
                      IdentificationCase{3, RecorderFaultRefuseVersion, 1, 4, "versionRetry3"},
                      IdentificationCase{0, RecorderFaultRefuseVersion, 1, 1, "versionRetry0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReceiverDetection, removal_firesBeforeLibraryIsToldAndRestartsPolling) {
    connectReceiver();
    recordEvents();
    // -1 is a value no count can have, so a handler that never ran is told apart from one that saw
    // 0 calls.
    long removalsSeenByEvent = -1;
    // Replaces the handler set by recordEvents() and notes how often the library had been told
    // when the event fired. 0 there and 1 afterwards prove the order.
    receiver->OnDeviceRemoved = [&](QObject *) {
        events.append(QStringLiteral("DeviceRemoved"));
        removalsSeenByEvent = recorder.callCount("DeviceRemoval");
    };
    recorder.setPlugged(0);
    ASSERT_TRUE(waitFor([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList({QStringLiteral("DeviceRemoved")}));
    EXPECT_EQ(removalsSeenByEvent, 0);
    EXPECT_EQ(recorder.callCount("DeviceRemoval"), 1);
    EXPECT_FALSE(receiver->FConnected);
    EXPECT_EQ(receiver->FVid, 0u);
    EXPECT_EQ(receiver->FPid, 0u);
    EXPECT_EQ(receiver->FVersion, 0);
    EXPECT_EQ(receiver->FTimerID, 1);
    EXPECT_TRUE(receiver->window()->hasTimer(1));
}

TEST_F(ReceiverDetection, otherDeviceChanges_goToTheDefaultHandlerOnly) {
    connectReceiver();
    recordEvents();
    // Handled messages return 1, those left to the default handler 0. Here the device type is
    // wrong twice, then the event is neither an arrival nor a completed removal.
    EXPECT_EQ(sendDeviceChange(*receiver, PW_DBT_DEVICEREMOVECOMPLETE, PW_DBT_DEVTYP_VOLUME), 0);
    EXPECT_EQ(sendDeviceChange(*receiver, PW_DBT_DEVICEREMOVECOMPLETE, PW_DBT_DEVTYP_PORT), 0);
    EXPECT_EQ(sendDeviceChange(*receiver, 0x8001, PW_DBT_DEVTYP_DEVICEINTERFACE), 0);
    // An arrival without a record: the null pointer must be tested before the device type is read
    // from it.
    EXPECT_EQ(receiver->window()->send(PW_WM_DEVICECHANGE, PW_DBT_DEVICEARRIVAL, 0), 0);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(receiver->FConnected);
    EXPECT_EQ(recorder.callCount("DeviceRemoval"), 0);
}

TEST_F(ReceiverDetection, secondArrival_identifiesAgain) {
    connectReceiver();
    recordEvents();
    EXPECT_EQ(sendDeviceChange(*receiver, PW_DBT_DEVICEARRIVAL, PW_DBT_DEVTYP_DEVICEINTERFACE), 1);
    EXPECT_EQ(events, QStringList({QStringLiteral("AfterNotifyDevice")}));
    // Counts this arrival alone, so connectReceiver() has to leave the counters at zero.
    EXPECT_EQ(recorder.callCount("GetDeviceVidPid"), 1);
}

// A library that also reports the recorder present when detection starts:
// its arrival notices come after the identification inside StartNotifyDevice,
// and each identifies the recorder again.
TEST_F(ReceiverDetection, arrivalNoticesAtRegistration_identifyAgainAfterTheStart) {
    makeReceiver();
    recorder.setArrivalsAtRegistration(2);
    recordEvents();
    receiver->StartNotifyDevice();
    // The two notices are still in the queue, so only the identification inside the start shows so
    // far.
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeNotifyDevice"),
                                   QStringLiteral("AfterNotifyDevice")}));
    platform::processPendingEvents();
    // One from the start and one for each of the 2 notices.
    EXPECT_EQ(events.count(QStringLiteral("AfterNotifyDevice")), 3);
    EXPECT_EQ(recorder.callCount("GetDeviceVidPid"), 3);
    EXPECT_TRUE(receiver->FConnected);
    EXPECT_EQ(receiver->FTimerID, 0);
}

TEST_F(ReceiverDetection, endCommandWithoutTransfer_goesToTheDefaultHandler) {
    connectReceiver();
    recordEvents();
    // The same ids end a copy when one is running and then return 1. With none running they are
    // passed on like the unrelated 1234.
    EXPECT_EQ(receiver->window()->send(PW_WM_COMMAND, 4000, 1), 0);
    EXPECT_EQ(receiver->window()->send(PW_WM_COMMAND, 4001, 0), 0);
    EXPECT_EQ(receiver->window()->send(PW_WM_COMMAND, 4002, 1), 0);
    EXPECT_EQ(receiver->window()->send(PW_WM_COMMAND, 1234, 0), 0);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ReceiverDetection, turboModeWhileNotConnected_isSentAtArrival) {
    makeReceiver();
    // Only stored while no recorder is connected; the request goes out with the identification.
    receiver->SetTurboMode(true);
    EXPECT_TRUE(receiver->TurboMode());
    EXPECT_EQ(recorder.requestCount(PacketCode::TurboMode), 0);
    receiver->StartNotifyDevice();
    uint32_t code = 0;
    EXPECT_EQ(recorder.lastPayload(&code), QByteArray("\0\0\0\1", 4));
    EXPECT_EQ(code, PacketCode::TurboMode);
}

TEST_F(ReceiverDetection, turboModeRefusedWhileConnected_staysUnchanged) {
    connectReceiver();
    // A refusal and a reply with a bad checksum both count as failed, and the mode changes only
    // after a good reply. Each fault is used up by one request, so the third call succeeds.
    recorder.injectFault(RecorderFaultRefuseRequest, PacketCode::TurboMode, 1);
    receiver->SetTurboMode(true);
    EXPECT_FALSE(receiver->TurboMode());
    recorder.injectFault(RecorderFaultBadChecksum, PacketCode::TurboMode, 1);
    receiver->SetTurboMode(true);
    EXPECT_FALSE(receiver->TurboMode());
    receiver->SetTurboMode(true);
    EXPECT_TRUE(receiver->TurboMode());
    // The failed calls were sent too; none is dropped or repeated.
    EXPECT_EQ(recorder.requestCount(PacketCode::TurboMode), 3);
}

TEST_F(ReceiverDetection, exceptionInAnEventHandler_isReportedNotPassedOn) {
    makeReceiver();
    receiver->OnAfterNotifyDevice = [](QObject *) {
        throw EPvrError(42, QStringLiteral("handler failed"));
    };
    EXPECT_NO_THROW(receiver->StartNotifyDevice());
    EXPECT_EQ(ErrorReport::recorded(), QStringList({QStringLiteral("handler failed")}));
    // The error in the handler stops at the receiver: its text is reported and the connection
    // stands.
    EXPECT_TRUE(receiver->FConnected);
}

TEST_F(ReceiverDetection, destruction_killsTheTimerAndKeepsTheLibrary) {
    makeReceiver();
    // With no recorder the start leaves timer 1 running, so the receiver is destroyed while it
    // polls.
    recorder.setPlugged(0);
    receiver->StartNotifyDevice();
    // Copied first, since the field is gone with the receiver. It is used afterwards only as a
    // value to address messages to.
    PwWindow *handle = receiver->FHandle;
    receiver.reset();
    EXPECT_TRUE(tfdllex::IsTFDLLLoaded());
    // The library still holds the window's handle; a notice to it is dropped.
    recorder.setPlugged(1);
    platform::processPendingEvents();
    // A message to a window that no longer exists is answered with 0 and reaches no handler.
    EXPECT_EQ(platform::sendMessage(handle, PW_WM_COMMAND, 3000, 0), 0);
}
