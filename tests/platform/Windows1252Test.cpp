/*
 * Checks the conversion between Windows-1252 bytes and QString both ways, including that text
 * without a form in the code page gives no value instead of a substitute.
 */
#include "platform/core/Windows1252.h"

#include <gtest/gtest.h>

using platform::decodeWindows1252;
using platform::encodeWindows1252;

TEST(Windows1252, decodesTheCodePageNotLatin1)
{
    struct Case {
        const char *bytes;
        const char *utf8;
    } cases[] = {
        {"Gr\xfc\xdf" "e \x80.tap", "Grüße €.tap"},
        {"Bob\x92s", "Bob’s"},
        {"\x96\x97\x85\x9f", "–—…Ÿ"},
        {"plain", "plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeWindows1252(QByteArrayView(c.bytes)), QString::fromUtf8(c.utf8)) << c.utf8;
}

TEST(Windows1252, everyByteSurvivesADecodeAndAnEncode)
{
    // The range takes in values to which the code page assigns no character, such as 0x81, so the
    // decoder must still give them something that encodes back.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const std::optional<QByteArray> back = encodeWindows1252(decodeWindows1252(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Windows1252, refusesCharactersWithoutAForm)
{
    // One character without a form refuses the whole string, as the third text shows: its "a"
    // could be encoded.
    for (const char *utf8 : {"Ā", "日本", "a\xf0\x9f\x98\x80", "\xc5\x81"})
        EXPECT_FALSE(encodeWindows1252(QString::fromUtf8(utf8)).has_value()) << utf8;
    EXPECT_EQ(encodeWindows1252(QString::fromUtf8("Grüße €.tap")),
              QByteArray("Gr\xfc\xdf" "e \x80.tap"));
}
