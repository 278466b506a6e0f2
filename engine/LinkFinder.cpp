#include "engine/LinkFinder.h"

#include <algorithm>

namespace {
constexpr int kMaxLinkLength = 100;
}

QList<LinkRange> FindLinks(const QString &text, const QString &keyword, int firstScanIndex,
                           int basePosition) {
    QList<LinkRange> links;
    if (keyword.isEmpty())
        return links;
    const int textLength = int(text.size());
    // The blank search starts at the link's firstScanIndex-th character; the
    // first character is the keyword's own, so a scan index below 1 means 1.
    const int scanFrom = std::clamp(firstScanIndex, 1, kMaxLinkLength);
    qsizetype from = 0;
    while (true) {
        const qsizetype found = text.indexOf(keyword, from);
        if (found < 0 || found >= textLength)
            break;
        const int start = int(found);
        int length = scanFrom;
        while (length < kMaxLinkLength && start + length < textLength &&
               text.at(start + length) != u' ')
            ++length;
        // A scan index beyond the end of the text never reaches past it.
        length = std::min(length, textLength - start);
        links.append({basePosition + start, length});
        from = found + 1;
    }
    return links;
}
