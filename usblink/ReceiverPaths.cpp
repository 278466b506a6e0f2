// Recorder paths and masks: the canonical form, cutting paths, matching names.

#include "usblink/TopfieldReceiver.h"

#include <QStringList>

namespace {
const QLatin1Char Backslash('\\');
} // namespace

// A leading "#:" is cut off before expansion, so "#:\a" and "\a" give the same path.
QString TTopfieldReceiver::NormalizePath(const QString &Path) const {
    if (Path.size() >= 2 && Path[0] == QLatin1Char('#') && Path[1] == QLatin1Char(':'))
        return ExpandPath(Path.mid(2));
    return ExpandPath(Path);
}

// Makes a path absolute and resolves its "." and ".." parts; an empty path stays empty. A relative
// one hangs below FCurrentDir, and the double '\' this gives at the root is collapsed further
// down.
QString TTopfieldReceiver::ExpandPath(const QString &Path) const {
    QString s = Path;
    if (s.isEmpty())
        return s;
    if (!s.startsWith(Backslash)) {
        if (s.startsWith(QLatin1String(".\\")))
            s.remove(0, 2);
        s = FCurrentDir + Backslash + s;
    }
    // One pass is not enough: "\.\.\" first becomes "\.\", as the two matches share a '\'.
    while (s.contains(QLatin1String("\\.\\")))
        s.replace(QLatin1String("\\.\\"), QLatin1String("\\"));
    const bool appended = !s.endsWith(Backslash);
    if (appended)
        s.append(Backslash);
    while (s.contains(QLatin1String("\\\\")))
        s.replace(QLatin1String("\\\\"), QLatin1String("\\"));

    QStringList tokens = s.split(Backslash);
    tokens.removeLast(); // the text behind the final '\'
    QStringList kept;
    for (const QString &token : tokens) {
        if (token == QLatin1String("..")) {
            // The first element is the empty text before the leading '\'. Keeping it stops ".." at
            // the root: "\a\..\..\b" becomes "\b".
            if (kept.size() > 1)
                kept.removeLast();
        } else {
            kept.append(token);
        }
    }
    QString result;
    for (const QString &element : kept)
        result += element + Backslash;
    // Takes back the '\' added above, except when only the root is left, as for "\a\..".
    if (appended && result.size() > 1)
        result.chop(1);
    return result;
}

QString TTopfieldReceiver::AddDrivePrefix(const QString &Path) const {
    return FDrive + QLatin1Char(':') + Path;
}

// Keeps the closing '\'; without any '\', lastIndexOf gives -1 and the result is empty.
QString TTopfieldReceiver::PvrExtractFilePath(const QString &Path) const {
    return Path.left(Path.lastIndexOf(Backslash) + 1);
}

QString TTopfieldReceiver::PvrExtractFileName(const QString &Path) const {
    return Path.mid(Path.lastIndexOf(Backslash) + 1);
}

QString TTopfieldReceiver::PvrExtractFileExt(const QString &Path) const {
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < Path.lastIndexOf(Backslash))
        return QString();
    return Path.mid(dot);
}

QString TTopfieldReceiver::DirectoryMask(const QString &Mask) const {
    const QString ext = PvrExtractFileExt(Mask);
    for (qsizetype i = 1; i < ext.size(); ++i) {
        if (ext[i] != QLatin1Char('*') && ext[i] != QLatin1Char('?'))
            return Mask;
    }
    return Mask.left(Mask.size() - ext.size());
}

// Walks mask M and name N together, case-sensitively. For "news" and "n*s", 'n' matches, the star
// finds "s" at 3, and the loop then compares that 's' and ends at 4, the name's length.
bool MatchMaskPart(const QString &N, const QString &M) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < M.size()) {
        const QChar m = M[i];
        if (m == QLatin1Char('*')) {
            if (i == M.size() - 1)
                return true;
            // The run behind the star: its first character always, then up to the next star.
            qsizetype end = i + 2;
            while (end < M.size() && M[end] != QLatin1Char('*'))
                ++end;
            const qsizetype found = N.indexOf(M.mid(i + 1, end - i - 1));
            if (found < 0)
                return false;
            j = found;
            ++i;
        } else if (m == QLatin1Char('?')) {
            ++i;
            ++j;
        } else {
            if (j >= N.size() || N[j] != m)
                return false;
            ++i;
            ++j;
        }
    }
    return j >= N.size();
}

// Base and extension are matched apart, split at the last dot. A mask without a dot accepts any
// extension, one ending in a dot only an empty one.
bool MatchFileMask(const QString &Name, const QString &Mask) {
    const qsizetype maskDot = Mask.lastIndexOf(QLatin1Char('.'));
    const QString maskBase = maskDot < 0 ? Mask : Mask.left(maskDot);
    const QString maskExt = maskDot < 0 ? QStringLiteral("*") : Mask.mid(maskDot + 1);
    const qsizetype nameDot = Name.lastIndexOf(QLatin1Char('.'));
    const QString nameBase = nameDot < 0 ? Name : Name.left(nameDot);
    const QString nameExt = nameDot < 0 ? QString() : Name.mid(nameDot + 1);
    return MatchMaskPart(nameBase, maskBase) && MatchMaskPart(nameExt, maskExt);
}
