// The link to the recorder: made, checked and closed once per run, and the
// recorder operations that the statements call, dispatched by the link state
// (0 demonstration, 1 USB, 2 FTP).
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/ScriptPaths.h"
#include "platform/core/Waits.h"

#include <QFileInfo>

namespace {
constexpr int kDemonstration = 0;

} // namespace

bool TMainForm::CreateLink()
{
    // The USB and FTP links join here; until then only the demonstration exists.
    return m_state.CommsMode == kDemonstration;
}

bool TMainForm::OpenLink() { return m_state.CommsMode == kDemonstration; }

bool TMainForm::CheckCommunication()
{
    if (m_state.CommsMode == kDemonstration) {
        ShowProgressMessage(QStringLiteral("Communicating with Toppy OK"), m_state.MsgTime);
        return true;
    }
    return false;
}

bool TMainForm::CloseLink() { return true; }

bool TMainForm::RemoteDirExists(const QString &) { return false; }

bool TMainForm::RemoteFileExists(const QString &) { return false; }
bool TMainForm::RemoteDeleteFile(const QString &) { return false; }
bool TMainForm::RemoteMkDir(const QString &) { return false; }
bool TMainForm::RemoteRmDir(const QString &) { return false; }

bool TMainForm::RemoteCopyFile(const QString &, const QString &)
{
    if (m_state.CommsMode == kDemonstration) {
        m_state.DemoCopyPercent = 0;
        return true;
    }
    m_state.CopyFinished = true;
    return false;
}

int TMainForm::RemoteCopyProgress()
{
    if (m_state.CommsMode == kDemonstration) {
        m_state.DemoCopyPercent += 10;
        Pause(0.2, true);
        if (m_state.DemoCopyPercent >= 100)
            m_state.CopyFinished = true;
        return m_state.DemoCopyPercent;
    }
    return 100;
}

QStringList TMainForm::RemoteFindFiles(const QString &, int)
{
    // Demonstration and FTP: no search on the recorder.
    return {};
}

void TMainForm::waitForCopyProgress() {}

bool TMainForm::FileExistsAnywhere(const QString &path)
{
    if (path.startsWith(QLatin1Char('#')))
        return RemoteFileExists(path);
    return !path.isEmpty() && QFileInfo(ToPcPath(path)).isFile();
}
