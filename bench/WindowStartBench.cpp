// Start-up to the first painted window, and peak memory, of the installer
// against a small Qt Widgets program (window_start_anchor: a title label, a
// line of text and a push button) built the same way, side by side in one run.
// Each sample is a fresh process: this program with --installer (linked as the
// installer is) or the anchor, the two going first in turn. A child that shows
// no window, or shows it on another platform than its pair, ends the benchmark
// with a message and no figure.
#include "bench/FirstPaint.h"
#include "engine/MainForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 21;
constexpr int kChildTimeoutMs = 30000;

// The child ends without destructors, so its empty program folder is the
// parent's, named after "--installer".
int installerChild(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    TMainForm form(folder + QStringLiteral("/Pellwix"), QStringList());
    return bench::showUntilPainted(app, form);
}

// The children's platform: the one asked for, the display there is, or offscreen.
QProcessEnvironment childEnvironment(QString &platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    platform = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platform.isEmpty() && !env.contains(QStringLiteral("DISPLAY")) &&
        !env.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
        platform = QStringLiteral("offscreen");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    }
    return env;
}

struct Sample {
    double ms;
    long kilobytes;
    QByteArray platform; // the one the window was shown on
};

struct Child {
    QString name;
    QString program;
    QStringList arguments;
};

// One child from start to end; nothing when it showed no window.
std::optional<Sample> runChild(const Child &child, const QProcessEnvironment &env, QString &error) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(child.program, child.arguments);
    const bool finished = process.waitForFinished(kChildTimeoutMs);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const QByteArray out = process.readAllStandardOutput();
    const int at = int(out.indexOf(bench::kShown));
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        at < 0) {
        process.kill();
        error = QStringLiteral("the %1 showed no window (exit code %2): %3")
                    .arg(child.name, QString::number(process.exitCode()),
                         QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return std::nullopt;
    }
    const QList<QByteArray> fields = out.mid(at + int(qstrlen(bench::kShown))).trimmed().split(' ');
    const long kilobytes = fields.size() == 2 ? fields.at(1).toLong() : 0;
    if (kilobytes <= 0) {
        error = QStringLiteral("the %1 reported no memory figure").arg(child.name);
        return std::nullopt;
    }
    return Sample{ms, kilobytes, fields.at(0)};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 2 && std::string(argv[1]) == "--installer")
        return installerChild(argc, argv);

    QCoreApplication app(argc, argv);
    QString platform;
    const QProcessEnvironment env = childEnvironment(platform);
    std::printf("children's platform: %s\n",
                platform.isEmpty() ? "the display's default" : qPrintable(platform));
    const QString dir = QCoreApplication::applicationDirPath();
    QTemporaryDir programFolder;
    if (!programFolder.isValid()) {
        std::fprintf(stderr, "bench_window_start failed: no temporary folder\n");
        return 1;
    }
    const Child anchor{QStringLiteral("anchor"), dir + QStringLiteral("/window_start_anchor"), {}};
    const Child installer{QStringLiteral("installer"),
                          QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--installer"), programFolder.path()}};
    std::vector<double> anchorMs, installerMs, timeRatios, anchorKb, installerKb;
    QByteArray shownOn;
    // In pairs, so both of a pair see the same machine; each goes first in
    // every other pair, so that neither gains from the order.
    for (int i = 0; i < kRuns; ++i) {
        const bool anchorFirst = i % 2 == 0;
        QString error;
        const std::optional<Sample> first = runChild(anchorFirst ? anchor : installer, env, error);
        const std::optional<Sample> second =
            first ? runChild(anchorFirst ? installer : anchor, env, error) : std::nullopt;
        if (!first || !second) {
            std::fprintf(stderr, "bench_window_start failed: %s\n", qPrintable(error));
            return 1;
        }
        const Sample *a = anchorFirst ? &*first : &*second;
        const Sample *s = anchorFirst ? &*second : &*first;
        if (s->platform != a->platform || (!shownOn.isEmpty() && a->platform != shownOn)) {
            std::fprintf(stderr, "bench_window_start failed: windows shown on %s and %s\n",
                         a->platform.constData(), s->platform.constData());
            return 1;
        }
        shownOn = a->platform;
        anchorMs.push_back(a->ms);
        installerMs.push_back(s->ms);
        timeRatios.push_back(s->ms / a->ms);
        anchorKb.push_back(double(a->kilobytes));
        installerKb.push_back(double(s->kilobytes));
    }
    std::printf("both windows shown on the platform %s\n", shownOn.constData());
    std::printf("start-up to first painted window (medians of %d pairs): "
                "anchor %.1f ms, installer %.1f ms, ratio %.2f (goal <= 1.2)\n",
                kRuns, median(anchorMs), median(installerMs), median(timeRatios));
    std::printf(
        "peak memory (medians): anchor %.0f KiB, installer %.0f KiB, ratio %.2f (goal <= 1.2)\n",
        median(anchorKb), median(installerKb), median(installerKb) / median(anchorKb));
    return 0;
}
