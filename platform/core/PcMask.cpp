/*
 * Compares a file name with a wildcard mask, first as written and then, if the mask ends in ".*"
 * and the name has no dot, without those two characters.
 */
#include "platform/core/PcMask.h"

namespace platform {
namespace {

bool sameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// '*' and '?' matching with a step back to the last '*' on a mismatch.
bool matchesWildcards(QStringView name, QStringView mask) {
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype star = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask.at(m) == u'*') {
            star = m++;
            starName = n;
        } else if (m < mask.size() && (mask.at(m) == u'?' || sameLetter(mask.at(m), name.at(n)))) {
            ++m;
            ++n;
        } else if (star >= 0) {
            // The last '*' takes one more character and matching resumes after it: for "aab" and
            // "*ab", 'a' against 'b' fails at index 1, and the retry from there succeeds.
            m = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

bool matchesPcMask(const QString &name, const QString &mask) {
    if (matchesWildcards(name, mask))
        return true;
    return mask.endsWith(QStringLiteral(".*")) && !name.contains(u'.') &&
           matchesWildcards(name, QStringView(mask).chopped(2));
}

} // namespace platform
