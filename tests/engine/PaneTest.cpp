/*
 * Checks how a rich text pane marks web addresses as links and reports clicks on them. Each test
 * adds lines to a shown pane, lets MarkLinks format the addresses, then reads the character
 * formats back or sends mouse events to the viewport. The fixture's handler collects the reported
 * clicks. Tests speak in pane positions, which the helpers convert to document positions before
 * using a QTextCursor.
 */
#include "engine/RichEditWithLinks.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// One reported click; cpMin is the link's first position and cpMax the one just past its last
// character.
struct Click {
    int cpMin, cpMax;
    QString text;
};

class Pane : public ::testing::Test {
protected:
    void SetUp() override
    {
        pane.resize(600, 200);
        pane.OnHyperlinkClicked = [this](QObject *sender, int a, int b, const QString &t) {
            EXPECT_EQ(sender, &pane);
            clicks.push_back({a, b, t});
        };
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    // Centre of the character at a pane position, in viewport coordinates.
    QPoint pointAt(int panePosition)
    {
        // The cursor rectangles before and after the character give its left and right edges;
        // their midpoint keeps a click off the boundary with a neighbour.
        QTextCursor c(pane.document());
        c.setPosition(pane.DocumentPosition(panePosition));
        const QRect left = pane.cursorRect(c);
        c.setPosition(pane.DocumentPosition(panePosition) + 1);
        const QRect right = pane.cursorRect(c);
        return QPoint((left.x() + right.x()) / 2, left.center().y());
    }

    bool isLink(int panePosition)
    {
        QTextCursor c(pane.document());
        // Without a selection, charFormat() describes the character before the cursor, so the
        // cursor goes one past the character asked about.
        c.setPosition(pane.DocumentPosition(panePosition) + 1);
        return c.charFormat().isAnchor() && c.charFormat().fontUnderline() &&
               c.charFormat().foreground().color() == QColor(0, 0, 255);
    }

    TRichEditWithLinks pane{nullptr};
    std::vector<Click> clicks;
};

TEST_F(Pane, markedAddress_isFormattedFromItsFirstLetterToTheBlank)
{
    const QString text = QStringLiteral("Go to http://example.org/x now");
    pane.AddLine(text);
    MarkLinks(&pane, text, QStringLiteral("http"), 1, 0);
    EXPECT_FALSE(isLink(5));
    // "Go to " fills 0 to 5 and the address has 20 characters, so the link covers 6 to 25 and the
    // blank is at 26.
    EXPECT_TRUE(isLink(6));
    EXPECT_TRUE(isLink(25));
    EXPECT_FALSE(isLink(26));
}

TEST_F(Pane, leftClickOnALink_callsTheHandlerOnceWithItsRangeAndText)
{
    const QString text = QStringLiteral("Go to http://example.org/x now");
    pane.AddLine(text);
    MarkLinks(&pane, text, QStringLiteral("http"), 1, 0);

    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pointAt(10));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].cpMin, 6);
    EXPECT_EQ(clicks[0].cpMax, 26);
    EXPECT_EQ(clicks[0].text, QStringLiteral("http://example.org/x"));

    // A right click on the link, a left click on plain text and a move over the link must add no
    // call.
    QTest::mouseClick(pane.viewport(), Qt::RightButton, {}, pointAt(10));
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pointAt(2));
    QTest::mouseMove(pane.viewport(), pointAt(12));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(Pane, withoutHandler_aClickCallsNothing)
{
    // SetUp installed a handler, so it is removed before the click.
    pane.OnHyperlinkClicked = nullptr;
    pane.AddLine(QStringLiteral("http://a.b"));
    MarkLinks(&pane, QStringLiteral("http://a.b"), QStringLiteral("http"), 1, 0);
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pointAt(3));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Pane, positionsCountALineBreakAsTwoCharacters)
{
    pane.AddLine(QString());
    pane.AddLine(QStringLiteral("help http://h.org"));
    EXPECT_EQ(pane.PaneText(), QStringLiteral("\r\nhelp http://h.org"));
    // The last argument is the pane position where the text starts: 2, after the empty line's
    // "\r\n". The address, 5 characters in, starts at 7, or 6 in the document, where the break is
    // one character.
    MarkLinks(&pane, QStringLiteral("help http://h.org"), QStringLiteral("http"), 1, 2);
    EXPECT_FALSE(isLink(6));
    EXPECT_TRUE(isLink(7));
    EXPECT_EQ(pane.DocumentPosition(7), 6);
    EXPECT_EQ(pane.PanePosition(6), 7);
}

TEST_F(Pane, linkAtTheEndOfALine_stopsAtTheLineBreak)
{
    const QString text = QStringLiteral("see http://a.org\r\nnext line\r\n");
    pane.AddLine(QStringLiteral("see http://a.org"));
    pane.AddLine(QStringLiteral("next line"));
    MarkLinks(&pane, text, QStringLiteral("http"), 1, 0);
    EXPECT_TRUE(isLink(15));
    // The link ends at 15 and "\r\n" takes 16 and 17, so 18 is the "n".
    EXPECT_FALSE(isLink(18)); // "next" stays plain
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pointAt(8));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].text, QStringLiteral("http://a.org"));
}

TEST_F(Pane, clearedLinkFormat_doesNotCarryOverToNewText)
{
    pane.AddLine(QStringLiteral("http://a.org"));
    MarkLinks(&pane, QStringLiteral("http://a.org"), QStringLiteral("http"), 1, 0);
    pane.SelectRange(0, 0);
    pane.SetSelLink(false);
    pane.ClearPane();
    pane.AddLine(QStringLiteral("plain"));
    EXPECT_FALSE(isLink(0));
}

} // namespace
