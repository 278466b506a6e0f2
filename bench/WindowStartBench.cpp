// Start-up to the first shown window, and peak memory, of the installer
// against a bare Qt Widgets window program built the same way, side by side in
// one run. Each sample is a fresh process of this program in one of two modes.
#include "engine/MainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: shows its window, reports the peak memory once it is exposed, and ends.
int child(int argc, char **argv, bool installer)
{
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    QTemporaryDir folder;
    if (installer)
        window = std::make_unique<TMainForm>(folder.path() + QStringLiteral("/Pellwix"), QStringList());
    else
        window = std::make_unique<QWidget>();
    window->show();
    QTimer::singleShot(0, [] {
        std::printf("shown %ld\n", peakKilobytes());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}

struct Sample {
    double ms;
    long kilobytes;
};

Sample runChild(const QString &mode)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), {mode});
    process.waitForFinished(30000);
    const QByteArray out = process.readAllStandardOutput();
    const int at = int(out.indexOf("shown "));
    return {double(timer.nsecsElapsed()) / 1e6, at >= 0 ? out.mid(at + 6).trimmed().toLong() : 0};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return child(argc, argv, false);
    if (argc > 1 && std::string(argv[1]) == "--installer")
        return child(argc, argv, true);

    QCoreApplication app(argc, argv);
    constexpr int kRuns = 15;
    std::vector<double> bareMs, installerMs, bareKb, installerKb;
    for (int i = 0; i < kRuns; ++i) { // interleaved, so both see the same machine
        const Sample b = runChild(QStringLiteral("--bare"));
        const Sample s = runChild(QStringLiteral("--installer"));
        bareMs.push_back(b.ms);
        installerMs.push_back(s.ms);
        bareKb.push_back(double(b.kilobytes));
        installerKb.push_back(double(s.kilobytes));
    }
    const double timeRatio = median(installerMs) / median(bareMs);
    const double memoryRatio = median(installerKb) / median(bareKb);
    std::printf("start-up to first window (median of %d): bare %.1f ms, installer %.1f ms, ratio %.2f "
                "(goal <= 1.2)\n",
                kRuns, median(bareMs), median(installerMs), timeRatio);
    std::printf("peak memory (median): bare %.0f KiB, installer %.0f KiB, ratio %.2f (goal <= 1.2)\n",
                median(bareKb), median(installerKb), memoryRatio);
    return 0;
}
