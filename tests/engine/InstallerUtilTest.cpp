/*
 * Pins down the engine's helpers for text, numbers and colours, and its timed wait. Most checks
 * are tables: a row pairs an input with its result, a fixture without members carries it, and one
 * test body calls the helper for every row of the list below it. Error cases and cases that need
 * preparation stand as tests of their own. The locale test changes a setting of the whole process
 * and has to put it back, and the waiting tests measure time on the engine's clock and not the
 * system's.
 */
#include "engine/InstallerUtil.h"

#include "platform/core/TimeSource.h"
#include "tests/support/FastClock.h"

#include "tests/engine/QtPrinters.h"
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Decodes as UTF-8, so the escape "\xd9\xa3" in a row arrives as one character and not as two.
QString q(const char *text) {
    return QString::fromUtf8(text);
}

// Blanks inside the text stay. Text made up of blanks alone gives an empty result; Qt treats null
// and empty strings as equal, so either would pass.
TEST(TrimControl, removesEveryCodeUpTo32AtBothEnds) {
    EXPECT_EQ(TrimControl(q("\t\x01 a b \r\n\x1f")), q("a b"));
    EXPECT_EQ(TrimControl(q(" \t ")), QString());
    // A no-break space (160) is not a control character.
    EXPECT_EQ(TrimControl(QString(QChar(0xA0)) + q("x ")), QString(QChar(0xA0)) + q("x"));
}

struct IntegerCase {
    const char *text;
    int maxLen;
    bool expected;
};

// The helper looks at characters and length, not at the form of a number: "--" and "1-2" pass here
// although StrToInt rejects them. A true answer therefore does not promise that a conversion will
// succeed.
class IsIntegerStringTable : public testing::TestWithParam<IntegerCase> {};

TEST_P(IsIntegerStringTable, checksCharactersAndLength) {
    EXPECT_EQ(IsIntegerString(q(GetParam().text), GetParam().maxLen), GetParam().expected)
        << GetParam().text;
}

// The sign counts towards the length, so "-1" needs a limit of 2. " 12" fits its limit of 3 and
// fails because of the blank. Digits outside ASCII are refused.
INSTANTIATE_TEST_SUITE_P(Cases, IsIntegerStringTable,
                         testing::Values(IntegerCase{"", 5, false}, IntegerCase{"12345", 5, true},
                                         IntegerCase{"123456", 5, false},
                                         IntegerCase{" 12", 3, false}, IntegerCase{"-1", 2, true},
                                         IntegerCase{"+", 2, true}, IntegerCase{"1-2", 3, true},
                                         IntegerCase{"--", 2, true}, IntegerCase{"1.5", 3, false},
                                         IntegerCase{"\xd9\xa3", 3, false}, // Arabic-Indic three
                                         IntegerCase{"12", 0, false}));

struct StrToIntCase {
    const char *text;
    qint32 expected;
};

class StrToIntValid : public testing::TestWithParam<StrToIntCase> {};

TEST_P(StrToIntValid, readsDecimalWithOneLeadingSign) {
    EXPECT_EQ(StrToInt(q(GetParam().text)), GetParam().expected);
}

// Both ends of the 32-bit range are covered. The lowest value is written as a subtraction because
// 2147483648 does not fit an int. Leading zeros do not count against the range, however many there
// are.
INSTANTIATE_TEST_SUITE_P(Cases, StrToIntValid,
                         testing::Values(StrToIntCase{"0", 0}, StrToIntCase{"+7", 7},
                                         StrToIntCase{"-05", -5}, StrToIntCase{"007", 7},
                                         StrToIntCase{"2147483647", 2147483647},
                                         StrToIntCase{"-2147483648", -2147483647 - 1},
                                         StrToIntCase{"000000000000000000001", 1}));

class StrToIntInvalid : public testing::TestWithParam<const char *> {};

// Uses try and catch because the message is checked as well: it has to quote the text unchanged,
// and what() has to carry the same words in UTF-8.
TEST_P(StrToIntInvalid, throwsConvertErrorNamingTheText) {
    const QString text = q(GetParam());
    try {
        StrToInt(text);
        FAIL() << "no error for " << GetParam();
    } catch (const EConvertError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        EXPECT_EQ(QString::fromUtf8(error.what()), error.message());
    }
}

// Blanks at the ends are not trimmed away, and the first value beyond each end of the range is an
// error instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Cases, StrToIntInvalid,
                         testing::Values("", "+", "-", "1-2", "--1", "+-1", " 1", "1 ", "0x10",
                                         "2147483648", "-2147483649", "99999999999", "1.0"));

struct RgbCase {
    const char *text;
    qint32 expected;
};

class ParseRGBTable : public testing::TestWithParam<RgbCase> {};

