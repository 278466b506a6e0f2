/*
 * Turns pieces of script text into trimmed strings, numbers and colours, independent of the
 * locale. StrToInt is the strict converter at the centre: ParseRGB and StrToReal cut their text
 * into parts for it and let its EConvertError through, while WholeNumber turns that error into an
 * empty result. The Is... tests look only at length and characters, so a text that passes them can
 * still fail to convert. Apart from the waiting in Pause, the functions depend on their arguments
 * alone.
 */
#include "engine/InstallerUtil.h"

#include "platform/core/Waits.h"

#include <array>
#include <limits>

QString TrimControl(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

qint32 StrToInt(const QString &text) {
    const auto fail = [&text]() {
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-')) {
        negative = text.at(0) == u'-';
        i = 1;
    }
    // Rejects the empty text and a sign with nothing after it.
    if (i == text.size())
        throw fail();
    // Accumulated as a negative number so that the lowest value fits too.
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            throw fail();
        value = value * 10 - (c - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value < lowest)
            throw fail();
    }
    if (!negative) {
        value = -value;
        // The positive range is one shorter: "-2147483648" is accepted, "2147483648" fails here.
        if (value > std::numeric_limits<qint32>::max())
            throw fail();
    }
    return qint32(value);
}

void Pause(double seconds, bool pumpMessages) {
    platform::waitFor(seconds, pumpMessages);
}

bool IsIntegerString(const QString &text, int maxLen) {
    if (text.isEmpty() || text.size() > maxLen)
        return false;
    for (const QChar c : text) {
        const bool digit = c.unicode() >= u'0' && c.unicode() <= u'9';
        if (!digit && c != u'+' && c != u'-')
            return false;
    }
    return true;
}

// "255,128,0)" gives 255 + 128 * 256 = 33023. The 0 for a wrong format cannot be told from black.
qint32 ParseRGB(const QString &text) {
    QString rest = text;
    quint32 colour = 0;
    int shift = 0;
    for (const QChar ending : {QChar(u','), QChar(u','), QChar(u')')}) {
        // A missing ending gives -1 and is refused together with empty and overlong parts.
        const qsizetype at = rest.indexOf(ending);
        if (at < 1 || at > 3)
            return 0;
        const QString part = rest.left(at);
        if (!IsIntegerString(part, 3))
            return 0;
        // Only the low byte counts, so "300" becomes 44 and "-1" becomes 255.
        colour |= (quint32(StrToInt(part)) & 0xFFu) << shift;
        shift += 8;
        rest.remove(0, at + 1);
    }
    return qint32(colour);
}

QString StripLeadingZeros(const QString &text) {
    const QString trimmed = TrimControl(text);
    qsizetype first = 0;
    while (first < trimmed.size()) {
        const QChar c = trimmed.at(first);
        // The last character is kept even if it is a zero: "007" becomes "7" and "000" becomes
        // "0".
        if (c != u' ' && !(c == u'0' && trimmed.size() - first > 1))
            break;
        ++first;
    }
    return trimmed.mid(first);
}

bool IsDecimalString(const QString &text) {
    bool pointSeen = false;
    for (const QChar c : text) {
        if (c == u'.') {
            if (pointSeen)
                return false;
            pointSeen = true;
        } else if (c.unicode() < u'0' || c.unicode() > u'9') {
            return false;
        }
    }
    return true;
}

double StrToReal(const QString &text) {
    static constexpr std::array<double, 10> powersOfTen = {1.0, 1e1, 1e2, 1e3, 1e4,
                                                           1e5, 1e6, 1e7, 1e8, 1e9};
    qsizetype point = text.indexOf(u'.');
    if (point < 0)
        point = text.size();
    // Nine digits always fit StrToInt and are the highest power in the table. "12.5" gives 12 + 5
    // / 10.
    const QString fractionDigits = text.mid(point + 1, 9);
    const QString integerDigits = text.left(point);
    const double fraction = fractionDigits.isEmpty()
                                ? 0.0
                                : StrToInt(fractionDigits) / powersOfTen[fractionDigits.size()];
    if (integerDigits.isEmpty())
        return fraction;
    return double(StrToInt(integerDigits)) + fraction;
}

// The sign counts towards maxLen. "+-1" passes the character test, but StrToInt refuses it, so the
// result is empty.
std::optional<qint32> WholeNumber(const QString &text, int maxLen) {
    if (!IsIntegerString(text, maxLen))
        return std::nullopt;
    try {
        return StrToInt(text);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}
