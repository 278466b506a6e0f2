// Tests, making and removing folders, deleting files on the recorder.

#include "usblink/TopfieldReceiver.h"

namespace {
const QString Root = QStringLiteral("\\");

QString withoutTrailingSeparator(QString path) {
    if (path != Root && path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}
} // namespace

bool TTopfieldReceiver::DirExists(const QString &P) {
    // The root is not an entry of any folder, so a search could not find it. The answer needs no
    // request to the recorder.
    if (P == Root)
        return true;
    TTopfieldSearchRec f;
    bool found = false;
    if (FindFirst(P, faAnyFile, f) == 0) {
        do {
            // A match may be a file, so the search goes on until a folder turns up or the entries
            // run out.
            found = (f.Attr & faDirectory) != 0;
        } while (!found && FindNext(f) == 0);
    }
    FindClose(f);
    return found;
}

bool TTopfieldReceiver::DirectoryExists(const QString &Path) {
    return DirExists(NormalizePath(Path));
}

// Delivers the first match that is not a folder. Info is reset at the start, so it holds no old
// values when the result is false.
bool TTopfieldReceiver::GetFileInfo(const QString &Path, TTopfieldFileInfo &Info) {
    Info = TTopfieldFileInfo();
    TTopfieldSearchRec f;
    bool found = false;
    if (FindFirst(Path, faAnyFile, f) == 0) {
        do {
            if ((f.Attr & faDirectory) == 0) {
                Info = TTopfieldFileInfo{f.Name, f.Size, f.Attr, f.Time, f.WeekDay};
                found = true;
            }
        } while (!found && FindNext(f) == 0);
    }
    FindClose(f);
    return found;
}

bool TTopfieldReceiver::FileExists(const QString &Path) {
    const PathPieces p = SplitPath(Path, false);
    if (p.parent.isEmpty() || p.name.isEmpty())
        return false;
    TTopfieldFileInfo info;
    return GetFileInfo(p.full, info);
}

// Searches \Data\*.* for the folder \Data and stops at the first entry that counts as content.
bool TTopfieldReceiver::IsDirectoryEmpty(const QString &P) {
    const QString search =
        P == Root ? QStringLiteral("\\*.*") : withoutTrailingSeparator(P) + QStringLiteral("\\*.*");
    bool empty = true;
    TTopfieldSearchRec f;
    if (FindFirst(search, faAnyFile, f) == 0) {
        do {
            // The link to the parent folder is not content; without this exception a folder that
            // lists it would never count as empty.
            if (!(f.Attr == faDirectory && f.Name == QLatin1String("..")))
                empty = false;
        } while (empty && FindNext(f) == 0);
    }
    FindClose(f);
    return empty;
}

// If the remembered folder no longer exists on the recorder, the current folder falls back to the
// root. The directory lock is taken after the search, so it is not held by this method during the
// exchange.
QString TTopfieldReceiver::GetCurrentDir() {
    if (DirExists(FCurrentDir)) {
        std::lock_guard guard(FDirLock);
        return AddDrivePrefix(FCurrentDir);
    }
    std::lock_guard guard(FDirLock);
    FCurrentDir = Root;
    return AddDrivePrefix(FCurrentDir);
}

// For \Data\a.rec the parent is \Data and the name a.rec. For \a.rec the parent stays \, because
// the root keeps its separator; callers can thus take an empty parent as an invalid path.
TTopfieldReceiver::PathPieces TTopfieldReceiver::SplitPath(const QString &Path,
                                                           bool dropTrailingSeparator) const {
    PathPieces pieces;
    pieces.full = NormalizePath(Path);
    if (dropTrailingSeparator)
        pieces.full = withoutTrailingSeparator(pieces.full);
    pieces.parent = withoutTrailingSeparator(PvrExtractFilePath(pieces.full));
    pieces.name = PvrExtractFileName(pieces.full);
    return pieces;
}

// Gives up early once the connection is lost. With a retry count of 0 or while disconnected, the
// request is not made at all.
bool TTopfieldReceiver::Retried(const std::function<bool()> &request) const {
    for (int attempt = 0; attempt < RetryCount() && FConnected; ++attempt) {
        if (request())
            return true;
    }
    return false;
}

namespace {
// Turns an exception of any type into false, for the variants that report by result instead of by
// exception.
bool succeeds(const std::function<void()> &operation) {
    try {
        operation();
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

void TTopfieldReceiver::DoMkDir(const QString &Path) {
    const PathPieces p = SplitPath(Path, true);
    int errorCode = 0;
    // The checks run from left to right and stop at the first that fails, so the request is sent
    // only for a new name in an existing folder. Whatever the reason, the caller gets the same
    // DirectoryFailed exception.
    const bool made = !p.parent.isEmpty() && !p.name.isEmpty() && !DirExists(p.full) &&
                      DirExists(p.parent) &&
                      Retried([&] { return SendMakeDir(p.full, errorCode); });
    if (!made)
        throw EPvrError(PvrErrorCode::DirectoryFailed, QStringLiteral("Can not create directory."));
}

bool TTopfieldReceiver::MkDir(const QString &Path) {
    return succeeds([&] { DoMkDir(Path); });
}

void TTopfieldReceiver::DoRmDir(const QString &Path) {
    const PathPieces p = SplitPath(Path, true);
    int errorCode = 0;
    // GetCurrentDir returns the path with its two-character drive prefix, as in #:\Data, and
    // mid(2) strips it for the comparison. The folder in use is thereby refused, even when it is
    // empty.
    const bool removed = !p.parent.isEmpty() && !p.name.isEmpty() && DirExists(p.full) &&
                         IsDirectoryEmpty(p.full) && p.full != GetCurrentDir().mid(2) &&
                         Retried([&] { return SendDelete(p.full, errorCode); });
    if (!removed)
        throw EPvrError(PvrErrorCode::DirectoryFailed, QStringLiteral("Can not remove directory."));
}

bool TTopfieldReceiver::RmDir(const QString &Path) {
    return succeeds([&] { DoRmDir(Path); });
}

bool TTopfieldReceiver::DeleteFile(const QString &Path) {
    // CopyFile takes the same lock and keeps it until the transfer ends, so lookup and deletion do
    // not overlap with a copy.
    std::lock_guard guard(FDeleteLock);
    const PathPieces p = SplitPath(Path, false);
    if (p.parent.isEmpty() || p.name.isEmpty())
        return false;
    TTopfieldFileInfo info;
    // GetFileInfo passes over folders, so a folder's path ends here although SendDelete could
    // remove it; that is left to RmDir and its checks. Read-only files are refused before any
    // delete request.
    if (!GetFileInfo(p.full, info) || (info.Attr & faReadOnly) != 0)
        return false;
    int errorCode = 0;
    return Retried([&] { return SendDelete(p.full, errorCode); });
}
