// The stand-in's control interface for tests (RecorderControl.h).

#include "RecorderControl.h"
#include "SimulatedRecorder.h"

#include <cstdio>
#include <cstring>

// C linkage keeps the names unmangled, so they can be looked up by plain name; the visibility
// attribute exports them even in a build that hides symbols by default.
#define CONTROL_EXPORT extern "C" __attribute__((visibility("default")))

using recorder::SimulatedRecorder;

namespace {
SimulatedRecorder &rec() {
    return SimulatedRecorder::instance();
}
} // namespace

CONTROL_EXPORT void RecorderInjectFault(int kind, uint32_t requestCode, int count) {
    rec().injectFault(kind, requestCode, count);
}
CONTROL_EXPORT void RecorderClearFaults(void) {
    rec().clearFaults();
}

CONTROL_EXPORT void RecorderSetDiskFolder(const char *path) {
    if (path)
        rec().setDiskFolder(path);
}

// Returns the folder's full length without the NUL, even when the copy is cut: with size 4,
// "/tmp/x" stores "/tm" and returns 6. A null buffer just asks for the length.
CONTROL_EXPORT int RecorderGetDiskFolder(char *buffer, int size) {
    const std::string folder = rec().diskFolder();
    if (buffer && size > 0)
        std::snprintf(buffer, size_t(size), "%s", folder.c_str());
    return int(folder.size());
}

CONTROL_EXPORT void RecorderSetPlugged(int plugged) {
    rec().setPlugged(plugged != 0);
}
CONTROL_EXPORT int RecorderIsPlugged(void) {
    return rec().isPlugged() ? 1 : 0;
}
CONTROL_EXPORT void RecorderSetNotices(int enabled) {
    rec().setNotices(enabled != 0);
}
CONTROL_EXPORT void RecorderSetArrivalsAtRegistration(int count) {
    rec().setArrivalsAtRegistration(count);
}

CONTROL_EXPORT void RecorderSetTransferSpeed(int64_t bytesPerSecond) {
    rec().transfer().setSpeed(bytesPerSecond);
}
CONTROL_EXPORT void RecorderHoldTransferAt(int percent) {
    rec().transfer().holdAt(percent);
}
CONTROL_EXPORT void RecorderReleaseTransfer(void) {
    rec().transfer().release();
}
CONTROL_EXPORT int RecorderTransferRunning(void) {
    return rec().transfer().isRunning() ? 1 : 0;
}

CONTROL_EXPORT void RecorderSetEntriesPerPacket(int count) {
    rec().setEntriesPerPacket(count);
}

CONTROL_EXPORT void RecorderSetAttributes(const char *recorderPath, int attributes) {
    if (recorderPath)
        rec().setAttributes(recorderPath, attributes);
}

CONTROL_EXPORT void RecorderSetEntryStamp(const char *recorderPath, int mjd, int hour, int minute,
                                          int second) {
    if (recorderPath)
        rec().setStamp(recorderPath, {mjd, hour, minute, second});
}

// Sets the type alone and leaves the entry's other overrides as they are. Only the low byte is
// kept, so 0x110 becomes 0x10. The lambda borrows its argument by reference, so editEntry() must
// run it before returning.
CONTROL_EXPORT void RecorderSetEntryType(const char *recorderPath, int type) {
    if (recorderPath)
        rec().editEntry(recorderPath, [&](recorder::EntryOverride &o) { o.type = uint8_t(type); });
}

// The size need not match the file's content. A negative one wraps to a huge unsigned value: -1
// becomes 0xFFFFFFFFFFFFFFFF.
CONTROL_EXPORT void RecorderSetEntrySize(const char *recorderPath, int64_t size) {
    if (recorderPath)
        rec().editEntry(recorderPath, [&](recorder::EntryOverride &o) { o.size = uint64_t(size); });
}

// Disk::laidOut() adds these bits to a directory's own attributes with OR, so they can set bits
// there but not clear them.
CONTROL_EXPORT void RecorderSetFolderAttributes(int attributes) {
    rec().editStyle([&](recorder::EntryStyle &s) { s.folderAttributes = uint8_t(attributes); });
}

// The byte that Disk::laidOut() puts after the NUL of a name, so a reader that runs past the NUL
// meets it instead of zeros.
CONTROL_EXPORT void RecorderSetNameFill(int byte) {
    rec().editStyle([&](recorder::EntryStyle &s) { s.nameFill = uint8_t(byte); });
}

CONTROL_EXPORT void RecorderSetListingLength(const char *recorderPath, long entries) {
    if (recorderPath)
        rec().setListingLength(recorderPath, entries);
}

// A null name counts as never called.
CONTROL_EXPORT long RecorderCallCount(const char *entryName) {
    return entryName ? rec().callCount(entryName) : 0;
}
CONTROL_EXPORT long RecorderRequestCount(uint32_t requestCode) {
    return rec().requestCount(requestCode);
}
CONTROL_EXPORT void RecorderResetCounters(void) {
    rec().resetCounters();
}

// The code goes through a local, so a caller that wants only the payload may pass null for it.
CONTROL_EXPORT int RecorderLastRequest(uint32_t *code, char *payload, int size) {
    uint32_t c = 0;
    const int length = rec().lastRequest(c, payload, size);
    if (code)
        *code = c;
    return length;
}

// One size is passed on for both buffers, so give them the same capacity.
CONTROL_EXPORT int RecorderLastTask(char *first, char *second, int size, int *commandId) {
    return rec().lastTask(first, second, size, commandId);
}
