/*
 * Looks up the control functions of the recorder library by name, so that a test can call them
 * through plain function pointers. bindRecorderControl() loads the library from its path and
 * passes the handle to bind(), which fills the pointers. They stay null until then, so calls such
 * as lastPayload() need a successful bind first.
 */
#include "tests/support/RecorderControl.h"

#include "platform/win/SharedLibrary.h"

#include <QFileInfo>

namespace {
// The pointer type F is deduced from the member, so the cast takes its signature from the
// declaration in the header. A name that is not found leaves null in the member and gives false.
template <typename F> bool bindOne(void *library, F &function, const char *name) {
    function = reinterpret_cast<F>(platform::librarySymbol(library, name));
    return function != nullptr;
}
} // namespace

// The &= does not short-circuit, so a missing name does not keep the later ones from being looked
// up. The result is false as soon as one lookup failed, with the found functions bound all the
// same.
bool RecorderControl::bind(void *library) {
    bool ok = true;
    ok &= bindOne(library, injectFault, "RecorderInjectFault");
    ok &= bindOne(library, clearFaults, "RecorderClearFaults");
    ok &= bindOne(library, setDiskFolder, "RecorderSetDiskFolder");
    ok &= bindOne(library, getDiskFolder, "RecorderGetDiskFolder");
    ok &= bindOne(library, setPlugged, "RecorderSetPlugged");
    ok &= bindOne(library, isPlugged, "RecorderIsPlugged");
    ok &= bindOne(library, setNotices, "RecorderSetNotices");
    ok &= bindOne(library, setArrivalsAtRegistration, "RecorderSetArrivalsAtRegistration");
    ok &= bindOne(library, setTransferSpeed, "RecorderSetTransferSpeed");
    ok &= bindOne(library, holdTransferAt, "RecorderHoldTransferAt");
    ok &= bindOne(library, releaseTransfer, "RecorderReleaseTransfer");
    ok &= bindOne(library, transferRunning, "RecorderTransferRunning");
    ok &= bindOne(library, setEntriesPerPacket, "RecorderSetEntriesPerPacket");
    ok &= bindOne(library, setAttributes, "RecorderSetAttributes");
    ok &= bindOne(library, setEntryStamp, "RecorderSetEntryStamp");
    ok &= bindOne(library, setEntryType, "RecorderSetEntryType");
    ok &= bindOne(library, setEntrySize, "RecorderSetEntrySize");
    ok &= bindOne(library, setFolderAttributes, "RecorderSetFolderAttributes");
    ok &= bindOne(library, setNameFill, "RecorderSetNameFill");
    ok &= bindOne(library, setListingLength, "RecorderSetListingLength");
    ok &= bindOne(library, callCount, "RecorderCallCount");
    ok &= bindOne(library, requestCount, "RecorderRequestCount");
    ok &= bindOne(library, resetCounters, "RecorderResetCounters");
    ok &= bindOne(library, lastRequest, "RecorderLastRequest");
    ok &= bindOne(library, lastTask, "RecorderLastTask");
    return ok;
}

// Lets the library copy the payload into a buffer of 65536 bytes, then cuts the buffer to the
// length it returned: a length of 12 leaves 12 bytes. The code is received in a local variable, so
// a caller may pass null when it wants the payload alone.
QByteArray RecorderControl::lastPayload(uint32_t *code) const {
    QByteArray payload(0x10000, '\0');
    uint32_t c = 0;
    const int length = lastRequest(&c, payload.data(), int(payload.size()));
    if (code)
        *code = c;
    payload.truncate(length);
    return payload;
}

bool bindRecorderControl(const QString &libraryPath, RecorderControl &control)
{
    // The loader takes folder and file name apart, and a relative path is made absolute first.
    const QFileInfo file(libraryPath);
    void *library = platform::loadLibrary(file.absolutePath(), file.fileName());
    return library && control.bind(library);
}
