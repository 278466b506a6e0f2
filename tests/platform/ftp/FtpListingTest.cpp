/*
 * Checks the parser that turns the lines of an FTP folder listing into entries with name, kind,
 * size and time. The parameterized cases feed single lines in the Unix and the DOS style to the
 * line parser, and the plain tests feed whole listings as bytes, which adds splitting into lines,
 * decoding and skipping what can't be read. Both parsers get the current date as an argument,
 * because a Unix line with a time of day leaves out its year.
 */
#include "platform/ftp/FtpListing.h"

#include <gtest/gtest.h>

using platform::FtpEntry;
using Kind = FtpEntry::Kind;

namespace {

// Fixed so that the results don't depend on the day of the run. A Unix date without a year takes
// this year unless that would put it in the future: Nov 03 becomes 2026, but Dec 30 lies after Dec
// 22 and becomes 2025.
const QDate today(2026, 12, 22);

// One listing line with all that must be read from it. Folders in the DOS style carry no size, so
// their cases expect 0.
struct ListingCase {
    const char *name;
    const char *line;
    QString entryName;
    Kind kind;
    qint64 size;
    QDateTime modified;
};

class FtpListingLines : public ::testing::TestWithParam<ListingCase> {};

TEST_P(FtpListingLines, giveNameKindSizeAndTime) {
    const ListingCase &c = GetParam();
    FtpEntry entry;
    // Asserted, since the fields of an entry mean nothing when the line was refused.
    ASSERT_TRUE(platform::parseFtpListingLine(QString::fromUtf8(c.line), today, entry));
    EXPECT_EQ(entry.name, c.entryName);
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(entry.size, c.size);
    EXPECT_EQ(entry.modified, c.modified);
}

// Times are expected in UTC, so the result is the same in whichever time zone the test runs. A
// line that gives a year instead of a time means midnight.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0) {
    return {QDate(y, mo, d), QTime(h, mi), Qt::UTC};
}

