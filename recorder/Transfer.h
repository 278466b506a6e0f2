#pragma once

// A file transfer task on a thread of its own: it copies through a temporary
// file that replaces the destination only when every byte has arrived, keeps
// a percentage, and posts the end (WM_COMMAND, id, 1 or 0) to the window.

#include "platform/win/WindowAbi.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace recorder {

class Transfer {
public:
    enum class Direction { Upload, Download };

    struct Job {
        std::filesystem::path source;
        std::filesystem::path destination;
        int64_t offset = 0;
        PwWindow *window = nullptr;
        int commandId = 0;
        bool failHalfWay = false;
        bool removeHalfWay = false;
        bool arriveHalfWay = false;
        bool lateEnd = false; // the end notice waits for the next transfer's start
        bool endBeforeReturn = false; // start() returns once the end notice is out
        bool endShortOfFull = false;  // the percentage stops below 100
        bool silentWhenStopped = false; // no end notice after a cancel or a removal
        std::function<bool()> stillPlugged;
        std::function<void()> unplug;
        std::function<void()> announceArrival;
    };

    ~Transfer();

    // False when a transfer still runs or a file cannot be opened.
    bool start(Job job);
    bool isRunning() const { return m_running; }
    int percent() const { return m_percent; }
    void cancel();

    void setSpeed(int64_t bytesPerSecond) { m_speed = bytesPerSecond; }
    void holdAt(int percent);
    void release();
    // Wakes a held transfer so that it sees a removal.
    void wake();

private:
    void run(Job job, int in, int out, std::filesystem::path temporary, int64_t size);
    bool copyAll(const Job &job, int in, int out, int64_t size);
    void waitWhileHeld(const Job &job);
    void postHeldEnd();

    struct EndNotice {
        PwWindow *window = nullptr;
        int commandId = 0;
        bool success = false;
    };

    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_percent{0};
    std::atomic<int64_t> m_speed{0};
    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    int m_holdAt = -1;
    bool m_released = false;
    std::mutex m_endMutex;
    std::optional<EndNotice> m_heldEnd;
};

} // namespace recorder
