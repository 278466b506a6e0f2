// FTP benchmarks, each side by side with curl against the same local server:
// - upload of a 200 MB file in active mode: our throughput should be at least
//   0.95 of curl's;
// - listing of a folder of 10,000 entries: at most 1.5 times curl's time.
// vsftpd is used when the program runs as root (it is faster than pyftpdlib,
// so the client's own cost shows), else pyftpdlib.
#include "ftplink/TWinInetFTPClient.h"
#include "tests/support/FtpServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

namespace {

constexpr qint64 uploadSize = 200LL * 1024 * 1024;
constexpr int listingEntries = 10000;

// Holds the server and the files the benchmarks share for the whole run. start() must have
// succeeded before url(), curl() or a benchmark uses it; the local files go with the temporary
// folder when the object is destroyed.
struct BenchServer {
    std::unique_ptr<testsupport::FtpServerProcess> server;
    QTemporaryDir local;
    QString uploadFile;
    QString netrc;

    // The server comes first, because the remote folder's place on disk and the credentials are
    // asked of it afterwards. False means that the server did not start, with the reason on
    // stderr.
    bool start() {
        server = testsupport::makeFtpServer(geteuid() == 0 ? QStringLiteral("vsftpd")
                                                           : QStringLiteral("pyftpdlib"));
        if (!server->start()) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(server->failure()));
            return false;
        }
        uploadFile = local.filePath(QStringLiteral("upload.bin"));
        QFile file(uploadFile);
        file.open(QIODevice::WriteOnly);
        QByteArray piece(1024 * 1024, Qt::Uninitialized);
        // The buffer starts uninitialized, so each byte must be set. Since 7 is odd, the low byte
        // of i * 7 runs through all 256 values before it repeats: 0, 7, 14 and so on.
        for (qsizetype i = 0; i < piece.size(); ++i)
            piece[i] = char(i * 7);
        // 200 MiB in pieces of 1 MiB gives 200 writes. uploadSize has to stay a multiple of the
        // piece: the division drops a remainder, and the byte counts reported later would then be
        // too high.
        for (qint64 i = 0; i < uploadSize / piece.size(); ++i)
            file.write(piece);
        file.close();
        const QString many = server->localPath(QStringLiteral("/pub/many"));
        QDir().mkpath(many);
        // Empty files are enough, as only their names are listed. The number is padded to five
        // digits, so 7 gives entry-00007.tap and the last one is entry-09999.tap.
        for (int i = 0; i < listingEntries; ++i) {
            QFile entry(many + QStringLiteral("/entry-%1.tap").arg(i, 5, 10, QLatin1Char('0')));
            entry.open(QIODevice::WriteOnly);
        }
        // curl reads the credentials from a file, not from its command line.
        netrc = local.filePath(QStringLiteral("netrc"));
        QFile credentials(netrc);
        credentials.open(QIODevice::WriteOnly);
        credentials.write(QStringLiteral("machine 127.0.0.1 login %1 password %2\n")
                              .arg(server->user(), server->password())
                              .toUtf8());
        return true;
    }

    QString url(const QString &remotePath) const {
        return QStringLiteral("ftp://127.0.0.1:%1%2").arg(server->port()).arg(remotePath);
    }

    // Runs one curl process to its end and discards what it prints to standard output, so a
    // listing costs no storage here. -s silences the progress meter and -S keeps error messages. A
    // run longer than 120 s counts as failed, as does an exit code other than 0. The start of the
    // process is part of the time the callers measure.
    bool curl(const QStringList &arguments) const {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("curl"),
                      QStringList{QStringLiteral("-s"), QStringLiteral("-S"),
                                  QStringLiteral("--netrc-file"), netrc} +
                          arguments);
        return process.waitForFinished(120000) && process.exitCode() == 0;
    }
};

// Registered benchmark functions receive just their State, so they reach the server through this
// pointer. main sets it before it runs them.
BenchServer *bench = nullptr;
// Mean seconds per iteration under the names that main passes to printRatio; a name recorded again
// replaces the earlier figure.
std::map<std::string, double> secondsPerRun;

