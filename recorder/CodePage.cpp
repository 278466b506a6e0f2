/*
 * Converts text between Windows-1252 and UTF-8, with Unicode code points as the step between. One
 * table serves both directions: indexed by byte on the way out, searched by code point on the way
 * back. The way back ends by converting its result out again and comparing, so it accepts only
 * text that the way out would produce.
 */
#include "CodePage.h"

#include <array>
#include <cstdint>

namespace recorder {
namespace {

// Bytes 0x80 to 0x9F; the rest of the code page has the byte's own number.
constexpr std::array<uint16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t codePointOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : byte;
}

// Code points 0x80 to 0x9F pass only if the table lists them: 0x81 gives byte 0x81, but 0x80
// fails, as that byte stands for 0x20AC.
bool byteOf(uint32_t codePoint, char &byte) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = char(codePoint);
        return true;
    }
    for (size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == codePoint) {
            byte = char(0x80 + i);
            return true;
        }
    }
    return false;
}

// Three bytes are enough, as no table value exceeds 0xFFFF: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next code point of UTF-8 text; false for a malformed sequence.
bool nextCodePoint(const std::string &text, size_t &i, uint32_t &c) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    int more = 0;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        more = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        more = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
        more = 3;
    } else {
        return false;
    }
    for (; more > 0; --more, ++i) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return false;
        c = c << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return true;
}

} // namespace

std::string windows1252ToUtf8(const std::string &text) {
    std::string out;
    for (unsigned char byte : text)
        appendUtf8(out, codePointOf(byte));
    return out;
}

// On false, out keeps what was converted so far. It must not be the same string as text, which
// clear() would empty. The bytes C1 81 decode to "A", but "A" converts back to one byte, so they
// are refused.
bool utf8ToWindows1252(const std::string &text, std::string &out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        char byte = 0;
        if (!nextCodePoint(text, i, c) || !byteOf(c, byte))
            return false;
        out += byte;
    }
    // Overlong forms would name a second file for the same name: only the shortest form counts.
    return windows1252ToUtf8(out) == text;
}

} // namespace recorder
