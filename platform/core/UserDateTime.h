#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// Dates and times in the user's formats (the default locale), as the original
// platform writes them: the short date, and the long time without a time zone,
// which that platform's time formats never hold.
namespace platform {

QString userShortDate(QDate date);
QString userLongTime(QTime time);

// A time format with its time zone fields taken out, and with them the blanks
// and empty brackets they leave behind ("h:mm:ss AP t" gives "h:mm:ss AP").
QString withoutTimeZone(const QString &timeFormat);

} // namespace platform
