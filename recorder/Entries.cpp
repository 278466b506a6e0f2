// The 25 entries of the recorder's USB library, with C linkage, over the
// simulated recorder. Each entry counts its calls for the tests.

#include "SimulatedRecorder.h"
#include "Wire.h"

#include <cstring>

// Default visibility keeps an entry findable by name in a build that hides its symbols, and C
// linkage leaves that name unmangled.
#define TFDLL_EXPORT extern "C" __attribute__((visibility("default")))

using recorder::SimulatedRecorder;

namespace {
// The name is the key that callCount() looks up, so it must match letter for letter what a test
// asks for. Counting comes before the entry's work, so a call that the recorder refuses is counted
// too.
SimulatedRecorder &counted(const char *entry) {
    SimulatedRecorder &r = SimulatedRecorder::instance();
    r.countCall(entry);
    return r;
}
const uint8_t *bytes(const void *p) {
    return static_cast<const uint8_t *>(p);
}
uint8_t *bytes(void *p) {
    return static_cast<uint8_t *>(p);
}
} // namespace

TFDLL_EXPORT int InitDevice() {
    counted("InitDevice");
    return 1;
}

// A null name passes while the recorder is plugged; a given name must also hold the recorder's
// ids.
TFDLL_EXPORT int DeviceArrival(const char *deviceName) {
    return counted("DeviceArrival").deviceArrival(deviceName) ? 1 : 0;
}

TFDLL_EXPORT int DeviceRemoval(const char *) {
    counted("DeviceRemoval");
    return 1;
}

TFDLL_EXPORT int GetDeviceVidPid(uint32_t *vid, uint32_t *pid) {
    uint32_t v = 0, p = 0;
    // The null checks short-circuit: a call lacking either pointer is not counted and uses up no
    // injected fault. Both outputs stay untouched unless the query succeeds.
    if (!vid || !pid || !counted("GetDeviceVidPid").queryIds(v, p))
        return 0;
    *vid = v;
    *pid = p;
    return 1;
}

TFDLL_EXPORT int StartPnpNotice(PwWindow *window) {
    return counted("StartPnpNotice").startPnpNotice(window) ? 1 : 0;
}

// Reports the plug state and opens nothing, so there is no handle to close.
TFDLL_EXPORT int TryDeviceOpen() {
    return counted("TryDeviceOpen").isPlugged() ? 1 : 0;
}

TFDLL_EXPORT int GetDeviceVersion(uint16_t *version) {
    uint16_t v = 0;
    if (!version || !counted("GetDeviceVersion").queryVersion(v))
        return 0;
    *version = v;
    return 1;
}

// Raw writes are not part of this recorder's exchange: every request is framed by UsbCommandSend.
TFDLL_EXPORT int UsbWrite(const void *, int) {
    counted("UsbWrite");
    return 0;
}

// One call takes one reply packet and returns the bytes copied, or 0 when no reply waits.
TFDLL_EXPORT int UsbRead(void *buffer, int size) {
    return counted("UsbRead").read(bytes(buffer), size);
}

TFDLL_EXPORT int UsbCommandSend(uint32_t code, const void *payload, int length) {
    // A null payload forces the length to 0, so null with length 5 goes out as a request without
    // data. A negative length beside a real pointer is passed on and refused.
    return counted("UsbCommandSend").commandSend(code, bytes(payload), payload ? length : 0) ? 1
                                                                                             : 0;
}

// This entry and the conversions down to MakeMjd work on the caller's data alone and leave the
// recorder and its call counts untouched.
TFDLL_EXPORT int GetCrc16(const void *data, int length) {
    return data && length > 0 ? recorder::crc16(bytes(data), size_t(length)) : 0;
}

