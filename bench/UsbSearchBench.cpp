// FindFirst and FindNext over recorder folders of 1,000, 10,000 and 100,000
// entries: one directory read and a walk over every entry. The cost should
// grow linearly with the number of entries (the reported complexity is O(N)).

#include "UsbBenchSupport.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {
void BM_FindFirstFindNext(benchmark::State &state) {
    UsbBench bench;
    if (!bench.isReady()) {
        state.SkipWithError("the recorder stand-in did not connect");
        return;
    }
    const int count = int(state.range(0));
    const QString dir = bench.disk() + QStringLiteral("ProgramFiles/");
    for (int i = 0; i < count; ++i) {
        QFile f(dir + QStringLiteral("entry%1.tap").arg(i, 6, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
    }
    TTopfieldReceiver &receiver = bench.receiver();
    int64_t found = 0;
    for (auto _ : state) {
        TTopfieldSearchRec f;
        int result = receiver.FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f);
        while (result == 0) {
            ++found;
            result = receiver.FindNext(f);
        }
        receiver.FindClose(f);
    }
    if (found != int64_t(state.iterations()) * count)
        state.SkipWithError("the search did not return every entry");
    state.SetComplexityN(count);
    state.SetItemsProcessed(found);
}
BENCHMARK(BM_FindFirstFindNext)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    return runBenchmarks(argc, argv);
}
