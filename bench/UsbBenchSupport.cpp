/*
 * Prepares a receiver over a temporary folder, makes its callback-driven copy a blocking call and
 * runs the registered benchmarks. The constructor puts the library and the disk folder in place
 * before it creates the receiver, and names the disk before it starts the device notification.
 * copy() then relies on that receiver until the destructor releases it.
 */
#include "UsbBenchSupport.h"

#include "platform/core/Waits.h"
#include "platform/win/SharedLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

UsbBench::UsbBench() {
    const QString bin = QStringLiteral(PELLWICK_RUNTIME_DIR "/");
    QFile::copy(bin + QStringLiteral("XP.DLL"), folder() + QStringLiteral("XP.DLL"));
    QDir().mkpath(disk() + QStringLiteral("ProgramFiles"));
    tfdllex::SetLibraryFolder(folder());
    tfdllex::SelectVistaDriver(false);
    m_receiver = std::make_unique<TTopfieldReceiver>(nullptr);
    using SetFolder = void (*)(const char *);
    auto setDisk = reinterpret_cast<SetFolder>(
        platform::librarySymbol(tfdllex::TFDLLHandle, "RecorderSetDiskFolder"));
    if (!m_receiver->FDLLLoaded || !setDisk)
        return;
    setDisk(QFile::encodeName(disk()).constData());
    m_receiver->StartNotifyDevice();
}

UsbBench::~UsbBench() {
    // The receiver goes before the library it was created on is unloaded.
    m_receiver.reset();
    tfdllex::UnloadTFDLL();
}

bool UsbBench::copy(const QString &source, const QString &dest) {
    bool ended = false;
    bool failed = false;
    m_receiver->OnAfterCopyFile = [&](QObject *) { ended = true; };
    m_receiver->OnCopyFileFailed = [&](QObject *) { ended = failed = true; };
    if (!m_receiver->CopyFile(source, dest))
        return false;
    // CopyFile returning true means only that the copy has started; either callback ends the wait,
    // and the failure one also sets the result.
    platform::waitUntil([&] { return ended; });
    return !failed;
}

int runBenchmarks(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