TFDLL_EXPORT int Get16bit(const void *p) {
    return p ? int(recorder::get16(bytes(p))) : 0;
}
TFDLL_EXPORT int Get24bit(const void *p) {
    return p ? int(recorder::get24(bytes(p))) : 0;
}
TFDLL_EXPORT int Get32bit(const void *p) {
    // The result is signed, so a stored 0xFFFFFFFF comes back as -1. Null gives 0, the same as a
    // stored zero.
    return p ? int(recorder::get32(bytes(p))) : 0;
}

TFDLL_EXPORT int Put16bit(void *p, int value) {
    if (!p)
        return 0;
    recorder::put16(bytes(p), uint32_t(value));
    return 1;
}

TFDLL_EXPORT int Put24bit(void *p, int value) {
    if (!p)
        return 0;
    // The cast keeps a negative value's bit pattern: -1 is handed on as 0xFFFFFFFF.
    recorder::put24(bytes(p), uint32_t(value));
    return 1;
}

TFDLL_EXPORT int Put32bit(void *p, int value) {
    if (!p)
        return 0;
    recorder::put32(bytes(p), uint32_t(value));
    return 1;
}

// The fifth output is the day of the week, 0 for Sunday.
TFDLL_EXPORT int ExtractMjd(int mjd, uint16_t *year, uint8_t *month, uint8_t *day,
                            uint8_t *weekDay) {
    if (!year || !month || !day || !weekDay)
        return 0;
    int y, m, d, w;
    // Just the low 16 bits count: 65536 is taken as day 0 and -1 as day 65535.
    recorder::extractMjd(mjd & 0xFFFF, y, m, d, w);
    *year = uint16_t(y);
    *month = uint8_t(m);
    *day = uint8_t(d);
    *weekDay = uint8_t(w);
    return 1;
}

TFDLL_EXPORT int MakeMjd(int year, int month, int day) {
    return recorder::makeMjd(year, month, day);
}

namespace {
// The destination comes first and the source second: recorder then PC for an upload, PC then
// recorder for a download. Swapping them would still compile, as both are plain strings.
int startTask(recorder::Transfer::Direction direction, const char *first, const char *second,
              PwWindow *window, int commandId, int64_t offset) {
    // Checked before the paths become std::string arguments, because building a string from null
    // is undefined.
    if (!first || !second)
        return 0;
    return SimulatedRecorder::instance().startTask(direction, first, second, window, commandId,
                                                   offset)
               ? 1
               : 0;
}
} // namespace

TFDLL_EXPORT int UsbTaskFileSend(const char *recorderPath, const char *pcPath, PwWindow *window,
                                 int commandId) {
    counted("UsbTaskFileSend");
    return startTask(recorder::Transfer::Direction::Upload, recorderPath, pcPath, window, commandId,
                     0);
}

TFDLL_EXPORT int UsbTaskFileSendPosi(const char *recorderPath, const char *pcPath, PwWindow *window,
                                     int commandId, int64_t position) {
    counted("UsbTaskFileSendPosi");
    return startTask(recorder::Transfer::Direction::Upload, recorderPath, pcPath, window, commandId,
                     position);
}

TFDLL_EXPORT int UsbTaskGetPercent() {
    return counted("UsbTaskGetPercent").transfer().percent();
}

TFDLL_EXPORT int UsbTaskCancel() {
    // The answer is 1 whether or not a transfer was running.
    counted("UsbTaskCancel").transfer().cancel();
    return 1;
}

TFDLL_EXPORT int UsbTaskFileReceive(const char *pcPath, const char *recorderPath, PwWindow *window,
                                    int commandId) {
    counted("UsbTaskFileReceive");
    return startTask(recorder::Transfer::Direction::Download, pcPath, recorderPath, window,
                     commandId, 0);
}

TFDLL_EXPORT int UsbTaskFileReceivePosi(const char *pcPath, const char *recorderPath,
                                        PwWindow *window, int commandId, int64_t position) {
    counted("UsbTaskFileReceivePosi");
    return startTask(recorder::Transfer::Direction::Download, pcPath, recorderPath, window,
                     commandId, position);
}
