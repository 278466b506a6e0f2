// Copies between the PC and the recorder, run as a task inside the USB library.

#include "usblink/TopfieldReceiver.h"

#include <QFile>

using namespace tfdllex;

bool TTopfieldReceiver::CopyFile(const QString &Source, const QString &Dest) {
    if (!FConnected)
        return false;
    const bool sourceOnRecorder = !Source.isEmpty() && Source[0] == FDrive;
    const bool destOnRecorder = !Dest.isEmpty() && Dest[0] == FDrive;
    if (sourceOnRecorder == destOnRecorder)
        return false;
    const QByteArray recorderPath = NormalizePath(sourceOnRecorder ? Source : Dest).toLatin1();
    const QByteArray pcPath = QFile::encodeName(sourceOnRecorder ? Dest : Source);

    FCommandLock.lock();
    FDeleteLock.lock();
    FDirLock.lock();
    FCopyLock.lock();
    FCopying = true;
    bool started = false;
    try {
        Fire(OnBeforeCopyFile);
        started = sourceOnRecorder
                      ? Call(UsbTaskFileReceive, pcPath.constData(), recorderPath.constData(),
                             FHandle, int(ReceiverCommand::DownloadEnded)) != 0
                      : Call(UsbTaskFileSend, recorderPath.constData(), pcPath.constData(), FHandle,
                             int(ReceiverCommand::UploadEnded)) != 0;
    } catch (...) {
        FCopying = false;
        ReleaseCopyLocks();
        throw;
    }
    if (started)
        return true;
    FCopying = false;
    FCopyLock.unlock();
    FDirLock.unlock();
    FDeleteLock.unlock();
    FCommandLock.unlock();
    return false;
}

uint16_t TTopfieldReceiver::GetCopyPercent() const {
    return FConnected ? uint16_t(Call(UsbTaskGetPercent)) : 0;
}

void TTopfieldReceiver::ReleaseCopyLocks() {
    FDirLock.unlock();
    FDeleteLock.unlock();
    FCommandLock.unlock();
    FCopyLock.unlock();
}

void TTopfieldReceiver::AbandonTransfer() {
    // A transfer cut off by the loss of the recorder ends here as failed, with
    // its locks given back, so that a wait for its end always ends; the
    // library's late end notice then finds no transfer and is not acted on.
    if (FCopying)
        EndTransfer(false);
}

void TTopfieldReceiver::EndTransfer(bool Success) {
    FCopying = false;
    ReleaseCopyLocks();
    Fire(Success ? OnAfterCopyFile : OnCopyFileFailed);
}
