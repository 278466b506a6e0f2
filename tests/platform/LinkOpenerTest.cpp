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

TEST(LinkOpener, handsOpenableLinksToTheDesktop)
{
    testsupport::UrlRecorder recorder(
        {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")});
    EXPECT_TRUE(platform::openLink(QStringLiteral("http://example.org/a")));
    EXPECT_FALSE(platform::openLink(QStringLiteral("file:///tmp/x")));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.first(), QUrl(QStringLiteral("http://example.org/a")));
}