// Exactly one blank parts the time or size from the name, and further blanks belong to the name:
// two blanks before "two" give " two  blanks ". After <DIR> the padding is ten blanks, so an
// eleventh starts the name, but shorter padding is accepted. Two-digit years fall on both sides of
// 2000: 99 is 1999 and 26 is 2026. On the 12-hour clock 12:00AM is hour 0 and 01:05PM is hour 13.
// The size 3000000000 doesn't fit a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Formats, FtpListingLines,
    ::testing::Values(
        ListingCase{"vsftpdFolder", "drwxr-xr-x    2 0        0            4096 Dec 22 09:19 sub",
                    QStringLiteral("sub"), Kind::Directory, 4096, at(2026, 12, 22, 9, 19)},
        ListingCase{"pyftpdlibFile", "-rw-r--r--   1 root     root          612 Nov 03 17:05 a.tap",
                    QStringLiteral("a.tap"), Kind::File, 612, at(2026, 11, 3, 17, 5)},
        ListingCase{"laterMonthIsLastYear", "-rw-r--r-- 1 u g 5 Dec 30 10:00 x",
                    QStringLiteral("x"), Kind::File, 5, at(2025, 12, 30, 10, 0)},
        ListingCase{"yearInsteadOfTime", "-rw-r--r-- 1 u g 3000000000 Jan  5  2019 big.rec",
                    QStringLiteral("big.rec"), Kind::File, 3000000000LL, at(2019, 1, 5)},
        ListingCase{"nameWithSpaces", "-rw-r--r-- 1 u g 7 Dec 01 12:00 my  file .txt",
                    QStringLiteral("my  file .txt"), Kind::File, 7, at(2026, 12, 1, 12, 0)},
        ListingCase{"nameWithLeadingBlanks", "-rw-r--r-- 1 u g 7 Dec 01 12:00   lead.tap",
                    QStringLiteral("  lead.tap"), Kind::File, 7, at(2026, 12, 1, 12, 0)},
        ListingCase{"nameWithTrailingBlanks", "drwxr-xr-x 1 u g 7 Jan  5  2019 trail  ",
                    QStringLiteral("trail  "), Kind::Directory, 7, at(2019, 1, 5)},
        ListingCase{"nameOfBlanksOnly", "-rw-r--r-- 1 u g 7 Dec 01 12:00   ", QStringLiteral("  "),
                    Kind::File, 7, at(2026, 12, 1, 12, 0)},
        ListingCase{"symbolicLink", "lrwxrwxrwx 1 u g 9 Dec 01 12:00 latest -> dir/a b",
                    QStringLiteral("latest"), Kind::SymbolicLink, 9, at(2026, 12, 1, 12, 0)},
        ListingCase{"noGroupColumn", "drwxr-xr-x 3 owner 512 Mar 14 08:30 Data",
                    QStringLiteral("Data"), Kind::Directory, 512, at(2026, 3, 14, 8, 30)},
        ListingCase{"aclMarker", "-rw-r--r--+ 1 u g 1 Dec 01 12:00 acl", QStringLiteral("acl"),
                    Kind::File, 1, at(2026, 12, 1, 12, 0)},
        ListingCase{"device", "crw-rw-rw- 1 0 0 1 Dec 01 12:00 null", QStringLiteral("null"),
                    Kind::Other, 1, at(2026, 12, 1, 12, 0)},
        ListingCase{"dosFolder", "12-22-26  09:19AM       <DIR>          Program Files",
                    QStringLiteral("Program Files"), Kind::Directory, 0, at(2026, 12, 22, 9, 19)},
        ListingCase{"dosFileAfternoon", "01-02-2025  01:05PM              1234 notes.txt",
                    QStringLiteral("notes.txt"), Kind::File, 1234, at(2025, 1, 2, 13, 5)},
        ListingCase{"dosMidnight", "07-04-99  12:00AM                 0 old.bin",
                    QStringLiteral("old.bin"), Kind::File, 0, at(1999, 7, 4, 0, 0)},
        ListingCase{"dosFileWithBlanks", "04-14-00  03:47PM                  589  two  blanks ",
                    QStringLiteral(" two  blanks "), Kind::File, 589, at(2000, 4, 14, 15, 47)},
        ListingCase{"dosFolderWithLeadingBlank", "04-27-00  09:09PM       <DIR>           lead",
                    QStringLiteral(" lead"), Kind::Directory, 0, at(2000, 4, 27, 21, 9)},
        ListingCase{"dosFolderShortPadding", "04-27-00  09:09PM <DIR> Short pad",
                    QStringLiteral("Short pad"), Kind::Directory, 0, at(2000, 4, 27, 21, 9)}),
    [](const ::testing::TestParamInfo<ListingCase> &info) { return info.param.name; });

TEST(FtpListing, linesInNoKnownFormat_areSkippedAndTheRestKept) {
    // Mixes two readable lines with a total, two other listing formats and an empty line, and ends
    // its last line with a bare LF. An unreadable line must neither stop the parser nor leave an
    // empty entry behind.
    const QByteArray listing = "total 12\r\n"
                               "drwxr-xr-x 2 0 0 4096 Dec 22 09:19 sub\r\n"
                               "+i8388621.29609,m824255902,/,\tdev\r\n"
                               "type=file;size=5; a.txt\r\n"
                               "\r\n"
                               "12-22-26  09:19AM                 6 x.txt\n";
    const QList<FtpEntry> entries = platform::parseFtpListing(listing, today);
    // Asserted, because the lines below index into the list.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("sub"));
    EXPECT_EQ(entries[1].name, QStringLiteral("x.txt"));
}

TEST(FtpListing, namesAreWindows1252Bytes) {
    // The first literal is cut before the "e" because a hex escape takes in all hex digits that
    // follow it, and "e" is one. The euro sign and the quote are 0x80 and 0x92, which Latin-1
    // would turn into control characters. One line of each style shows that both go through the
    // same decoding.
    const QList<FtpEntry> entries =
        platform::parseFtpListing("-rw-r--r-- 1 u g 5 Dec 01 12:00 Gr\xFC\xDF"
                                  "e \x80\x92s.tap\r\n"
                                  "12-22-26  09:19AM       <DIR>          Caf\xE9\r\n",
                                  today);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("Grüße €’s.tap"));
    EXPECT_EQ(entries[1].name, QStringLiteral("Café"));
}

} // namespace
