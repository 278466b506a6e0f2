// The directory search: FindFirst reads a directory, FindNext walks on, FindClose releases.

#include "usblink/TopfieldReceiver.h"

#include "platform/core/Windows1252.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstring>

using namespace tfdllex;

namespace {
// Read-only and archive are left out, so these two bits never keep an entry from being found.
constexpr int ExcludableAttributes = faHidden | faSysFile | faVolumeID | faDirectory;

// The name field up to its first NUL, in the recorder's code page.
QString entryName(const TDirEntryNode &node) {
    // The name field takes bytes 14 to 107; the limit of 94 keeps a name that fills it without a
    // NUL from running into the bytes behind.
    const char *name = reinterpret_cast<const char *>(node.Entry.data() + 14);
    return platform::decodeWindows1252(QByteArrayView(name, qsizetype(strnlen(name, 94))));
}
} // namespace

// Seven bits hold the year since 1980, hence the limit 2107, and seconds are halved to fit five
// bits. 2000-01-01 00:00:00 gives 0x28210000; from 2044 on the top bit is set and the result is
// negative.
int32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980 || year > 2107)
        return 0;
    return int32_t(uint32_t(year - 1980) << 25 | uint32_t(month) << 21 | uint32_t(day) << 16 |
                   uint32_t(hour) << 11 | uint32_t(minute) << 5 | uint32_t(second / 2));
}

int TTopfieldReceiver::FindFirst(const QString &Path, int Attr, TTopfieldSearchRec &F) {
    const QString full = NormalizePath(Path);
    const QString dir = PvrExtractFilePath(full);
    const QString mask = PvrExtractFileName(full);
    // Releases the listing of an earlier search first, so every error return below leaves an empty
    // record.
    F.clear();
    if (mask.isEmpty())
        return PvrErrorCode::FileNotFound;
    if (dir.isEmpty())
        return PvrErrorCode::PathNotFound;
    if (!FConnected)
        return PvrErrorCode::NotConnected;
    // Attr permits attributes, it does not demand them: faAnyFile excludes nothing, 0 excludes
    // hidden, system, volume and directory entries.
    const int excludeAttr = ~Attr & ExcludableAttributes;

    TDirEntryNode *list = nullptr;
    int code = PvrErrorCode::NotConnected;
    // The nodes a failed try leaves behind are released before the next.
    const bool read = Retried([&] {
        // FreeSearchList would be wrong here: a failed ReadDirectory has already deleted the
        // shared search information.
        FreeEntryList(list);
        list = nullptr;
        return ReadDirectory(dir, mask, excludeAttr, list, code);
    });
    if (!read) {
        FreeEntryList(list);
        return code;
    }

    bool found = false;
    try {
        // Until a match sets F.FindHandle the record does not own the list, so no match and an
        // exception both release it here. After a match FindClose or the record's destructor does.
        found = FindMatchingEntry(list, F, code);
    } catch (...) {
        FreeSearchList(list);
        throw;
    }
    if (!found)
        FreeSearchList(list);
    return found ? 0 : code;
}

// Continues in the listing already in memory, without asking the recorder. At the end F stays as
// it was and still holds the listing.
int TTopfieldReceiver::FindNext(TTopfieldSearchRec &F) {
    if (!F.FindHandle)
        return PvrErrorCode::FileNotFound;
    int code = 0;
    return FindMatchingEntry(F.FindHandle->Next, F, code) ? 0 : PvrErrorCode::FileNotFound;
}

void TTopfieldReceiver::FindClose(TTopfieldSearchRec &F) {
    F.clear();
}

// Fills F from the first entry, from Node on, that passes mask and attributes. Dates are checked
// only for such entries, and a bad one throws before F is changed.
bool TTopfieldReceiver::FindMatchingEntry(TDirEntryNode *Node, TTopfieldSearchRec &F,
                                          int &Code) const {
    Code = PvrErrorCode::FileNotFound;
    for (TDirEntryNode *node = Node; node; node = node->Next) {
        const TFileSearchInfo *info = node->Info;
        if (!info)
            return false;
        const QString name = entryName(*node);
        // The attributes are the top byte of the 32-bit value at offset 110.
        int attr = int((uint32_t(Call(Get32bit, node->Entry.data() + 110)) >> 24) & 0xFF);
        const QString *mask = &info->FileMask;
        if (node->Entry[5] == 1) {
            attr |= faDirectory;
            mask = &info->DirMask;
        }
        const bool dotDot = name == QLatin1String("..");
        if (dotDot) {
            // Replaces the received attributes, so ".." is left out only when directories are
            // excluded.
            attr = faDirectory;
            mask = &info->DirMask;
        }
        bool matches = false;
        try {
            matches = MatchFileMask(name, *mask);
        } catch (...) {
            Code = PvrErrorCode::MatchFailed;
            return false;
        }
        if (!matches || (attr & info->ExcludeAttr) != 0)
            continue;

        int weekDay = 0;
        int32_t time = 0;
        int64_t size = 0;
        // The entry's own date is not used for "..": it gets the PC's current time and size 0.
        if (dotDot) {
            const QDateTime now = QDateTime::currentDateTime();
            time = PackDosDateTime(now.date().year(), now.date().month(), now.date().day(),
                                   now.time().hour(), now.time().minute(), now.time().second());
        } else {
            const uint8_t *e = node->Entry.data();
            uint16_t year = 0;
            uint8_t month = 0, day = 0, fifth = 0;
            Call(ExtractMjd, Call(Get16bit, e) & 0xFFFF, &year, &month, &day, &fifth);
            if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
                throw EConvertError(QStringLiteral("Invalid argument to date encode"));
            if (!QTime::isValid(e[2], e[3], e[4]))
                throw EConvertError(QStringLiteral("Invalid argument to time encode"));
            weekDay = fifth;
            time = PackDosDateTime(year, month, day, e[2], e[3], e[4]);
            // The high half stands at offset 6, the low at 10. The uint32_t casts prevent sign
            // extension, which would overwrite the high half once the low one reaches 0x80000000.
            size = int64_t(uint64_t(uint32_t(Call(Get32bit, e + 6))) << 32 |
                           uint32_t(Call(Get32bit, e + 10)));
        }
        F.Name = name;
        F.Attr = attr;
        F.FindHandle = node;
        F.WeekDay = weekDay + 1;
        F.Time = time;
        F.ExcludeAttr = info->ExcludeAttr;
        F.Size = size;
        Code = 0;
        return true;
    }
    return false;
}
