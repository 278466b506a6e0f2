/*
 * Turns the raw bytes of a LIST reply into entries. The listing is cut at LF, each line is decoded
 * and tried first as a Unix line, then as a DOS one, and a line that fits neither is dropped. The
 * small checkers decide whether a field has the right shape before it is converted, so the
 * conversions work on text already known to be digits or a clock time.
 */
#include "platform/ftp/FtpListing.h"

#include "platform/core/Windows1252.h"

#include <QRegularExpression>

#include <vector>

namespace platform {

namespace {

// The name follows one blank after the size, or the blanks (IIS pads to ten)
// after "<DIR>", so that a name's own blanks stay.
const QRegularExpression &dosLine() {
    // The blanks after "<DIR>" are matched possessively: up to ten are taken and none given back,
    // so backtracking cannot move padding into the name. An eleventh blank belongs to the name. A
    // file's size takes exactly one blank.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,2})-(\d{1,2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+)"
        R"((<DIR> {1,10}+|\d+ )(.+)$)"));
    return re;
}

// Returns 1 to 12, or 0 for text that is no English month abbreviation; parseUnix uses the 0 to
// reject a false match.
int monthNumber(QStringView name) {
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    if (name.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (name.compare(QLatin1StringView(months[i], 3), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

bool isDigits(QStringView text, qsizetype minSize, qsizetype maxSize) {
    if (text.size() < minSize || text.size() > maxSize)
        return false;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// "H:mm", "H:mm:ss" or a year.
bool isTimeOrYear(QStringView text) {
    // Four digits are taken as a year. Otherwise "9:05" has its colon at index 1 and "14:05:33" at
    // index 2, and what follows must be "05" or "05:33" in shape.
    if (isDigits(text, 4, 4))
        return true;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 1 || colon > 2 || !isDigits(text.left(colon), 1, 2))
        return false;
    const QStringView rest = text.mid(colon + 1);
    return isDigits(rest, 2, 2) || (rest.size() == 5 && rest[2] == QLatin1Char(':') &&
                                    isDigits(rest.left(2), 2, 2) && isDigits(rest.mid(3), 2, 2));
}

// Ten characters, a type letter and nine permission marks, with an optional eleventh mark as in
// "-rw-r--r--+".
bool isPermissions(QStringView text) {
    static const QString allowed = QStringLiteral("-rwxsStTlL");
    if (text.size() < 10 || !QStringLiteral("-dlbcpsD").contains(text[0]))
        return false;
    for (qsizetype i = 1; i < 10; ++i) {
        if (!allowed.contains(text[i]))
            return false;
    }
    return text.size() == 10 || (text.size() == 11 && QStringLiteral("+.@").contains(text[10]));
}

struct Token {
    qsizetype start;
    qsizetype end;
};

// "H:mm" or "H:mm:ss".
QTime clockTime(QStringView text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QStringView rest = text.mid(colon + 1);
    // For "14:05" the rest is "05", too short for seconds, so they are 0; for "14:05:33" it is
    // "05:33" and the seconds start at index 3.
    return QTime(text.left(colon).toInt(), rest.left(2).toInt(),
                 rest.size() > 3 ? rest.mid(3).toInt() : 0);
}

QDateTime unixTime(int month, int day, QStringView timeOrYear, const QDate &today) {
    if (!timeOrYear.contains(QLatin1Char(':')))
        return QDateTime(QDate(timeOrYear.toInt(), month, day), QTime(0, 0), Qt::UTC);
    // A time instead of a year: within the last year; a date past tomorrow
    // belongs to the year before.
    QDate date(today.year(), month, day);
    // With today 5 January 2024, "Dec 30 14:05" first becomes 30 December 2024, which is past 6
    // January, so it ends up in 2023. The one day of grace keeps a server whose clock is slightly
    // ahead from being put a year back.
    if (date > today.addDays(1))
        date = QDate(today.year() - 1, month, day);
    return QDateTime(date, clockTime(timeOrYear), Qt::UTC);
}

// Fields: permissions, then anything (links, owner, group), then size, month,
// day, time or year, one blank and the name.
bool parseUnix(const QString &line, const QDate &today, FtpEntry &entry) {
    // The number of fields before the size varies, so tokens are gathered until the last four read
    // as size, month, day and time or year. In "drwxr-xr-x 2 ftp ftp 4096 Mar 5 2021 my docs" that
    // happens at the eighth token, "2021", and the name is "my docs". The first match wins, so a
    // date inside the name is not considered.
    const QStringView text(line);
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < text.size();) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace())
            ++i;
        if (i > start)
            tokens.push_back({start, i});
        const auto field = [&](size_t n) {
            return text.mid(tokens[n].start, tokens[n].end - tokens[n].start);
        };
        if (tokens.size() == 1 && !isPermissions(field(0)))
            return false;
        const size_t n = tokens.size();
        // Five tokens are the least possible: permissions, size, month, day, and time or year.
        // This test also keeps the index n - 4 from reaching below the first token.
        if (n < 5 || !isTimeOrYear(field(n - 1)) || !isDigits(field(n - 2), 1, 2) ||
            !isDigits(field(n - 4), 1, 20))
            continue;
        const int month = monthNumber(field(n - 3));
        // Exactly one blank is skipped after the time or year; further blanks are part of the
        // name.
        const qsizetype nameStart = tokens[n - 1].end + 1;
        if (month == 0 || nameStart >= text.size())
            continue;
        QString name = line.mid(nameStart);
        const QChar type = text[0];
        if (type == QLatin1Char('l')) {
            entry.kind = FtpEntry::Kind::SymbolicLink;
            // The name is cut at the first arrow, so "a -> b" gives "a". An arrow at the very
            // start would leave no name and is kept.
            const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
            if (arrow > 0)
                name.truncate(arrow);
        } else if (type == QLatin1Char('d') || type == QLatin1Char('D')) {
            entry.kind = FtpEntry::Kind::Directory;
        } else {
            entry.kind = type == QLatin1Char('-') ? FtpEntry::Kind::File : FtpEntry::Kind::Other;
        }
        entry.name = name;
        entry.size = field(n - 4).toLongLong();
        entry.modified = unixTime(month, field(n - 2).toInt(), field(n - 1), today);
        return true;
    }
    return false;
}

bool parseDos(const QString &line, FtpEntry &entry) {
    const QRegularExpressionMatch m = dosLine().match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    // 12 PM stays 12, 1 PM becomes 13 and 12 AM becomes 0. Without AM or PM the hour is taken as a
    // 24-hour one.
    if (half == QStringLiteral("PM") && hour < 12)
        hour += 12;
    else if (half == QStringLiteral("AM") && hour == 12)
        hour = 0;
    entry.modified = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                               QTime(hour, m.captured(5).toInt()), Qt::UTC);
    const bool isDirectory = m.captured(7).startsWith(QStringLiteral("<DIR>"));
    entry.kind = isDirectory ? FtpEntry::Kind::Directory : FtpEntry::Kind::File;
    entry.size = isDirectory ? 0 : m.captured(7).trimmed().toLongLong();
    entry.name = m.captured(8);
    return true;
}

} // namespace

bool parseFtpListingLine(const QString &line, const QDate &today, FtpEntry &entry) {
    // parseUnix fills the entry only after its last check, so parseDos still starts from this
    // clean one when the Unix form fails.
    entry = {};
    return parseUnix(line, today, entry) || parseDos(line, entry);
}

QList<FtpEntry> parseFtpListing(const QByteArray &listing, const QDate &today) {
    QList<FtpEntry> entries;
    // A listing that ends in a line break yields an empty last piece, which the check below skips.
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        FtpEntry entry;
        if (!line.isEmpty() && parseFtpListingLine(decodeWindows1252(line), today, entry))
            entries.append(entry);
    }
    return entries;
}

} // namespace platform
