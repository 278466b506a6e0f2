/*
 * Formats dates and times with the default locale, cutting time zone fields out of the long time
 * format before it is used.
 */
#include "platform/core/UserDateTime.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

QString withoutTimeZone(const QString &timeFormat) {
    // Quoted text is literal; only the fields outside quotes are changed.
    QStringList pieces;
    bool quoted = false;
    QString piece;
    for (const QChar c : timeFormat) {
        if (c != u'\'') {
            piece += c;
        } else if (!quoted) {
            pieces << piece;
            piece = c;
            quoted = true;
        } else {
            // The piece keeps both its quotes, so the loop below knows literal text by its first
            // character, and joining restores it unchanged.
            pieces << piece + c;
            piece.clear();
            quoted = false;
        }
    }
    pieces << piece;
    static const QRegularExpression zone(QStringLiteral("t+"));
    static const QRegularExpression emptyBrackets(QStringLiteral("\\(\\s*\\)"));
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    for (QString &p : pieces) {
        if (p.startsWith(u'\''))
            continue;
        // The order counts: "h:mm (t)" becomes "h:mm ()", then "h:mm ", and the final trim drops
        // the last blank.
        p.remove(zone).remove(emptyBrackets).replace(blanks, QStringLiteral(" "));
    }
    return pieces.join(QString()).trimmed();
}

QString userShortDate(QDate date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString userLongTime(QTime time) {
    const QLocale locale;
    return locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

} // namespace platform
