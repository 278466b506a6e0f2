/*
 * Answers requests in the form a USB recorder would, backed by a folder on the host's disk.
 * commandSend() takes a request, handle() works it out against the Disk, and reply() queues a
 * packet that read() later hands over. Directory listings keep their state between requests, one
 * packet per request. File transfers bypass the packets: startTask() resolves the paths and gives
 * a job to m_transfer, whose thread calls back for the plug state. Injected faults are used up
 * along these paths to make them misbehave. m_mutex guards the shared state and is locked again by
 * nested calls, so it must be a mutex its owner can relock.
 */
#include "SimulatedRecorder.h"

#include "RecorderControl.h"
#include "Wire.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <limits>

namespace fs = std::filesystem;

namespace recorder {

// The VID and PID part must keep matching the text that namesOurDevice() looks for, or our own
// notices would not be recognised as ours.
const char DeviceName[] =
    "\\\\?\\USB#VID_11DB&PID_1000#PELLWICK0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

namespace {
fs::path defaultDiskFolder() {
    // "Recorder" beside the library file itself.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&defaultDiskFolder), &info) && info.dli_fname)
        return fs::absolute(fs::path(info.dli_fname)).parent_path() / "Recorder";
    return fs::current_path() / "Recorder";
}

// Compares without regard to case. The lambda takes unsigned char because toupper() is undefined
// for negative values. The name must not be null; deviceArrival() tests that first.
bool namesOurDevice(const char *deviceName) {
    std::string upper(deviceName);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper.find("VID_11DB&PID_1000") != std::string::npos;
}
} // namespace

SimulatedRecorder &SimulatedRecorder::instance() {
    static SimulatedRecorder recorder;
    return recorder;
}

SimulatedRecorder::SimulatedRecorder() = default;

// This only signals the worker; the join happens in Transfer's own destructor.
SimulatedRecorder::~SimulatedRecorder() {
    m_transfer.cancel();
}

// Sets the root on first use, unless setDiskFolder() has already chosen one. It takes no lock
// itself, so callers hold m_mutex.
Disk &SimulatedRecorder::disk() {
    if (!m_diskReady) {
        // The default disk serves the example installation: it has the
        // recorder's usual top folders from the first use on.
        const fs::path root = defaultDiskFolder();
        // Errors go into ec and are ignored, so a folder that cannot be created does not throw
        // here.
        std::error_code ec;
        fs::create_directories(root / "ProgramFiles", ec);
        fs::create_directories(root / "DataFiles", ec);
        m_disk.setRoot(root);
        m_diskReady = true;
    }
    return m_disk;
}

void SimulatedRecorder::countCall(const char *entryName) {
    std::lock_guard guard(m_mutex);
    ++m_calls[entryName];
}

// Looks up with find() rather than [], so asking about an unknown name adds no entry.
long SimulatedRecorder::callCount(const std::string &entryName) {
    std::lock_guard guard(m_mutex);
    const auto it = m_calls.find(entryName);
    return it == m_calls.end() ? 0 : it->second;
}

long SimulatedRecorder::requestCount(uint32_t code) {
    std::lock_guard guard(m_mutex);
    const auto it = m_requests.find(code);
    return it == m_requests.end() ? 0 : it->second;
}

void SimulatedRecorder::resetCounters() {
    std::lock_guard guard(m_mutex);
    m_calls.clear();
    m_requests.clear();
}

// Setting the state it already has does nothing, so no notice is sent twice. A real change in
// either direction drops unread replies and ends a listing in progress.
void SimulatedRecorder::setPlugged(bool plugged) {
    {
        std::lock_guard guard(m_mutex);
        if (m_plugged == plugged)
            return;
        m_plugged = plugged;
        m_replies.clear();
        m_listingActive = false;
    }
    // Comes after m_plugged has changed, since a waiting transfer tests the plug state again when
    // woken.
    m_transfer.wake();
    postDeviceChange(plugged);
}

// Copies the pointer under the lock but calls the window outside it, so the handler does not run
// with this function's lock held.
void SimulatedRecorder::postDeviceChange(bool arrival) {
    PwWindow *window = nullptr;
    {
        std::lock_guard guard(m_mutex);
        window = m_notices ? m_pnpWindow : nullptr;
    }
    if (window && window->magic == PW_WINDOW_MAGIC && window->postDeviceChange)
        window->postDeviceChange(window,
                                 arrival ? PW_DBT_DEVICEARRIVAL : PW_DBT_DEVICEREMOVECOMPLETE,
                                 PW_DBT_DEVTYP_DEVICEINTERFACE, DeviceName);
}

// The window is stored before the loop because postDeviceChange() reads it from m_pnpWindow. It is
// stored while unplugged too, so that a later setPlugged(true) reaches it. With
// m_arrivalsAtRegistration at 2, a plugged recorder announces itself twice here.
bool SimulatedRecorder::startPnpNotice(PwWindow *window) {
    {
        std::lock_guard guard(m_mutex);
        m_pnpWindow = window;
    }
    const bool plugged = m_plugged;
    for (int i = 0; plugged && i < m_arrivalsAtRegistration; ++i)
        postDeviceChange(true);
    return plugged;
}

// A null name counts as ours, so the plug state alone decides then.
bool SimulatedRecorder::deviceArrival(const char *deviceName) {
    return m_plugged && (!deviceName || namesOurDevice(deviceName));
}

// While unplugged the test stops before takeFault(), so the fault stays for a later call. On
// failure vid and pid are left untouched.
bool SimulatedRecorder::queryIds(uint32_t &vid, uint32_t &pid) {
    if (!m_plugged || takeFault(RecorderFaultRefuseIdentification))
        return false;
    vid = VendorId;
    pid = ProductId;
    return true;
}

bool SimulatedRecorder::queryVersion(uint16_t &version) {
    if (!m_plugged || takeFault(RecorderFaultRefuseVersion))
        return false;
    version = DeviceVersion;
    return true;
}

// True means that the request was accepted, not that it succeeded: a failed operation still
// returns true and queues a CodeFail reply. Refused requests are counted and remembered as well,
// and leave earlier replies in the queue.
bool SimulatedRecorder::commandSend(uint32_t code, const uint8_t *payload, int length) {
    std::lock_guard guard(m_mutex);
    ++m_requests[code];
    m_lastCode = code;
    // A null payload or a length of zero or less is stored as empty, which keeps the end pointer
    // equal to the start.
    m_lastPayload.assign(payload, payload + (payload && length > 0 ? length : 0));
    if (!m_plugged || length < 0 || takeFault(RecorderFaultRefuseRequest, code))
        return false;
    // An accepted request discards whatever was left unread, so read() cannot return an answer to
    // an older one.
    m_replies.clear();
    handle(code, m_lastPayload);
    return true;
}

// Takes one whole packet per call. What does not fit is lost: a 20-byte packet read into 8 bytes
// returns 8, and the other 12 are gone. Zero means no reply, no device or no usable buffer.
int SimulatedRecorder::read(uint8_t *buffer, int size) {
    std::lock_guard guard(m_mutex);
    if (!m_plugged || m_replies.empty() || !buffer || size <= 0)
        return 0;
    std::vector<uint8_t> packet = std::move(m_replies.front());
    m_replies.pop_front();
    const size_t count = std::min(packet.size(), size_t(size));
    std::memcpy(buffer, packet.data(), count);
    return int(count);
}

// The path ends at the first zero byte or at the end of the payload, so a missing terminator is
// accepted. An offset at or past the end gives an empty path.
std::string SimulatedRecorder::pathOf(const std::vector<uint8_t> &payload, size_t offset) {
    if (payload.size() <= offset)
        return {};
    const auto begin = payload.begin() + long(offset);
    return std::string(begin, std::find(begin, payload.end(), uint8_t(0)));
}

void SimulatedRecorder::handle(uint32_t code, const std::vector<uint8_t> &payload) {
    // CodeSuccess from the host asks for the next listing packet; any other request abandons the
    // listing.
    if (code != CodeSuccess)
        m_listingActive = false;
    switch (code) {
    case CodeTurboMode:
        reply(code, payload.size() == 4 ? CodeSuccess : CodeFail);
        return;
    case CodeReadDirectory: {
        std::string path = pathOf(payload, 0);
        // A directory is asked for with its closing '\'.
        if (path.size() > 1 && path.back() == '\\')
            path.pop_back();
        auto listing = disk().list(path);
        if (!listing) {
            reply(code, CodeFail);
            return;
        }
        m_listing = std::move(*listing);
        m_listingNext = 0;
        m_listingActive = true;
        // Cleared first, or a length set for the folder listed before would carry over. The lookup
        // uses the path without its closing '\', so setListingLength() must be given it in that
        // form.
        m_listingLength.reset();
        if (const auto it = m_listingLengths.find(path); it != m_listingLengths.end())
            m_listingLength = it->second;
        sendNextDirectoryPacket(code);
        return;
    }
    case CodeSuccess:
        // Without a listing in progress the request is accepted but gets no reply.
        if (m_listingActive)
            sendNextDirectoryPacket(code);
        return;
    case CodeDelete:
        reply(code, disk().remove(pathOf(payload, 0)) ? CodeSuccess : CodeFail);
        return;
    case CodeMakeDirectory: {
        // The first two bytes hold the big-endian length of the rest: 00 03 '\' 'A' 00 is 5 bytes,
        // and 5 - 2 = 3. The size test comes first so that get16() has its two bytes.
        const bool framed = payload.size() >= 3 && get16(payload.data()) == payload.size() - 2;
        reply(code, framed && disk().makeDirectory(pathOf(payload, 2)) ? CodeSuccess : CodeFail);
        return;
    }
    default:
        reply(code, CodeFail);
    }
}

// A set length replaces the true one, and entries repeat to fill it. With 5 entries, a length of
// 12 and 4 per packet, the packets hold 0-3, then 4 0 1 2, then 3 4 0 1. A negative length keeps
// the listing going.
void SimulatedRecorder::sendNextDirectoryPacket(uint32_t requestCode) {
    const size_t total = m_listing.size();
    const bool endless = m_listingLength && *m_listingLength < 0;
    const size_t due = endless           ? std::numeric_limits<size_t>::max()
                       : m_listingLength ? size_t(*m_listingLength)
                                         : total;
    // The end is a packet of its own, asked for after the last data packet. An empty folder
    // without a set length gets it at once.
    if (m_listingNext >= due) {
        m_listingActive = false;
        m_listing.clear();
        reply(requestCode, CodeDirectoryEnd);
        return;
    }
    // The listing of an empty folder, when it is given a length, sends packets without entries.
    const size_t count = std::min(m_entriesPerPacket, due - m_listingNext);
    // With no entries the data stays empty, and the loop below is skipped, which also avoids a
    // remainder by zero.
    std::vector<uint8_t> data(total == 0 ? 0 : count * EntrySize);
    for (size_t i = 0; i < count && total > 0; ++i)
        std::memcpy(data.data() + i * EntrySize, m_listing[(m_listingNext + i) % total].data(),
                    EntrySize);
    m_listingNext += count;
    reply(requestCode, CodeDirectoryData, data.data(), data.size());
}

// The order of the faults matters. Those that change code or payload come before makePacket(), so
// the packet is still well formed; those after it damage the finished bytes.
void SimulatedRecorder::reply(uint32_t requestCode, uint32_t replyCode, const uint8_t *payload,
                              size_t length) {
    if (takeFault(RecorderFaultEmptyReply, requestCode))
        return;
    if (takeFault(RecorderFaultWrongReplyCode, requestCode))
        replyCode = replyCode == CodeDirectoryData || replyCode == CodeDirectoryEnd
                        ? uint32_t(CodeSuccess)
                        : uint32_t(0x0003);
    // takeFault() stands last so that a packet that cannot be cut does not use up the fault.
    if (replyCode == CodeDirectoryData && length > 108 &&
        takeFault(RecorderFaultCutDirectoryData, requestCode))
        length -= 108;
    std::vector<uint8_t> packet = makePacket(replyCode, payload, length);
    // Byte 3 is the low byte of the checksum, so one flipped bit makes it wrong.
    if (takeFault(RecorderFaultBadChecksum, requestCode))
        packet[3] ^= 1;
    // The checksum starts at byte 4, so it stays right while the length lies: an 8-byte packet
    // claims 18.
    if (takeFault(RecorderFaultLengthTooLarge, requestCode))
        put16(packet.data(), uint32_t(std::min<size_t>(packet.size() + 10, 0xFFFF)));
    // Seven bytes are one fewer than HeaderSize.
    if (takeFault(RecorderFaultShortReply, requestCode))
        packet.resize(7);
    m_replies.push_back(std::move(packet));
}

// For an upload, first is the recorder path and second the host file; for a download it is the
// other way round. The task is remembered for lastTask() even when refused.
bool SimulatedRecorder::startTask(Transfer::Direction direction, const std::string &first,
                                  const std::string &second, PwWindow *window, int commandId,
                                  int64_t offset) {
    std::lock_guard guard(m_mutex);
    m_lastTask = {first, second, commandId};
    if (!m_plugged || takeFault(RecorderFaultRefuseTask))
        return false;
    const bool upload = direction == Transfer::Direction::Upload;
    const auto recorderFile = disk().resolve(upload ? first : second);
    if (!recorderFile || (upload ? first : second) == "\\")
        return false;
    Transfer::Job job;
    job.source = upload ? fs::path(second) : *recorderFile;
    job.destination = upload ? *recorderFile : fs::path(first);
    job.offset = offset;
    job.window = window;
    job.commandId = commandId;
    // Faults are taken before the transfer starts, so they are used up even if start() then fails.
    job.failHalfWay = takeFault(RecorderFaultFailTransfer);
    job.removeHalfWay = takeFault(RecorderFaultRemoveDuringTransfer);
    job.arriveHalfWay = takeFault(RecorderFaultArrivalDuringTransfer);
    job.lateEnd = takeFault(RecorderFaultLateEndNotice);
    job.endBeforeReturn = takeFault(RecorderFaultEndBeforeTaskReturns);
    job.endShortOfFull = takeFault(RecorderFaultEndBeforeFullPercent);
    job.silentWhenStopped = takeFault(RecorderFaultNoEndNoticeAfterCancel);
    // These run on the transfer's thread, and the two below take m_mutex there.
    job.stillPlugged = [this] { return bool(m_plugged); };
    job.unplug = [this] { setPlugged(false); };
    job.announceArrival = [this] { postDeviceChange(true); };
    return m_transfer.start(std::move(job));
}

// Texts too long for size are cut and still terminated. A command id of 0 reads as no task.
int SimulatedRecorder::lastTask(char *first, char *second, int size, int *commandId) {
    std::lock_guard guard(m_mutex);
    if (first && size > 0)
        std::snprintf(first, size_t(size), "%s", m_lastTask.first.c_str());
    if (second && size > 0)
        std::snprintf(second, size_t(size), "%s", m_lastTask.second.c_str());
    if (commandId)
        *commandId = m_lastTask.commandId;
    return m_lastTask.commandId != 0;
}

void SimulatedRecorder::injectFault(int kind, uint32_t requestCode, int count) {
    std::lock_guard guard(m_mutex);
    m_faults.push_back({kind, requestCode, count});
}

void SimulatedRecorder::clearFaults() {
    std::lock_guard guard(m_mutex);
    m_faults.clear();
}

// The first matching fault in order of injection wins. A request code of 0 in the fault matches
// any request, and a negative count never runs out. Spent faults stay in the list at 0 and are
// passed over until clearFaults().
bool SimulatedRecorder::takeFault(int kind, uint32_t requestCode) {
    std::lock_guard guard(m_mutex);
    for (Fault &fault : m_faults) {
        if (fault.kind != kind || fault.remaining == 0 ||
            (fault.requestCode != 0 && fault.requestCode != requestCode))
            continue;
        if (fault.remaining > 0)
            --fault.remaining;
        return true;
    }
    return false;
}

void SimulatedRecorder::setDiskFolder(const std::string &folder) {
    std::lock_guard guard(m_mutex);
    m_disk.setRoot(fs::path(folder));
    // Keeps disk() from replacing this root with the default one.
    m_diskReady = true;
}

std::string SimulatedRecorder::diskFolder() {
    std::lock_guard guard(m_mutex);
    return disk().root().string();
}

// The upper limit keeps a full packet within the 16-bit length field. Zero or less selects that
// limit, so a packet has room for at least one entry and a listing moves on.
void SimulatedRecorder::setEntriesPerPacket(int count) {
    std::lock_guard guard(m_mutex);
    const size_t most = (MaxPacketSize - HeaderSize) / EntrySize;
    m_entriesPerPacket = count <= 0 ? most : std::min(size_t(count), most);
}

void SimulatedRecorder::setAttributes(const std::string &recorderPath, int attributes) {
    std::lock_guard guard(m_mutex);
    disk().setAttributes(recorderPath, uint8_t(attributes));
}

void SimulatedRecorder::setStamp(const std::string &recorderPath, EntryStamp stamp) {
    std::lock_guard guard(m_mutex);
    disk().setStamp(recorderPath, stamp);
}

// The edit runs under m_mutex, so a request from another thread cannot see it half done.
void SimulatedRecorder::editEntry(const std::string &recorderPath,
                                  const std::function<void(EntryOverride &)> &edit) {
    std::lock_guard guard(m_mutex);
    edit(disk().overrideOf(recorderPath));
}

void SimulatedRecorder::editStyle(const std::function<void(EntryStyle &)> &edit) {
    std::lock_guard guard(m_mutex);
    edit(disk().style());
}

void SimulatedRecorder::setListingLength(const std::string &recorderPath, long entries) {
    std::lock_guard guard(m_mutex);
    m_listingLengths[recorderPath] = entries;
}

// Returns the full payload length even when less was copied: 20 bytes with a size of 8 copies 8
// and returns 20. No terminator is added.
int SimulatedRecorder::lastRequest(uint32_t &code, char *payload, int size) {
    std::lock_guard guard(m_mutex);
    code = m_lastCode;
    if (payload && size > 0)
        std::memcpy(payload, m_lastPayload.data(), std::min(m_lastPayload.size(), size_t(size)));
    return int(m_lastPayload.size());
}

} // namespace recorder
