/*
 * Keeps the state of one simulated recorder that the library entries and the test controls share,
 * so a fault or plug change made by a test affects the program's next call. Requests go in through
 * commandSend() and their replies come out of read(), while startTask() hands file copies to the
 * Transfer. Control methods mostly change values that these paths look up later, so they must be
 * called before the request they are meant to affect.
 */
#pragma once

// The simulated recorder behind the library entries: plug state, the request
// and reply exchange over its disk, the injected faults and the counters.

#include "Disk.h"
#include "Transfer.h"
#include "Wire.h"
#include "platform/win/WindowAbi.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace recorder {

// Requests and replies share these numbers. CodeSuccess goes both ways: as a reply it reports
// success, as a request it asks for the next directory packet.
enum : uint32_t {
    CodeSuccess = 0x0002,
    CodeFail = 0x0001,
    CodeTurboMode = 0x0102,
    CodeReadDirectory = 0x1002,
    CodeDirectoryData = 0x1003,
    CodeDirectoryEnd = 0x1004,
    CodeDelete = 0x1005,
    CodeMakeDirectory = 0x1007
};

constexpr uint32_t VendorId = 0x11DB;
constexpr uint32_t ProductId = 0x1000;
constexpr uint16_t DeviceVersion = 0x0100;
extern const char DeviceName[];

class SimulatedRecorder {
public:
    static SimulatedRecorder &instance();

    void countCall(const char *entryName);
    long callCount(const std::string &entryName);
    long requestCount(uint32_t code);
    void resetCounters();

    // Library side.
    bool isPlugged() const { return m_plugged; }
    void setPlugged(bool plugged);
    void setNotices(bool enabled) { m_notices = enabled; }
    void setArrivalsAtRegistration(int count) { m_arrivalsAtRegistration = count; }
    bool startPnpNotice(PwWindow *window);
    bool deviceArrival(const char *deviceName);
    bool queryIds(uint32_t &vid, uint32_t &pid);
    bool queryVersion(uint16_t &version);
    bool commandSend(uint32_t code, const uint8_t *payload, int length);
    int read(uint8_t *buffer, int size);
    bool startTask(Transfer::Direction direction, const std::string &first,
                   const std::string &second, PwWindow *window, int commandId, int64_t offset);
    // Handed out without taking m_mutex, so reading the percentage or cancelling does not wait
    // here for a call that holds it.
    Transfer &transfer() { return m_transfer; }

    // Control side.
    void injectFault(int kind, uint32_t requestCode, int count);
    void clearFaults();
    // Takes one hit of a fault of this kind for a request code; false when none is due.
    bool takeFault(int kind, uint32_t requestCode = 0);
    void setDiskFolder(const std::string &folder);
    std::string diskFolder();
    void setEntriesPerPacket(int count);
    void setAttributes(const std::string &recorderPath, int attributes);
    void setStamp(const std::string &recorderPath, EntryStamp stamp);
    // The values and layout of the entries sent.
    void editEntry(const std::string &recorderPath,
                   const std::function<void(EntryOverride &)> &edit);
    void editStyle(const std::function<void(EntryStyle &)> &edit);
    void setListingLength(const std::string &recorderPath, long entries);
    int lastRequest(uint32_t &code, char *payload, int size);
    int lastTask(char *first, char *second, int size, int *commandId);

private:
    SimulatedRecorder();
    ~SimulatedRecorder();

    // Gives the disk with its root set, so methods use this and not m_disk, except where the root
    // itself is set.
    Disk &disk();
    void handle(uint32_t code, const std::vector<uint8_t> &payload);
    void reply(uint32_t requestCode, uint32_t replyCode, const uint8_t *payload = nullptr,
               size_t length = 0);
    void sendNextDirectoryPacket(uint32_t requestCode);
    static std::string pathOf(const std::vector<uint8_t> &payload, size_t offset);
    void postDeviceChange(bool arrival);

    struct Fault {
        int kind;
        uint32_t requestCode;
        // Hits left: -1 for no limit, 0 for used up. Used-up faults stay in the list until
        // clearFaults().
        int remaining;
    };

    // Recursive because methods that hold it call others that lock it again, as commandSend() does
    // with takeFault().
    std::recursive_mutex m_mutex;
    // Atomic because isPlugged() and a transfer's stillPlugged() read it without the mutex.
    std::atomic<bool> m_plugged{true};
    // Not owned: the caller must keep the window alive while notices can still be posted to it.
    PwWindow *m_pnpWindow = nullptr;
    std::atomic<bool> m_notices{true};
    std::atomic<int> m_arrivalsAtRegistration{0};
    Disk m_disk;
    bool m_diskReady = false;
    // Finished packets, the oldest in front; a new request or a plug change empties the queue.
    std::deque<std::vector<uint8_t>> m_replies;
    std::vector<RawEntry> m_listing;
    // Counts the entries sent so far. It can pass m_listing's size when a listing repeats, so it
    // is reduced modulo that size before use as an index.
    size_t m_listingNext = 0;
    bool m_listingActive = false;
    // Entries the active listing sends in all, cycling through m_listing; -1: it never ends.
    std::optional<long> m_listingLength;
    std::map<std::string, long> m_listingLengths;
    size_t m_entriesPerPacket = (MaxPacketSize - HeaderSize) / EntrySize;
    std::vector<Fault> m_faults;
    std::map<std::string, long> m_calls;
    std::map<uint32_t, long> m_requests;
    uint32_t m_lastCode = 0;
    std::vector<uint8_t> m_lastPayload;
    struct TaskRecord {
        std::string first, second;
        int commandId = 0;
    } m_lastTask;
    // Declared last and so destroyed first, before the members that its job's callbacks reach
    // through this object.
    Transfer m_transfer;
};

} // namespace recorder
