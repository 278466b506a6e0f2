// The link search on arbitrary text against the search as first written:
// the rest of the text shortened past each keyword found.
#include "engine/LinkFinder.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>

namespace {

QList<LinkRange> referenceLinks(const QString &text, const QString &keyword, int scanIndex,
                                int base) {
    QList<LinkRange> links;
    // indexOf finds an empty keyword even in an empty rest, so the loop below would never end.
    if (keyword.isEmpty())
        return links;
    QString rest = text;
    int consumed = 0;
    while (true) {
        const qsizetype found = rest.indexOf(keyword);
        if (found < 0)
            break;
        // The cut goes just past the match's first character, so overlapping matches count: "a a"
        // in "a a a" is found at 0 and at 2.
        const int p = int(found) + 1;
        rest.remove(0, p);
        consumed += p;
        int length = std::max(scanIndex, 1);
        // The link's first character is already cut off, so rest.at(length - 1) is the one after a
        // link of that length. For "http x" and scanIndex 1, length grows from 1 to 4 and stops at
        // the space.
        while (length <= rest.size() && length < 100 && rest.at(length - 1) != u' ')
            ++length;
        // A large scanIndex can start beyond the end of the text: for "a" alone and scanIndex 10,
        // length comes back to 1.
        length = std::min({length, 100, int(rest.size()) + 1});
        links.append({base + consumed - 1, length});
    }
    return links;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    static const QString keywords[] = {QStringLiteral("http"), QStringLiteral("mailto:"),
                                       QStringLiteral("a"), QStringLiteral("a a")};
    const QString &keyword = keywords[data[0] % 4];
    const int scanIndex = int(data[1] % 12) - 1; // -1 to 10
    const int base = data[2] % 4;
    const QString text = fuzz::textFrom(data + 3, size - 3);

    const QList<LinkRange> links = FindLinks(text, keyword, scanIndex, base);
    int previousStart = -1;
    for (const LinkRange &link : links) {
        FUZZ_CHECK(link.length >= 1 && link.length <= 100);
        FUZZ_CHECK(link.start >= base && link.start + link.length <= base + text.size());
        FUZZ_CHECK(link.start > previousStart);
        // A link can be shorter than its keyword, as when "a a" with scanIndex 1 stops at the
        // space with length 1.
        FUZZ_CHECK(text.mid(link.start - base).startsWith(keyword.left(link.length)));
        previousStart = link.start;
    }
    const QList<LinkRange> expected = referenceLinks(text, keyword, scanIndex, base);
    FUZZ_CHECK(links.size() == expected.size());
    for (qsizetype i = 0; i < links.size(); ++i) {
        FUZZ_CHECK(links.at(i).start == expected.at(i).start);
        FUZZ_CHECK(links.at(i).length == expected.at(i).length);
    }
    return 0;
}