// The owner deletes the client as its QObject child, so the caller keeps the owner alive while it
// uses the client. Both callers connect before their timed loop, which keeps the logon out of our
// figures.
TWinInetFTPClient *connectedClient(QObject &owner) {
    auto *client = new TWinInetFTPClient(&owner);
    client->SetServerName(QStringLiteral("127.0.0.1"));
    client->SetServerPort(bench->server->port());
    client->SetUserName(bench->server->user());
    client->SetPassword(bench->server->password());
    client->Connect();
    return client;
}

void record(benchmark::State &state, const char *name, double seconds) {
    secondsPerRun[name] = seconds / double(state.iterations());
}

// The loop keeps its own clock beside the library's, because printRatio needs the seconds after
// the benchmark has ended. Each pass replaces the same remote file.
void BM_UploadOurs(benchmark::State &state) {
    QObject owner;
    TWinInetFTPClient *client = connectedClient(owner);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!client->PutFile(bench->uploadFile, QStringLiteral("/pub/ours.bin")))
            state.SkipWithError("upload failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(state.iterations() * uploadSize);
    record(state, "uploadOurs", total);
}

void BM_UploadCurl(benchmark::State &state) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // "-P -" makes curl use active mode with the address of its control connection, which
        // matches the mode the goal is set for; -T names the file to upload.
        if (!bench->curl({QStringLiteral("-P"), QStringLiteral("-"), QStringLiteral("-T"),
                          bench->uploadFile, bench->url(QStringLiteral("/pub/curl.bin"))}))
            state.SkipWithError("curl failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(state.iterations() * uploadSize);
    record(state, "uploadCurl", total);
}

void BM_ListOurs(benchmark::State &state) {
    QObject owner;
    TWinInetFTPClient *client = connectedClient(owner);
    // Set once outside the loop, so that a timed pass is the listing alone.
    client->SetCurrentDirectory(QStringLiteral("/pub/many"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The count is checked so that a shortened listing cannot pass as a fast one.
        if (client->ListCurrentDirectory().size() != listingEntries)
            state.SkipWithError("listing incomplete");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    record(state, "listOurs", total);
}

// curl logs on for every listing; our client lists on a connection it holds,
// as the installer does.
void BM_ListCurl(benchmark::State &state) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The final slash asks curl for a directory listing; without it curl would try to fetch a
        // file called "many".
        if (!bench->curl({QStringLiteral("-P"), QStringLiteral("-"),
                          bench->url(QStringLiteral("/pub/many/"))}))
            state.SkipWithError("curl failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    record(state, "listCurl", total);
}

// Real time is needed for a fair comparison: curl works in a child process, whose processor time
// is not this process's. The iteration counts are fixed, so both sides of a pair do the same
// amount of work.
BENCHMARK(BM_UploadOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UploadCurl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ListOurs)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ListCurl)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void printRatio(const char *what, const char *ours, const char *curl, bool throughput,
                double goal) {
    // A benchmark left out by a filter on the command line has no entry. Looking it up with []
    // would insert a zero and divide by it or into it.
    if (!secondsPerRun.count(ours) || !secondsPerRun.count(curl))
        return;
    const double ratio = throughput ? secondsPerRun[curl] / secondsPerRun[ours]
                                    : secondsPerRun[ours] / secondsPerRun[curl];
    const bool met = throughput ? ratio >= goal : ratio <= goal;
    std::printf("%s: ours/curl %s = %.3f (goal %s %.2f): %s\n", what,
                throughput ? "throughput" : "time", ratio, throughput ? ">=" : "<=", goal,
                met ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    BenchServer server;
    if (!server.start())
        return 1;
    bench = &server;
    std::printf("server: %s\n", qPrintable(server.server->name()));
    benchmark::RunSpecifiedBenchmarks();
    printRatio("upload 200 MB, active mode", "uploadOurs", "uploadCurl", true, 0.95);
    printRatio("listing of 10,000 entries", "listOurs", "listCurl", false, 1.5);
    benchmark::Shutdown();
    return 0;
}
