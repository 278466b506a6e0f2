// Copies between the PC and the recorder, run as a task inside the USB library.

#include "usblink/TopfieldReceiver.h"

#include "platform/core/Windows1252.h"

#include <QFile>
#include <algorithm>

using namespace tfdllex;

bool TTopfieldReceiver::CopyFile(const QString &Source, const QString &Dest) {
    if (!FConnected)
        return false;
    const bool sourceOnRecorder = !Source.isEmpty() && Source[0] == FDrive;
    const bool destOnRecorder = !Dest.isEmpty() && Dest[0] == FDrive;
    if (sourceOnRecorder == destOnRecorder)
        return false;
    // A recorder path its code page cannot carry starts nothing.
    const std::optional<QByteArray> recorderPath =
        platform::encodeWindows1252(NormalizePath(sourceOnRecorder ? Source : Dest));
    if (!recorderPath)
        return false;
    const QByteArray pcPath = QFile::encodeName(sourceOnRecorder ? Dest : Source);

    FCommandLock.lock();
    FDeleteLock.lock();
    FDirLock.lock();
    FCopyLock.lock();
    FCopying = true;
    m_taskEndCommand = FreeEndCommand(sourceOnRecorder ? ReceiverCommand::DownloadEnded
                                                       : ReceiverCommand::UploadEnded);
    bool started = false;
    try {
        Fire(OnBeforeCopyFile);
        started = sourceOnRecorder ? Call(UsbTaskFileReceive, pcPath.constData(),
                                          recorderPath->constData(), FHandle, m_taskEndCommand) != 0
                                   : Call(UsbTaskFileSend, recorderPath->constData(),
                                          pcPath.constData(), FHandle, m_taskEndCommand) != 0;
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
    // A transfer cut off by the loss of the recorder or by a failed
    // identification ends here as failed, with its locks given back, so that
    // a wait for its end always ends. The library is asked to stop it; its
    // end notice may still come, later, or never, and must end no copy
    // started since: those copies take other ids while it is owed.
    if (!FCopying)
        return;
    // The oldest given-up notice is then most likely one that never comes.
    if (m_givenUpTasks.size() >= size_t(ReceiverCommand::MostGivenUpTasks))
        m_givenUpTasks.pop_front();
    m_givenUpTasks.push_back(m_taskEndCommand);
    Call(UsbTaskCancel);
    EndTransfer(false);
}

bool TTopfieldReceiver::TakeGivenUpEnd(int id) {
    const auto it = std::find(m_givenUpTasks.begin(), m_givenUpTasks.end(), id);
    if (it == m_givenUpTasks.end())
        return false;
    m_givenUpTasks.erase(it);
    return true;
}

int TTopfieldReceiver::FreeEndCommand(int DirectionId) const {
    int id = DirectionId;
    while (std::find(m_givenUpTasks.begin(), m_givenUpTasks.end(), id) != m_givenUpTasks.end())
        id += 2;
    return id;
}

bool TTopfieldReceiver::HandleEndCommand(platform::WindowMessage &Message, int id) {
    if (TakeGivenUpEnd(id) || !FCopying)
        return false;
    // Either direction's own id ends the running transfer too.
    if (id != m_taskEndCommand && id != ReceiverCommand::UploadEnded &&
        id != ReceiverCommand::DownloadEnded)
        return false;
    Message.result = 1;
    EndTransfer(Message.lParam == 1);
    return true;
}

void TTopfieldReceiver::EndTransfer(bool Success) {
    FCopying = false;
    ReleaseCopyLocks();
    Fire(Success ? OnAfterCopyFile : OnCopyFileFailed);
}