TEST_P(ParseRGBTable, givesColourValueOrBlack) {
    EXPECT_EQ(ParseRGB(q(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Red is the lowest byte, then green, then blue: "255,128,0)" gives 255 + 128 * 256 = 33023. Only
// the low eight bits of a part count, so 999 becomes 231 and -1 becomes 255. A part of four
// characters, a blank, a missing part or a missing ")" gives 0, while text after the bracket is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRGBTable,
    testing::Values(RgbCase{"255,128,0)", 33023}, RgbCase{"0,0,255)", 16711680},
                    RgbCase{"12,34,56)", 3678732}, RgbCase{"-1,0,0)", 255}, RgbCase{"256,0,0)", 0},
                    RgbCase{"0,999,0)", 231 * 256}, RgbCase{"255,255,255)", 0xFFFFFF},
                    RgbCase{"1,2)", 0}, RgbCase{"1234,0,0)", 0}, RgbCase{"1, 2,3)", 0},
                    RgbCase{"1,2,3)xyz", 197121}, RgbCase{",1,2)", 0}, RgbCase{"1,2,3", 0},
                    RgbCase{"", 0}, RgbCase{"255, 255, 25", 0}));

// "1-2" and "+" consist of characters that IsIntegerString accepts, but StrToInt throws on them.
// The caller gets that error and not the 0 of other malformed colours.
TEST(ParseRGB, letsTheConversionErrorOfASignOnlyPartThrough) {
    EXPECT_THROW(ParseRGB(q("1-2,0,0)")), EConvertError);
    EXPECT_THROW(ParseRGB(q("0,0,+)")), EConvertError);
}

struct StripCase {
    const char *text;
    const char *expected;
};

class StripLeadingZerosTable : public testing::TestWithParam<StripCase> {};

TEST_P(StripLeadingZerosTable, trimsAndDropsLeadingZerosAndBlanks) {
    EXPECT_EQ(StripLeadingZeros(q(GetParam().text)), q(GetParam().expected));
}

// The last zero survives, so "000" gives "0" and not an empty text. A blank between the zeros and
// the number goes too ("0 5" gives "5"), whereas a sign stops the stripping.
INSTANTIATE_TEST_SUITE_P(Cases, StripLeadingZerosTable,
                         testing::Values(StripCase{"001", "1"}, StripCase{"000", "0"},
                                         StripCase{"0 5", "5"}, StripCase{"-05", "-05"},
                                         StripCase{"  010 ", "10"}, StripCase{"0", "0"},
                                         StripCase{"   ", ""}, StripCase{"", ""},
                                         StripCase{"0 ", "0"}));

struct DecimalCase {
    const char *text;
    bool expected;
};

class IsDecimalStringTable : public testing::TestWithParam<DecimalCase> {};

TEST_P(IsDecimalStringTable, acceptsDigitsWithOnePoint) {
    EXPECT_EQ(IsDecimalString(q(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Neither a digit nor any text is required: "" and "." pass, and StrToReal reads both as 0.
INSTANTIATE_TEST_SUITE_P(Cases, IsDecimalStringTable,
                         testing::Values(DecimalCase{"", true}, DecimalCase{".", true},
                                         DecimalCase{"2.", true}, DecimalCase{"1.5", true},
                                         DecimalCase{"1.2.3", false}, DecimalCase{"-1", false},
                                         DecimalCase{"2,5", false}, DecimalCase{" 1", false},
                                         DecimalCase{"+1", false}));

struct RealCase {
    const char *text;
    double expected;
};

class StrToRealTable : public testing::TestWithParam<RealCase> {};

TEST_P(StrToRealTable, readsPointDecimalsCuttingAfterNine) {
    EXPECT_DOUBLE_EQ(StrToReal(q(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Digits after the ninth decimal are cut, not rounded: 1.0000000009 gives 1.0, where rounding
// would give 1.000000001.
INSTANTIATE_TEST_SUITE_P(Cases, StrToRealTable,
                         testing::Values(RealCase{"2", 2.0}, RealCase{"2.5", 2.5},
                                         RealCase{".25", 0.25}, RealCase{"3.", 3.0},
                                         RealCase{"10.05", 10.05},
                                         RealCase{"0.1234567891", 0.123456789},
                                         RealCase{"1.0000000009", 1.0}, RealCase{"", 0.0},
                                         RealCase{".", 0.0}, RealCase{"0.5", 0.5},
                                         RealCase{"2147483647.999999999", 2147483647.999999999}));

TEST(StrToReal, ignoresTheLocaleDecimalSeparator) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(StrToReal(q("0.5")), 0.5);
    // The default locale belongs to the whole process, so later tests would inherit the German
    // one. The check above is an EXPECT, which lets a mismatch still reach this line.
    QLocale::setDefault(before);
}

// The limit is the 32-bit range and not the digit count: 2147483648 has ten digits and throws as
// well.
TEST(StrToReal, letsTheConversionErrorOfAnElevenDigitWholePartThrough) {
    EXPECT_THROW(StrToReal(q("12345678901.5")), EConvertError);
    EXPECT_THROW(StrToReal(q("2147483648")), EConvertError);
}

// Pause waits the whole time on the engine clock, also across midnight, and
// serves window events meanwhile only when asked to.
TEST(Pause, waitsTheFullTimeOnTheClockAndServesEvents) {
    testsupport::FastClock fast(20.0);
    bool served = false;
    // A zero timer fires only when the event loop is served, so the flag tells whether Pause
    // handled events while it waited.
    QTimer::singleShot(0, [&served] { served = true; });
    const qint64 start = platform::TimeSource::nowMs();
    Pause(0.2, true);
    EXPECT_GE(platform::TimeSource::nowMs() - start, 200);
    EXPECT_TRUE(served);
}

TEST(Pause, withoutPumpingLeavesEventsWaiting) {
    testsupport::FastClock fast(20.0);
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    const qint64 start = platform::TimeSource::nowMs();
    Pause(0.2, false);
    EXPECT_GE(platform::TimeSource::nowMs() - start, 200);
    EXPECT_FALSE(served);
    // Shows that the event was still pending and had not been lost, which the false flag alone
    // would not prove.
    QCoreApplication::processEvents();
    EXPECT_TRUE(served);
}

// Needs no fast clock, as a negative time leaves nothing to wait for; pending events are served
// all the same.
TEST(Pause, negativeTimeServesPendingEventsOnce) {
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    Pause(-1.0, true);
    EXPECT_TRUE(served);
}

} // namespace
