/*
 * Checks which texts count as links and what reaches the desktop when one is opened. Only http,
 * https and mailto addresses with something behind the scheme pass. They are handed on
 * percent-encoded, and a refused link returns false without reaching the desktop at all.
 */
#include "platform/core/LinkOpener.h"
#include "tests/support/UrlRecorder.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

TEST(LinkOpener, opensOnlyWebAndMailAddresses)
{
    struct Case {
        const char *text;
        bool opens;
    } cases[] = {
        {"http://www.example.org/tap", true},
        {"http://example.org/a|b", true}, // characters that need encoding
        {"http://example.org/{x}^\"q\"", true},
        {"http://", false},
        {"http:/x", false},
        {"httpx://example.org", false},
        {"https://example.org", true},
        {"mailto:someone@example.org", true},
        {"httpfoo", false},
        {"http", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"mailto:", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::isOpenableLink(QString::fromUtf8(c.text)), c.opens) << c.text;
}

TEST(LinkOpener, handsOpenableLinksToTheDesktop_encoded) {
    // The file scheme is recorded as well, though it must never be opened; without it the last
    // check could not notice such a link being passed on.
    testsupport::UrlRecorder recorder(
        {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")});
    const struct {
        const char *text;
        const char *opened;
    } cases[] = {
        {"http://example.org/a", "http://example.org/a"},
        {"http://example.org/a|b", "http://example.org/a%7Cb"},
        {"https://example.org/{x}", "https://example.org/%7Bx%7D"},
        {"http://example.org/^", "http://example.org/%5E"},
        {"http://example.org/\"q\"", "http://example.org/%22q%22"},
        {"http://example.org/a%7Cb", "http://example.org/a%7Cb"}, // encoded once, not twice
        {"mailto:someone@example.org", "mailto:someone@example.org"},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that a size of 1 means exactly one address from this very
        // call.
        recorder.opened.clear();
        EXPECT_TRUE(platform::openLink(QString::fromUtf8(c.text))) << c.text;
        ASSERT_EQ(recorder.opened.size(), 1) << c.text;
        // The encoded form is compared because a QUrl may show its characters decoded, which would
        // hide a difference such as | against %7C.
        EXPECT_EQ(recorder.opened.first().toEncoded(), QByteArray(c.opened)) << c.text;
    }
    recorder.opened.clear();
    EXPECT_FALSE(platform::openLink(QStringLiteral("file:///tmp/x")));
    EXPECT_TRUE(recorder.opened.isEmpty());
}
