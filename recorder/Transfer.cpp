/*
 * Runs one file copy at a time on a worker thread. start() opens both files and launches run(),
 * which calls copyAll() for the bytes, settles the destination file and then reports the end. The
 * caller steers the copy through atomics and a condition variable: cancel, hold, release and speed
 * take effect between chunks. An end notice may be held back in m_heldEnd until the next start().
 */
#include "Transfer.h"

#include "RecorderControl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace recorder {
namespace {
constexpr size_t ChunkSize = RecorderTransferStep;

// The id is cut to 16 bits, as WM_COMMAND carries it in the low word: 70000 would arrive as 4464.
void postEnd(PwWindow *window, int commandId, bool success) {
    if (window && window->magic == PW_WINDOW_MAGIC && window->post)
        window->post(window, PW_WM_COMMAND, uintptr_t(uint16_t(commandId)), success ? 1 : 0);
}
} // namespace

// The worker must be joined, since destroying a joinable std::thread ends the program. Cancelling
// first frees it from a hold or a speed wait.
Transfer::~Transfer() {
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

bool Transfer::start(Job job) {
    if (m_running)
        return false;
    // A finished worker stays joinable, and assigning a new thread over it would end the program.
    if (m_worker.joinable())
        m_worker.join();
    std::error_code ec;
    if (fs::is_directory(job.source, ec) || fs::is_directory(job.destination, ec))
        return false;
    const int in = ::open(job.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    fs::path temporary;
    int out = -1;
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
        // A resumed copy writes straight into the destination, which must already exist, and moves
        // both files to the offset. If it fails, the bytes written so far remain there.
        if (job.offset > 0) {
            out = ::open(job.destination.c_str(), O_WRONLY | O_CLOEXEC);
            if (out >= 0 && (::lseek(out, off_t(job.offset), SEEK_SET) < 0 ||
                             ::lseek(in, off_t(job.offset), SEEK_SET) < 0)) {
                ::close(out);
                out = -1;
            }
        } else {
            // The temporary file lies beside the destination, so the later rename stays within one
            // folder.
            temporary = job.destination;
            temporary += ".pwpart";
            out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
    }
    if (out < 0) {
        ::close(in);
        return false;
    }
    // Flags of the previous task are reset before the thread exists, so a cancel during this one
    // is not wiped out. m_holdAt is kept and applies again.
    m_cancel = false;
    m_percent = 0;
    {
        std::lock_guard guard(m_holdMutex);
        m_released = false;
    }
    m_running = true;
    // A late end notice of the task before comes now, ahead of this task's own.
    postHeldEnd();
    const bool endBeforeReturn = job.endBeforeReturn;
    m_worker =
        std::thread(&Transfer::run, this, std::move(job), in, out, temporary, int64_t(st.st_size));
    // The worker posts its end before it exits, so joining here puts the notice ahead of the
    // return.
    if (endBeforeReturn)
        m_worker.join();
    return true;
}

void Transfer::run(Job job, int in, int out, fs::path temporary, int64_t size) {
    bool ok = copyAll(job, in, out, size);
    // Tells a cancel or removal apart from an ordinary failure, because silentWhenStopped
    // suppresses the notice for the former alone.
    const bool stopped = !ok && (m_cancel || !job.stillPlugged());
    ::close(in);
    // close() stands first so that it runs even after a failed copy. Its own error also counts as
    // a failure.
    ok = ::close(out) == 0 && ok;
    std::error_code ec;
    if (!temporary.empty()) {
        if (ok)
            fs::rename(temporary, job.destination, ec);
        if (!ok || ec) {
            ok = false;
            fs::remove(temporary, ec);
        }
    }
    if (ok && !job.endShortOfFull)
        m_percent = 100;
    const bool silent = job.silentWhenStopped && stopped;
    if (job.lateEnd && !silent) {
        // Stored before m_running falls, so the next start() is sure to find it.
        std::lock_guard guard(m_endMutex);
        m_heldEnd = EndNotice{job.window, job.commandId, ok};
    }
    // The task counts as over before its end is announced, so the next one can start at once.
    m_running = false;
    if (!job.lateEnd && !silent)
        postEnd(job.window, job.commandId, ok);
}

// Swapping the notice out empties m_heldEnd, so it is posted once, and the window is called
// without the lock.
void Transfer::postHeldEnd() {
    std::optional<EndNotice> notice;
    {
        std::lock_guard guard(m_endMutex);
        notice.swap(m_heldEnd);
    }
    if (notice)
        postEnd(notice->window, notice->commandId, notice->success);
}

namespace {
// One chunk: inside the kernel where the file systems allow it, else through a buffer.
ssize_t copyChunk(int in, int out, std::vector<char> &buffer, bool &kernelCopy) {
    // Both ways use the files' own positions, so the fallback carries on where the kernel copy
    // stopped. Once refused, the kernel copy is not tried again for this file.
    if (kernelCopy) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, buffer.size(), 0);
        if (n >= 0)
            return n;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return -1;
        kernelCopy = false;
    }
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got <= 0)
        return got;
    // write() may take fewer bytes than offered, so it repeats until the chunk is out.
    for (ssize_t written = 0; written < got;) {
        const ssize_t n = ::write(out, buffer.data() + written, size_t(got - written));
        if (n < 0)
            return -1;
        written += n;
    }
    return got;
}
} // namespace

