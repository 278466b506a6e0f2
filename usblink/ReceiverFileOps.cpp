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
    if (P == Root)
        return true;
    TTopfieldSearchRec f;
    bool found = false;
    if (FindFirst(P, faAnyFile, f) == 0) {
        do {
            found = (f.Attr & faDirectory) != 0;
        } while (!found && FindNext(f) == 0);
    }
    FindClose(f);
    return found;
}

bool TTopfieldReceiver::DirectoryExists(const QString &Path) {
    return DirExists(NormalizePath(Path));
}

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
    const QString full = NormalizePath(Path);
    const QString parent = withoutTrailingSeparator(PvrExtractFilePath(full));
    if (parent.isEmpty() || PvrExtractFileName(full).isEmpty())
        return false;
    TTopfieldFileInfo info;
    return GetFileInfo(full, info);
}

bool TTopfieldReceiver::IsDirectoryEmpty(const QString &P) {
    const QString search =
        P == Root ? QStringLiteral("\\*.*") : withoutTrailingSeparator(P) + QStringLiteral("\\*.*");
    bool empty = true;
    TTopfieldSearchRec f;
    if (FindFirst(search, faAnyFile, f) == 0) {
        do {
            if (!(f.Attr == faDirectory && f.Name == QLatin1String("..")))
                empty = false;
        } while (empty && FindNext(f) == 0);
    }
    FindClose(f);
    return empty;
}

QString TTopfieldReceiver::GetCurrentDir() {
    if (DirExists(FCurrentDir)) {
        std::lock_guard guard(FDirLock);
        return AddDrivePrefix(FCurrentDir);
    }
    std::lock_guard guard(FDirLock);
    FCurrentDir = Root;
    return AddDrivePrefix(FCurrentDir);
}

void TTopfieldReceiver::DoMkDir(const QString &Path) {
    const QString full = withoutTrailingSeparator(NormalizePath(Path));
    const QString parent = withoutTrailingSeparator(PvrExtractFilePath(full));
    const QString name = PvrExtractFileName(full);
    bool made = false;
    if (!parent.isEmpty() && !name.isEmpty() && !DirExists(full) && DirExists(parent)) {
        int errorCode = 0;
        for (int attempt = 0; attempt < RetryCount() && FConnected && !made; ++attempt)
            made = SendMakeDir(full, errorCode);
    }
    if (!made)
        throw EPvrError(PvrErrorCode::DirectoryFailed, QStringLiteral("Can not create directory."));
}

bool TTopfieldReceiver::MkDir(const QString &Path) {
    try {
        DoMkDir(Path);
        return true;
    } catch (...) {
        return false;
    }
}

void TTopfieldReceiver::DoRmDir(const QString &Path) {
    const QString full = withoutTrailingSeparator(NormalizePath(Path));
    const QString parent = withoutTrailingSeparator(PvrExtractFilePath(full));
    const QString name = PvrExtractFileName(full);
    bool removed = false;
    if (!parent.isEmpty() && !name.isEmpty() && DirExists(full) && IsDirectoryEmpty(full) &&
        full != GetCurrentDir().mid(2)) {
        int errorCode = 0;
        for (int attempt = 0; attempt < RetryCount() && FConnected && !removed; ++attempt)
            removed = SendDelete(full, errorCode);
    }
    if (!removed)
        throw EPvrError(PvrErrorCode::DirectoryFailed, QStringLiteral("Can not remove directory."));
}

bool TTopfieldReceiver::RmDir(const QString &Path) {
    try {
        DoRmDir(Path);
        return true;
    } catch (...) {
        return false;
    }
}

bool TTopfieldReceiver::DeleteFile(const QString &Path) {
    std::lock_guard guard(FDeleteLock);
    const QString full = NormalizePath(Path);
    const QString parent = withoutTrailingSeparator(PvrExtractFilePath(full));
    if (parent.isEmpty() || PvrExtractFileName(full).isEmpty())
        return false;
    TTopfieldFileInfo info;
    if (!GetFileInfo(full, info) || (info.Attr & faReadOnly) != 0)
        return false;
    int errorCode = 0;
    for (int attempt = 0; attempt < RetryCount() && FConnected; ++attempt) {
        if (SendDelete(full, errorCode))
            return true;
    }
    return false;
}
