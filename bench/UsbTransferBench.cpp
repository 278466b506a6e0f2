// A 200 MB upload and download through the recorder stand-in, each against a
// plain copy of the same file on the same disk, timed in the same run. The
// counters upload_ratio and download_ratio are the USB copy's throughput as
// a share of the plain copy's; the goal is at least 0.8.

#include "UsbBenchSupport.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <random>

namespace {
// 200 MiB, or 209,715,200 bytes: exactly 200 of the blocks that writeTestFile writes.
constexpr qint64 FileSize = qint64(200) << 20;

// The fixed seed gives the same bytes in every run, and random data leaves a file system nothing
// to gain from compression or holes.
void writeTestFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    std::mt19937_64 random(42);
    QByteArray block(1 << 20, '\0');
    for (qint64 done = 0; done < FileSize; done += block.size()) {
        // Eight bytes are filled at a time; the block size is a multiple of 8, so no tail stays
        // zero.
        for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
            const uint64_t v = random();
            memcpy(block.data() + i, &v, 8);
        }
        f.write(block);
    }
}

template <typename F> double seconds(F &&work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Overwriting is needed from the second iteration on, when the target already exists. A failed
// copy throws, as no error code is passed.
void plainCopy(const QString &from, const QString &to) {
    std::filesystem::copy_file(QFile::encodeName(from).toStdString(),
                               QFile::encodeName(to).toStdString(),
                               std::filesystem::copy_options::overwrite_existing);
}

// Each iteration times four copies: plain up, USB up, plain back, USB down. Taking the plain
// copies in between lets both kinds meet similar disk conditions.
void BM_UsbCopyAgainstPlainCopy(benchmark::State &state) {
    UsbBench bench;
    if (!bench.isReady()) {
        state.SkipWithError("the recorder stand-in did not connect");
        return;
    }
    const QString source = bench.folder() + QStringLiteral("source.bin");
    writeTestFile(source);
    double plainUp = 0, usbUp = 0, plainDown = 0, usbDown = 0;
    for (auto _ : state) {
        const double plain =
            seconds([&] { plainCopy(source, bench.disk() + QStringLiteral("plain.bin")); });
        bool ok = true;
        const double up =
            seconds([&] { ok = bench.copy(source, QStringLiteral("#:\\ProgramFiles\\big.bin")); });
        // Reads the file that the USB upload has just written, so it must come after it.
        const double plainBack = seconds([&] {
            plainCopy(bench.disk() + QStringLiteral("ProgramFiles/big.bin"),
                      bench.folder() + QStringLiteral("plain.back"));
        });
        const double down = seconds([&] {
            // A failed upload skips the download and keeps ok false.
            ok = ok && bench.copy(QStringLiteral("#:\\ProgramFiles\\big.bin"),
                                  bench.folder() + QStringLiteral("usb.back"));
        });
        if (!ok) {
            state.SkipWithError("a copy failed");
            return;
        }
        // The reported time covers the two USB copies; the plain ones serve the ratios alone.
        state.SetIterationTime(up + down);
        plainUp += plain;
        usbUp += up;
        plainDown += plainBack;
        usbDown += down;
    }
    // Doubled, since an iteration moves the file up and down.
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize * 2);
    // With equal bytes the throughput share is plain time over USB time: 1.2 s against 1.5 s gives
    // 0.8.
    state.counters["upload_ratio"] = plainUp / usbUp;
    state.counters["download_ratio"] = plainDown / usbDown;
    state.counters["plain_MBps"] = double(state.iterations()) * 200.0 / plainUp;
    state.counters["upload_MBps"] = double(state.iterations()) * 200.0 / usbUp;
    state.counters["download_MBps"] = double(state.iterations()) * 200.0 / usbDown;
}
BENCHMARK(BM_UsbCopyAgainstPlainCopy)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    return runBenchmarks(argc, argv);
}