bool Transfer::copyAll(const Job &job, int in, int out, int64_t size) {
    std::vector<char> buffer(ChunkSize);
    bool kernelCopy = true;
    int64_t done = job.offset;
    const auto started = std::chrono::steady_clock::now();
    bool halfWayDone = false;
    for (;;) {
        if (m_cancel || !job.stillPlugged())
            return false;
        // Counts from the start of the file: resuming at 600 of 1000 bytes is past half at once,
        // and so is an empty file.
        if (!halfWayDone && done * 2 >= size) {
            halfWayDone = true;
            if (job.removeHalfWay) {
                // No lock is held here, because unplugging comes back through wake(), which takes
                // m_holdMutex.
                job.unplug();
                return false;
            }
            if (job.failHalfWay)
                return false;
            if (job.arriveHalfWay)
                job.announceArrival();
        }
        waitWhileHeld(job);
        // Tested again, as a hold also ends on a cancel or a removal.
        if (m_cancel || !job.stillPlugged())
            return false;
        const ssize_t got = copyChunk(in, out, buffer, kernelCopy);
        if (got < 0)
            return false;
        // End of file before the size measured at the start means the source shrank, which is a
        // failure.
        if (got == 0)
            return done >= size;
        done += int64_t(got);
        // Rounds down, so 999 of 1000 bytes give 99. The min() keeps a growing source from passing
        // 100.
        m_percent = size > 0 ? int(std::min<int64_t>(done, size) * 100 / size) : 100;
        if (job.endShortOfFull)
            m_percent = std::min(int(m_percent), 99);
        // The due time is reckoned from the start of the run, so small delays do not add up: at
        // 1000 bytes a second, 500 copied bytes are due after 0.5 seconds. Time spent in a hold
        // counts too, and the copy then catches up.
        if (const int64_t speed = m_speed; speed > 0) {
            const auto due =
                started + std::chrono::microseconds((done - job.offset) * 1000000 / speed);
            // A cancel or an unplug wakes the wait at once.
            std::unique_lock lock(m_holdMutex);
            m_holdChanged.wait_until(lock, due, [&] { return m_cancel || !job.stillPlugged(); });
        }
    }
}

// Holds before the next chunk once the percentage has reached m_holdAt; a negative value means no
// hold.
void Transfer::waitWhileHeld(const Job &job) {
    std::unique_lock lock(m_holdMutex);
    m_holdChanged.wait(lock, [&] {
        return m_holdAt < 0 || m_percent < m_holdAt || m_released || m_cancel ||
               !job.stillPlugged();
    });
}

// The flag is set before wake() takes the lock, so a waiter either sees it in its test or receives
// the notification.
void Transfer::cancel() {
    m_cancel = true;
    wake();
}

void Transfer::holdAt(int percent) {
    std::lock_guard guard(m_holdMutex);
    m_holdAt = percent;
    // A new hold cancels an earlier release, which would otherwise let the copy run past it.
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
