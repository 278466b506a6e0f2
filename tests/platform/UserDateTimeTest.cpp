/*
 * Checks that the time zone can be cut out of a time format, and that dates and times are written
 * in the user's locale. The locale is Qt's default for the whole process, so UserLocale changes it
 * for one scope and then puts the earlier one back.
 */
#include "platform/core/UserDateTime.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Sets the user's locale for one test.
class UserLocale {
public:
    explicit UserLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~UserLocale() { QLocale::setDefault(m_before); }

private:
    // Default-constructed, so it copies the default locale of that moment. Members are initialised
    // before the constructor's body runs, which makes this the locale from before setDefault.
    QLocale m_before;
};

} // namespace

// The spaces or brackets around the zone go with it, but a t in quotes is text: 'at' keeps its
// letter.
TEST(UserDateTime, withoutTimeZone_takesOutTheZoneAndWhatItLeaves) {
    struct Case {
        const char *format;
        const char *expected;
    } cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},
        {"H:mm:ss tttt", "H:mm:ss"},
        {"H 'Uhr' mm t", "H 'Uhr' mm"},
        {"HH 'o''clock' t", "HH 'o''clock'"},
        {"'at' HH:mm", "'at' HH:mm"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::withoutTimeZone(QString::fromLatin1(c.format)),
                  QString::fromLatin1(c.expected))
            << c.format;
}

TEST(UserDateTime, shortDateAndLongTime_inTheUsersLocale) {
    const QDate date(2026, 12, 26);
    const QTime time(22, 38, 1);
    struct Case {
        QLocale locale;
        const char *date;
        const char *time;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "26.12.26", "22:38:01"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/26/26", "10:38:01 PM"},
    };
    for (const Case &c : cases) {
        // Lives for one pass of the loop, so each row starts from the same default.
        UserLocale user(c.locale);
        EXPECT_EQ(platform::userShortDate(date), QString::fromLatin1(c.date)) << c.date;
        EXPECT_EQ(platform::userLongTime(time), QString::fromLatin1(c.time)) << c.time;
    }
}
