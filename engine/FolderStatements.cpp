// "DeleteFile:", "MkDir:" and "RmDir:" on the recorder or the PC.
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/MessageText.h"
#include "engine/ScriptPaths.h"
#include "platform/core/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool onRecorder(const QString &path) { return path.startsWith(QLatin1Char('#')); }

// One folder level made on the PC; its parent must exist.
bool makePcFolder(const QString &pc)
{
    // A file or folder that already has the name counts as a failure. MkDirStatement has dealt
    // with existing folders before, so this mainly catches a plain file in the way.
    return !QFileInfo::exists(pc) && QDir().mkdir(pc);
}

bool removePcFolder(const QString &pc)
{
    // rmdir removes only an empty folder, as the statement requires.
    return QDir().rmdir(pc);
}
} // namespace

// Also used by CopyOneFile for its destination. A plain file of that name on the PC does not count
// as a folder.
bool TMainForm::folderExists(const QString &path)
{
    return onRecorder(path) ? RemoteDirExists(path) : QFileInfo(pcPath(path)).isDir();
}

// A file that is already gone is reported but leaves InstallFailed alone; only a deletion that was
// tried and failed marks the run as failed.
void TMainForm::DeleteFileStatement(const QString &argument)
{
    ShowProgressMessage(QStringLiteral("Deleting: ") + argument, m_state.MsgTime);
    const QString path = TrimControl(ResolvePath(argument, true, m_state.AppDir));
    if (m_state.CommsMode != 0 && !FileExistsAnywhere(path)) {
        ShowProgressMessage(Quoted(path) + QStringLiteral(" did not exist so unable to delete"), 5);
    } else {
        // Starts as true so that demonstration mode, which touches no file, goes through the
        // success messages and sound.
        bool deleted = true;
        if (m_state.CommsMode != 0)
            deleted = onRecorder(path) ? RemoteDeleteFile(path) : QFile::remove(pcPath(path));
        if (deleted) {
            ShowProgressMessage(QStringLiteral("Successfully deleted ") + Quoted(path), m_state.MsgTime);
            PlayEventSound(3);
        } else {
            ShowProgressMessage(QStringLiteral("Error: Failed to delete ") + Quoted(path), 5);
            m_state.InstallFailed = true;
            PlayEventSound(4);
        }
    }
    platform::processPendingEvents();
}

// An existing folder is no error, so a script can be run again over an earlier installation.
void TMainForm::MkDirStatement(const QString &argument)
{
    QString path = TrimControl(ResolvePath(argument, true, m_state.AppDir));
    // One closing separator is taken off, so "D:\Data\" is tested and made as "D:\Data". On a
    // recorder path only the backslash counts as a separator and a final '/' stays.
    if (path.endsWith(QLatin1Char('\\')) || (!onRecorder(path) && path.endsWith(QLatin1Char('/'))))
        path.chop(1);
    // This test runs in demonstration mode too; only the making below is left out there.
    if (folderExists(path)) {
        ShowProgressMessage(QStringLiteral("Directory ") + Quoted(path) + QStringLiteral(" already exists"),
                            m_state.MsgTime);
    } else {
        ShowProgressMessage(QStringLiteral("Making directory ") + Quoted(path), m_state.MsgTime);
        // Stays true in demonstration mode, where the folder is reported as made without being
        // made.
        bool made = true;
        if (m_state.CommsMode != 0)
            made = onRecorder(path) ? RemoteMkDir(path) : makePcFolder(pcPath(path));
        if (made) {
            ShowProgressMessage(QStringLiteral("Succesfully made directory ") + Quoted(path),
                                m_state.MsgTime);
            PlayEventSound(5);
        } else {
            ShowProgressMessage(QStringLiteral("Error: Failed to make directory ") + Quoted(path), 5);
            m_state.InstallFailed = true;
            PlayEventSound(6);
        }
    }
    platform::processPendingEvents();
}

// The counterpart of MkDirStatement: a folder that does not exist counts as already deleted and
// does not fail the run.
void TMainForm::RmDirStatement(const QString &argument)
{
    const QString path = TrimControl(ResolvePath(argument, true, m_state.AppDir));
    if (!folderExists(path)) {
        ShowProgressMessage(QStringLiteral("Directory ") + Quoted(path) + QStringLiteral(" already deleted"),
                            m_state.MsgTime);
    } else {
        ShowProgressMessage(QStringLiteral("Deleting directory ") + Quoted(path), m_state.MsgTime);
        bool removed = true;
        // A PC folder that still holds something is not removed and fails the run, so a script has
        // to delete the contents first.
        if (m_state.CommsMode != 0)
            removed = onRecorder(path) ? RemoteRmDir(path) : removePcFolder(pcPath(path));
        if (removed) {
            ShowProgressMessage(QStringLiteral("Succesfully deleted directory ") + Quoted(path),
                                m_state.MsgTime);
            PlayEventSound(5);
        } else {
            ShowProgressMessage(QStringLiteral("Error: Failed to delete directory ") + Quoted(path),
                                m_state.MsgTime);
            m_state.InstallFailed = true;
            PlayEventSound(6);
        }
    }
    platform::processPendingEvents();
}
