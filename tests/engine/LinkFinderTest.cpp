/*
 * Runs FindLinks over a table of texts and compares the ranges it returns, in order, with the
 * expected pairs. Starts count from 0, with the case's base added: a link at 4 with base 2 is
 * expected at 6.
 */
#include "engine/LinkFinder.h"

#include "tests/engine/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    const char *name;
    QString text;
    const char *keyword;
    // Position within the link, counted from 1, where the search for the ending blank begins. With
    // 9, the blank at position 8 of "mailto: x y" is passed over and the link is 9 long.
    int firstScanIndex;
    int base;
    QList<QPair<int, int>> expected; // start, length
};

// GoogleTest prints this name with a case; the tests themselves are only numbered.
void PrintTo(const LinkCase &c, std::ostream *os) {
    *os << c.name;
}

class FindLinksTable : public testing::TestWithParam<LinkCase> {};

TEST_P(FindLinksTable, marksTheExpectedRanges) {
    const LinkCase &c = GetParam();
    QList<QPair<int, int>> found;
    for (const LinkRange &link :
         FindLinks(c.text, QString::fromUtf8(c.keyword), c.firstScanIndex, c.base))
        found.append({link.start, link.length});
    EXPECT_EQ(found, c.expected);
}

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// 7 + 143 = 150 characters, so the limit of 100 cuts it.
const QString longAddress = s("http://") + QString(143, u'a');

// A link can lie inside another: "httphttp x" gives one at 0 and one at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindLinksTable,
    testing::Values(
        LinkCase{"upToTheBlank", s("see http://a.b/c now"), "http", 1, 0, {{4, 12}}},
        LinkCase{"toTheEndOfTheText", s("go to http://x.y"), "http", 1, 0, {{6, 10}}},
        LinkCase{"cappedAt100", s("x ") + longAddress + s(" y"), "http", 1, 0, {{2, 100}}},
        LinkCase{"capitalsNotMarked", s("HTTP://X.Y"), "http", 1, 0, {}},
        LinkCase{"insideAWord", s("xhttpy z"), "http", 1, 0, {{1, 5}}},
        LinkCase{"secureAddress", s("https://s.t"), "http", 1, 0, {{0, 11}}},
        LinkCase{"twoAddresses", s("http://a and http://bb"), "http", 1, 0, {{0, 8}, {13, 9}}},
        LinkCase{"helpLineStartsTwoLater", s("see http://a"), "http", 1, 2, {{6, 8}}},
        LinkCase{"mailtoBlankAmongFirstTwo", s("mail mailto: x y"), "mailto:", 9, 0, {{5, 9}}},
        LinkCase{"mailtoAddress", s("mailto:a@b.c d"), "mailto:", 9, 0, {{0, 12}}},
        LinkCase{"mailtoAtTheEndStaysInside", s("xmailto:"), "mailto:", 9, 0, {{1, 7}}},
        LinkCase{"keywordAgainInsideALink", s("httphttp x"), "http", 1, 0, {{0, 8}, {4, 4}}},
        LinkCase{"onlyBlanksEndALink", s("http://a\tb\r\nc d"), "http", 1, 0, {{0, 13}}},
        LinkCase{"keywordAlone", s("http"), "http", 1, 0, {{0, 4}}},
        LinkCase{"emptyText", QString(), "http", 1, 0, {}},
        LinkCase{"emptyKeyword", s("http://a"), "", 1, 0, {}},
        LinkCase{"scanIndexBelowOne", s("http://a b"), "http", 0, 0, {{0, 8}}}));

} // namespace
