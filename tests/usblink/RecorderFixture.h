#pragma once

// A receiver over the recorder stand-in, loaded as the program loads it:
// XP.DLL and Vista.DLL are copied from the build into a temporary installer
// folder and the receiver binds them from there. The stand-in's control
// functions come from the same loaded library, so tests steer the very
// recorder the receiver talks to.

#include "recorder/RecorderControl.h"
#include "tests/support/FastClock.h"
#include "tests/support/TempInstallerFolder.h"
#include "usblink/TopfieldReceiver.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

struct RecorderControl {
    decltype(&::RecorderInjectFault) injectFault = nullptr;
    decltype(&::RecorderClearFaults) clearFaults = nullptr;
    decltype(&::RecorderSetDiskFolder) setDiskFolder = nullptr;
    decltype(&::RecorderGetDiskFolder) getDiskFolder = nullptr;
    decltype(&::RecorderSetPlugged) setPlugged = nullptr;
    decltype(&::RecorderIsPlugged) isPlugged = nullptr;
    decltype(&::RecorderSetNotices) setNotices = nullptr;
    decltype(&::RecorderSetTransferSpeed) setTransferSpeed = nullptr;
    decltype(&::RecorderHoldTransferAt) holdTransferAt = nullptr;
    decltype(&::RecorderReleaseTransfer) releaseTransfer = nullptr;
    decltype(&::RecorderTransferRunning) transferRunning = nullptr;
    decltype(&::RecorderSetEntriesPerPacket) setEntriesPerPacket = nullptr;
    decltype(&::RecorderSetAttributes) setAttributes = nullptr;
    decltype(&::RecorderSetEntryStamp) setEntryStamp = nullptr;
    decltype(&::RecorderCallCount) callCount = nullptr;
    decltype(&::RecorderRequestCount) requestCount = nullptr;
    decltype(&::RecorderResetCounters) resetCounters = nullptr;
    decltype(&::RecorderLastRequest) lastRequest = nullptr;
    decltype(&::RecorderLastTask) lastTask = nullptr;

    // Binds every control function from the loaded library; false when one is missing.
    bool bind(void *library);
    // The last request's payload.
    QByteArray lastPayload(uint32_t *code = nullptr) const;
};

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs the receiver (loading the library) and points the stand-in at the test's disk.
    void makeReceiver();
    // makeReceiver, then StartNotifyDevice with the recorder plugged in.
    void connectReceiver();

    // Files on the recorder's disk, by a '/'-separated path below its root.
    void writeRecorderFile(const QString &relative, const QByteArray &bytes = "data");
    void makeRecorderDir(const QString &relative);
    QString diskPath(const QString &relative) const;

    // Records every event of the receiver by its name, in order.
    void recordEvents();
    // The operation must raise EPvrError with this code and message.
    static void expectPvrError(const std::function<void()> &operation, int code,
                               const char *message);

    // Handles events until the condition holds (a failing test rather than a hang).
    bool waitFor(const std::function<bool()> &condition, double seconds = 20.0);

    testsupport::TempInstallerFolder folder;
    testsupport::FastClock clock{50.0};
    std::unique_ptr<TTopfieldReceiver> receiver;
    RecorderControl recorder;
    QStringList events;
};
