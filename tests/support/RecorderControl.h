#pragma once

// The recorder stand-in's control functions, bound from the very library the
// program loaded, so that a test steers the recorder the receiver talks to.

#include "recorder/RecorderControl.h"

#include <QByteArray>
#include <QString>

struct RecorderControl {
    decltype(&::RecorderInjectFault) injectFault = nullptr;
    decltype(&::RecorderClearFaults) clearFaults = nullptr;
    decltype(&::RecorderSetDiskFolder) setDiskFolder = nullptr;
    decltype(&::RecorderGetDiskFolder) getDiskFolder = nullptr;
    decltype(&::RecorderSetPlugged) setPlugged = nullptr;
    decltype(&::RecorderIsPlugged) isPlugged = nullptr;
    decltype(&::RecorderSetNotices) setNotices = nullptr;
    decltype(&::RecorderSetArrivalsAtRegistration) setArrivalsAtRegistration = nullptr;
    decltype(&::RecorderSetTransferSpeed) setTransferSpeed = nullptr;
    decltype(&::RecorderHoldTransferAt) holdTransferAt = nullptr;
    decltype(&::RecorderReleaseTransfer) releaseTransfer = nullptr;
    decltype(&::RecorderTransferRunning) transferRunning = nullptr;
    decltype(&::RecorderSetEntriesPerPacket) setEntriesPerPacket = nullptr;
    decltype(&::RecorderSetAttributes) setAttributes = nullptr;
    decltype(&::RecorderSetEntryStamp) setEntryStamp = nullptr;
    decltype(&::RecorderSetEntryType) setEntryType = nullptr;
    decltype(&::RecorderSetEntrySize) setEntrySize = nullptr;
    decltype(&::RecorderSetFolderAttributes) setFolderAttributes = nullptr;
    decltype(&::RecorderSetNameFill) setNameFill = nullptr;
    decltype(&::RecorderSetListingLength) setListingLength = nullptr;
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

// Opens the stand-in library file the program loads (or has loaded) and binds
// its control functions; false when the file or a function is missing.
bool bindRecorderControl(const QString &libraryPath, RecorderControl &control);
