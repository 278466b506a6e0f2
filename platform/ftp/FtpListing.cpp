#include "platform/ftp/FtpListing.h"

#include <QRegularExpression>

namespace platform {

namespace {

const QRegularExpression &unixLine() {
    // type+permissions, links/owner/group (any), size, month day time-or-year, name
    static const QRegularExpression re(QStringLiteral(
        R"(^([-dlbcpsD])[-rwxsStTlL]{9}[+.@]?\s.*?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+)"
        R"((\d{1,2}:\d{2}(?::\d{2})?|\d{4}) (.+)$)"));
    return re;
}

const QRegularExpression &dosLine() {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,2})-(\d{1,2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+)"
        R"((<DIR>|\d+)\s+(.+)$)"));
    return re;
}

int monthNumber(const QString &name) {
    static const QStringList months = {
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return int(months.indexOf(name.toLower())) + 1;
}

QDateTime unixTime(const QString &monthText, int day, const QString &timeOrYear,
                   const QDate &today) {
    const int month = monthNumber(monthText);
    if (month == 0)
        return {};
    if (!timeOrYear.contains(QLatin1Char(':')))
        return QDateTime(QDate(timeOrYear.toInt(), month, day), QTime(0, 0));
    // A time instead of a year: within the last year; a date past tomorrow
    // belongs to the year before.
    QDate date(today.year(), month, day);
    if (date > today.addDays(1))
        date = QDate(today.year() - 1, month, day);
    const QTime time = QTime::fromString(
        timeOrYear, timeOrYear.size() > 5 ? QStringLiteral("H:mm:ss") : QStringLiteral("H:mm"));
    return QDateTime(date, time);
}

bool parseUnix(const QString &line, const QDate &today, FtpEntry &entry) {
    const QRegularExpressionMatch m = unixLine().match(line);
    if (!m.hasMatch())
        return false;
    const QChar type = m.captured(1).at(0);
    QString name = m.captured(6);
    if (type == QLatin1Char('l')) {
        entry.kind = FtpEntry::Kind::SymbolicLink;
        const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
        if (arrow > 0)
            name.truncate(arrow);
    } else if (type == QLatin1Char('d') || type == QLatin1Char('D')) {
        entry.kind = FtpEntry::Kind::Directory;
    } else if (type == QLatin1Char('-')) {
        entry.kind = FtpEntry::Kind::File;
    } else {
        entry.kind = FtpEntry::Kind::Other;
    }
    entry.name = name;
    entry.size = m.captured(2).toLongLong();
    entry.modified = unixTime(m.captured(3), m.captured(4).toInt(), m.captured(5), today);
    return true;
}

bool parseDos(const QString &line, FtpEntry &entry) {
    const QRegularExpressionMatch m = dosLine().match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    if (half == QStringLiteral("PM") && hour < 12)
        hour += 12;
    else if (half == QStringLiteral("AM") && hour == 12)
        hour = 0;
    entry.modified = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                               QTime(hour, m.captured(5).toInt()));
    const bool isDirectory = m.captured(7) == QStringLiteral("<DIR>");
    entry.kind = isDirectory ? FtpEntry::Kind::Directory : FtpEntry::Kind::File;
    entry.size = isDirectory ? 0 : m.captured(7).toLongLong();
    entry.name = m.captured(8);
    return true;
}

} // namespace

bool parseFtpListingLine(const QString &line, const QDate &today, FtpEntry &entry) {
    entry = {};
    return parseUnix(line, today, entry) || parseDos(line, entry);
}

QList<FtpEntry> parseFtpListing(const QByteArray &listing, const QDate &today) {
    QList<FtpEntry> entries;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        FtpEntry entry;
        if (!line.isEmpty() && parseFtpListingLine(QString::fromUtf8(line), today, entry))
            entries.append(entry);
    }
    return entries;
}

} // namespace platform
