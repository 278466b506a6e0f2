// The number and text helpers on arbitrary text: only their conversion error
// may leave them, and what they accept matches what they return.
#include "engine/InstallerUtil.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>

namespace {

// One sign is skipped by starting at index 1, so "-" alone fails just as the empty text does: the
// index already equals the size. Only ASCII digits may follow.
bool isSignedDecimal(const QString &text) {
    qsizetype i = (!text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-')) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    return true;
}

void checkStrToInt(const QString &text) {
    bool inRange = false;
    const qint64 wide = text.toLongLong(&inRange, 10);
    // The number is read in 64 bits, so 2147483648 shows up as out of range instead of wrapping.
    // toLongLong also takes surrounding spaces, which isSignedDecimal turns down.
    inRange = inRange && wide >= INT32_MIN && wide <= INT32_MAX;
    const bool valid = isSignedDecimal(text) && inRange;
    try {
        const qint32 value = StrToInt(text);
        FUZZ_CHECK(valid);
        FUZZ_CHECK(value == wide);
    } catch (const EConvertError &error) {
        FUZZ_CHECK(!valid);
        FUZZ_CHECK(error.message().contains(text));
    }
}

void checkTrim(const QString &text) {
    const QString trimmed = TrimControl(text);
    FUZZ_CHECK(trimmed.size() <= text.size());
    // Only the two ends must be above 32; control characters further in may stay.
    FUZZ_CHECK(trimmed.isEmpty() ||
               (trimmed.front().unicode() > 32 && trimmed.back().unicode() > 32));
    FUZZ_CHECK(text.contains(trimmed));
}

void checkNumbers(const QString &text, int maxLen) {
    // With maxLen -1 or 0 no text can meet this, so accepting one is then a finding.
    if (IsIntegerString(text, maxLen))
        FUZZ_CHECK(!text.isEmpty() && text.size() <= maxLen);
    try {
        const qint32 colour = ParseRGB(text);
        FUZZ_CHECK(colour >= 0 && colour <= 0xFFFFFF);
    } catch (const EConvertError &) {
    }
    const QString stripped = StripLeadingZeros(text);
    FUZZ_CHECK(stripped.size() <= text.size());
    FUZZ_CHECK(!stripped.startsWith(u' '));
    // A single "0" may stay, but "007" must lose its zeros.
    FUZZ_CHECK(!(stripped.startsWith(u'0') && stripped.size() > 1));
    if (IsDecimalString(text)) {
        try {
            const double value = StrToReal(text);
            FUZZ_CHECK(std::isfinite(value) && value >= 0.0);
        } catch (const EConvertError &) {
        }
    }
    // Here the text may be anything, and the result is not looked at: an exception of another type
    // is what would end the run.
    try {
        StrToReal(text);
    } catch (const EConvertError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int maxLen = int(data[0] % 8) - 1; // -1 to 6
    const QString text = fuzz::textFrom(data + 1, size - 1);
    checkTrim(text);
    checkStrToInt(text);
    checkNumbers(text, maxLen);
    return 0;
}
