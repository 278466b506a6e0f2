#include "Transfer.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

namespace recorder {
namespace {
constexpr size_t ChunkSize = 1 << 20;

void postEnd(PwWindow *window, int commandId, bool success) {
    if (window && window->magic == PW_WINDOW_MAGIC && window->post)
        window->post(window, PW_WM_COMMAND, uintptr_t(uint16_t(commandId)), success ? 1 : 0);
}
} // namespace

Transfer::~Transfer() {
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

bool Transfer::start(Job job) {
    if (m_running)
        return false;
    if (m_worker.joinable())
        m_worker.join();
    std::error_code ec;
    if (fs::is_directory(job.source, ec) || fs::is_directory(job.destination, ec))
        return false;
    std::FILE *in = std::fopen(job.source.c_str(), "rb");
    if (!in)
        return false;
    const int64_t size = int64_t(fs::file_size(job.source, ec));
    fs::path temporary;
    std::FILE *out = nullptr;
    if (job.offset > 0) {
        out = std::fopen(job.destination.c_str(), "r+b");
        if (out && (std::fseek(out, long(job.offset), SEEK_SET) != 0 ||
                    std::fseek(in, long(job.offset), SEEK_SET) != 0)) {
            std::fclose(out);
            out = nullptr;
        }
    } else {
        temporary = job.destination;
        temporary += ".pwpart";
        out = std::fopen(temporary.c_str(), "wb");
    }
    if (ec || !out) {
        std::fclose(in);
        if (out)
            std::fclose(out);
        return false;
    }
    m_cancel = false;
    m_percent = 0;
    {
        std::lock_guard guard(m_holdMutex);
        m_released = false;
    }
    m_running = true;
    m_worker = std::thread(&Transfer::run, this, std::move(job), in, out, temporary, size);
    return true;
}

void Transfer::run(Job job, std::FILE *in, std::FILE *out, fs::path temporary, int64_t size) {
    bool ok = copyAll(job, in, out, size);
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (!temporary.empty()) {
        if (ok)
            fs::rename(temporary, job.destination, ec);
        if (!ok || ec) {
            ok = false;
            fs::remove(temporary, ec);
        }
    }
    if (ok)
        m_percent = 100;
    // The task counts as over before its end is announced, so the next one can start at once.
    m_running = false;
    postEnd(job.window, job.commandId, ok);
}

bool Transfer::copyAll(const Job &job, std::FILE *in, std::FILE *out, int64_t size) {
    std::vector<char> buffer(ChunkSize);
    int64_t done = job.offset;
    const auto started = std::chrono::steady_clock::now();
    bool halfWayDone = false;
    for (;;) {
        if (m_cancel || !job.stillPlugged())
            return false;
        if (!halfWayDone && done * 2 >= size) {
            halfWayDone = true;
            if (job.removeHalfWay) {
                job.unplug();
                return false;
            }
            if (job.failHalfWay)
                return false;
        }
        waitWhileHeld(job);
        if (m_cancel || !job.stillPlugged())
            return false;
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got == 0)
            return !std::ferror(in) && done >= size;
        if (std::fwrite(buffer.data(), 1, got, out) != got)
            return false;
        done += int64_t(got);
        m_percent = size > 0 ? int(std::min<int64_t>(done, size) * 100 / size) : 100;
        if (const int64_t speed = m_speed; speed > 0) {
            const auto due =
                started + std::chrono::microseconds((done - job.offset) * 1000000 / speed);
            std::this_thread::sleep_until(due);
        }
    }
}

void Transfer::waitWhileHeld(const Job &job) {
    std::unique_lock lock(m_holdMutex);
    m_holdChanged.wait(lock, [&] {
        return m_holdAt < 0 || m_percent < m_holdAt || m_released || m_cancel ||
               !job.stillPlugged();
    });
}

void Transfer::cancel() {
    m_cancel = true;
    wake();
}

void Transfer::holdAt(int percent) {
    std::lock_guard guard(m_holdMutex);
    m_holdAt = percent;
    m_released = false;
    m_holdChanged.notify_all();
}

void Transfer::release() {
    std::lock_guard guard(m_holdMutex);
    m_released = true;
    m_holdChanged.notify_all();
}

void Transfer::wake() {
    std::lock_guard guard(m_holdMutex);
    m_holdChanged.notify_all();
}

} // namespace recorder
