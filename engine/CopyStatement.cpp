// "CopyFile:": one file or every match of a wildcard source, with its checks,
// progress, messages and sounds.
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/MessageText.h"
#include "engine/ScriptPaths.h"
#include "platform/core/PcMask.h"
#include "platform/core/Waits.h"

#include <QDir>
#include <QFrame>

namespace {
// Joining folder, separator and name again gives the path that was split. For a path without a
// separator the backslash is only a filler.
struct PathParts {
    QString folder; // without its final separator; empty when the path has none
    QString name;
    QChar separator;
};

// "C:\Data\*.txt" splits into the folder "C:\Data", the name "*.txt" and the separator '\'.
PathParts splitFolderAndName(const QString &path)
{
    const qsizetype cut = LastSeparator(path);
    if (cut < 0)
        return {QString(), path, QLatin1Char('\\')};
    return {path.left(cut), path.mid(cut + 1), path.at(cut)};
}

// The plain files of a PC folder that the original platform's search finds for the mask.
QStringList matchingPcFiles(const QString &folder, const QString &mask)
{
    QStringList names;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The mask is applied here and not as a QDir name filter, because the PC search rules differ
    // from Qt's wildcards. The result holds bare names, without the folder.
    for (const QString &name : files)
        if (platform::matchesPcMask(name, mask))
            names << name;
    return names;
}
} // namespace

// A failing copy does not end the loop over the matches: CopyOneFile reports it, sets
// InstallFailed and returns, and the next match is still tried.
void TMainForm::CopyFileStatement(const QString &argument)
{
    const CopyArguments args = SplitCopyArgument(argument);
    const QString source = ResolvePath(args.source, false, m_state.AppDir);
    const QString destination = ResolvePath(args.destination, true, m_state.AppDir);
    if (!args.hasWildcards) {
        CopyOneFile(source, destination, args.noOverwrite);
        return;
    }
    // The list is complete before the first copy starts, so files made by these copies cannot join
    // it.
    const int matches = ListSourceFiles(source);
    // Zero also stands for a source folder that does not exist and for a recorder source in
    // demonstration mode, so these end with the same error.
    if (matches == 0) {
        failStatement(QStringLiteral("Error: Unable to locate any files satisfying ") + Quoted(source), 4);
        return;
    }
    for (int i = 0; i < matches; ++i) {
        CheckSlowMode();
        // A shown abort question holds the next copy back until it is answered.
        platform::waitUntil([this] { return AYS->isHidden(); });
        CopyOneFile(m_state.FileList[size_t(i)], destination, args.noOverwrite);
    }
}

// Fills FileList from entry 0 with full paths and returns how many are valid. Entries past that
// count keep what an earlier search left there, so callers must stay below it.
int TMainForm::ListSourceFiles(const QString &path)
{
    const bool recorder = path.startsWith(QStringLiteral("#:"));
    if (recorder && m_state.CommsMode == 0)
        return 0;
    const PathParts parts = splitFolderAndName(path);
    if (parts.folder.isEmpty())
        return 0; // no folder part: a folder that does not exist
    QStringList names;
    if (recorder) {
        if (!RemoteDirExists(parts.folder))
            return 0;
        names = RemoteFindFiles(parts.folder + QLatin1Char('\\') + parts.name, kMaxFileList);
    } else {
        const QString folder = pcPath(parts.folder);
        if (!QDir(folder).exists())
            return 0;
        // Plain files only, as a search with no attributes finds them.
        names = matchingPcFiles(folder, parts.name);
    }
    // FileList has room for kMaxFileList entries and the PC search has no limit of its own: of 60
    // matching files the first 50 are taken.
    const int count = std::min<int>(int(names.size()), kMaxFileList);
    const QString separator = recorder ? QStringLiteral("\\") : QString(parts.separator);
    // The folder goes in as the script gave it, not as pcPath converted it, so an entry has the
    // same form as a source without wildcards.
    for (int i = 0; i < count; ++i)
        m_state.FileList[size_t(i)] = parts.folder + separator + names.at(i);
    return count;
}

// The order of the checks decides the outcome: with noOverwrite, an existing destination is a
// harmless skip even when the source is missing. In demonstration mode both destination checks are
// left out, but the source must still be found.
void TMainForm::CopyOneFile(const QString &source, const QString &destination, bool noOverwrite)
{
    EngineState &s = m_state;
    ShowProgressMessage(QStringLiteral("Copy request: ") + source + QStringLiteral(" to ") + destination,
                        s.MsgTime);
    // Taken apart as given: the joined request text could hold " to " in the
    // installer's own folder, or be cut after a completed destination.
    const CopyTarget t = SplitCopyTarget(TrimControl(source), TrimControl(destination));
    const QString copyText = Quoted(t.sourceName) + QStringLiteral(" to ") + Quoted(t.destination);

    ShowProgressMessage(QStringLiteral("Checking that directory ") + Quoted(t.destinationFolder) +
                            QStringLiteral(" exists"),
                        s.MsgTime);
    if (s.CommsMode != 0 && !folderExists(t.destinationFolder)) {
        failStatement(QStringLiteral("Error: Destination directory ") + Quoted(t.destinationFolder) +
                          QStringLiteral(" does not exist"),
                      4);
        return;
    }
    if (s.CommsMode != 0 && noOverwrite && FileExistsAnywhere(t.destination)) {
        ShowProgressMessage(t.destination + QStringLiteral(" already exists and not overwritten"), s.MsgTime);
        return;
    }
    if (!FileExistsAnywhere(t.source)) {
        failStatement(QStringLiteral("Error: Unable to locate ") + Quoted(t.sourceName) +
                          QStringLiteral(" in selected directory"),
                      4);
        return;
    }
    ShowProgressMessage(QStringLiteral("Copying ") + copyText, s.MsgTime);

    // Cleared before the copy starts, since the receiver's events set them. Clearing them
    // afterwards could wipe out an early end of the copy and leave the loop below waiting for
    // good.
    s.CopyFinished = false;
    s.CopyFailed = false;
    s.DemoCopyPercent = 0;
    if (s.MsgTime > 0)
        ShowHelp(QStringLiteral("Copy 0% complete"));
    if (!RemoteCopyFile(t.source, t.destination)) {
        failStatement(QStringLiteral("Error: Failed to copy ") + copyText, 4);
        return;
    }
    // Pumping events lets the handlers set CopyFinished. The flag is tested again before the wait,
    // so a copy that has just ended is not waited for once more.
    do {
        platform::processPendingEvents();
        const int percent = RemoteCopyProgress();
        if (s.MsgTime > 0)
            ShowHelp(QStringLiteral("Copy %1% complete").arg(percent));
        if (!s.CopyFinished)
            waitForCopyProgress();
    } while (!s.CopyFinished);
    if (s.MsgTime > 0)
        HelpPanel->hide();

    // CopyFileFailed sets both flags, so a failed copy leaves the loop like a good one and is told
    // apart only here.
    if (s.CopyFailed) {
        failStatement(QStringLiteral("Failure during copy of ") + copyText, 4);
        return;
    }
    ShowProgressMessage(QStringLiteral("Successfully copied ") + copyText, s.MsgTime);
    PlayEventSound(3);
}

// Shows the message for five seconds whatever MsgTime says. Nothing is thrown, so the program goes
// on with its next entry; InstallFailed makes DoActions end with the failure message.
void TMainForm::failStatement(const QString &message, int sound)
{
    ShowProgressMessage(message, 5);
    m_state.InstallFailed = true;
    PlayEventSound(sound);
}
