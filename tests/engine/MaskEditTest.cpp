// The masked fields of the FTP screen, typed into as a user types: clicks at a
// position, keys on the focused field, and what the field then shows and holds.
#include "engine/MaskEdit.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/ScriptedUser.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Two fields side by side, as the address fields stand, in a window of their own.
struct Fields {
    // The window has to be active before the constructor returns, because the tests send keys to
    // whichever widget has the focus. The check is a non-fatal EXPECT since googletest's ASSERT
    // macros cannot be used in a constructor.
    Fields() {
        window.resize(200, 80);
        first->setGeometry(0, 10, 45, 27);
        second->setGeometry(60, 10, 45, 27);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    // Both fields are children of window, which deletes them when it goes. Their initialisers pass
    // its address, so window has to stay declared above them.
    TMaskEdit *first = new TMaskEdit(3, QStringLiteral("192"), &window);
    // Four positions of which the first two are blank: the field holds "  21" and shows "__21".
    TMaskEdit *second = new TMaskEdit(4, QStringLiteral("  21"), &window);
};

// A click that lands the cursor at a position of the field: the first point,
// from the left, whose click puts the cursor there. No click selects anything,
// so what is typed next goes in at the cursor.
void clickAtPosition(TMaskEdit *field, int position) {
    // Tries every pixel column with a real click instead of working out character widths, so the
    // result does not depend on the font. Returning right after the matching click leaves the
    // cursor where the caller wants it.
    for (int x = 0; x < field->width(); ++x) {
        testsupport::clickOnTop(field, QPoint(x, field->height() / 2));
        QCoreApplication::processEvents(); // what the click leaves once handled
        EXPECT_FALSE(field->hasSelectedText()) << "a click at " << x;
        if (field->cursorPosition() == position)
            return;
    }
    // Not fatal: the calling case goes on with the cursor wherever the last click left it, so its
    // later failures may only follow from this one.
    ADD_FAILURE() << "no point of the field puts the cursor at " << position;
}

// The click falls just inside the right edge, beyond the text, which puts the cursor after the
// last position. Unlike clickAtPosition it does not check where the cursor landed.
void clickAtEnd(TMaskEdit *field) {
    testsupport::clickOnTop(field, QPoint(field->width() - 2, field->height() / 2));
}

// The keys go to the focused widget, not to a named field, so a click or a Tab has to choose the
// field first.
void keys(const char *typed) { testsupport::typeOnFocused(QString::fromLatin1(typed)); }
void key(Qt::Key k) { testsupport::pressOnFocused(k); }

} // namespace

TEST(MaskEdit, emptyPositions_showTheBlankAndReadAsBlanks) {
    Fields f;
    TMaskEdit *first = f.first, *second = f.second;
    EXPECT_EQ(first->displayText(), QStringLiteral("192"));
    EXPECT_EQ(second->displayText(), QStringLiteral("__21"));
    EXPECT_EQ(second->text(), QStringLiteral("  21"));
    second->setText(QStringLiteral("1")); // as a settings value is read in
    EXPECT_EQ(second->displayText(), QStringLiteral("1___"));
    EXPECT_EQ(second->text(), QStringLiteral("1")); // blanks after the last character go
    // A blank before a character is kept, as it holds that character in its position: " 1" reads
    // back unchanged, while the two blanks behind the 1 are dropped.
    second->setText(QStringLiteral(" 1"));
    EXPECT_EQ(second->displayText(), QStringLiteral("_1__"));
    EXPECT_EQ(second->text(), QStringLiteral(" 1"));
}

// Each case starts from "192" in the first field and "__21" in the second and gives what both show
// afterwards, so a key that reaches the wrong field is noticed too.
TEST(MaskEdit, typedKeys_overwriteFixedPositions) {
    struct Case {
        const char *name;
        std::function<void(Fields &)> user;
        const char *firstShows;
        const char *secondShows;
    };
    const Case cases[] = {
        {"a new address over a full field",
         [](Fields &t) {
             clickAtPosition(t.first, 0);
             keys("127");
         },
         "127", "__21"},
        {"a port over the default with its blanks",
         [](Fields &t) {
             clickAtPosition(t.second, 0);
             keys("2121");
         },
         "192", "2121"},
        {"typing at the clicked position",
         [](Fields &t) {
             clickAtPosition(t.first, 1);
             keys("0");
         },
         "102", "__21"},
        {"typing moves on past each position",
         [](Fields &t) {
             // The 8 fills the blank at position 1 and the 0 replaces the 2 at position 2. The 1
             // at position 3 is not pushed along, which gives "_801".
             clickAtPosition(t.second, 1);
             keys("80");
         },
         "192", "_801"},
        {"only digits and signs are taken",
         [](Fields &t) {
             // A refused key must not move the cursor: "+" goes to position 0, the x and the space
             // are passed over, and "-" still lands on position 1, leaving the old 2.
             clickAtPosition(t.first, 0);
             keys("a+x -");
         },
         "+-2", "__21"},
        {"the end of a full field takes nothing more",
         [](Fields &t) {
             clickAtEnd(t.second);
             keys("21");
         },
         "192", "__21"},
        {"backspace blanks the position before the cursor",
         [](Fields &t) {
             // Backspace blanks and steps back without closing the gap: first the 1, then the 2
             // before it.
             clickAtEnd(t.second);
             key(Qt::Key_Backspace);
             key(Qt::Key_Backspace);
         },
         "192", "____"},
        {"backspace then typing fills the blanked positions",
         [](Fields &t) {
             clickAtEnd(t.first);
             key(Qt::Key_Backspace);
             keys("5");
         },
         "195", "__21"},
        {"delete blanks the position at the cursor",
         [](Fields &t) {
             clickAtPosition(t.first, 1);
             key(Qt::Key_Delete);
         },
         "1_2", "__21"},
        {"the blank typed empties a position",
         [](Fields &t) {
             // The underscore counts as a blank and is accepted, whereas a typed space is refused.
             clickAtPosition(t.first, 0);
             keys("_");
         },
         "_92", "__21"},
        {"tab selects the next field whole: a shorter value keeps no old digit",
         [](Fields &t) {
             // The first digit typed over the whole selection clears all four positions. Were only
             // the typed positions replaced, the port would read 8021 instead of 80.
             clickAtEnd(t.first);
             key(Qt::Key_Tab);
             keys("80");
         },
         "192", "80__"},
        {"backtab selects the previous field whole",
         [](Fields &t) {
             clickAtEnd(t.second);
             key(Qt::Key_Backtab);
             keys("5");
         },
         "5__", "__21"},
        {"a click into the field selected by tab places the cursor",
         [](Fields &t) {
             // The click drops the selection made by Tab, so the 8 replaces one position only and
             // the 21 stays.
             clickAtEnd(t.first);
             key(Qt::Key_Tab);
             clickAtPosition(t.second, 1);
             keys("8");
         },
         "192", "_821"},
        {"keys no position takes leave a field selected by tab as it was, still selected",
         [](Fields &t) {
             clickAtEnd(t.first);
             key(Qt::Key_Tab);
             keys("a. ");
             // The refused keys must leave the selection in place as well as the text, or the 80
             // typed next would not replace the whole value.
             EXPECT_EQ(t.second->selectedText(), QStringLiteral("__21"));
             keys("80");
         },
         "192", "80__"},
        {"keys no position takes leave a field selected by backtab as it was",
         [](Fields &t) {
             clickAtEnd(t.second);
             key(Qt::Key_Backtab);
             keys("x");
         },
         "192", "__21"},
        {"a key no position takes leaves a selected part as it was",
         [](Fields &t) {
             // Shift+End from position 0 selects all four positions through the keyboard, a
             // different way to a selection than Tab.
             clickAtPosition(t.second, 0);
             testsupport::pressOnFocused(Qt::Key_End, Qt::ShiftModifier);
             keys(".");
         },
         "192", "__21"},
        {"a selection typed over is blanked first",
         [](Fields &t) {
             clickAtPosition(t.second, 0);
             testsupport::pressOnFocused(Qt::Key_End, Qt::ShiftModifier);
             keys("7");
         },
         "192", "7___"},
    };
    // A new window with new fields for each case keeps text, focus and selection from carrying
    // over into the next.
    for (const Case &c : cases) {
        Fields fields;
        c.user(fields);
        EXPECT_EQ(fields.first->displayText(), QString::fromLatin1(c.firstShows)) << c.name;
        EXPECT_EQ(fields.second->displayText(), QString::fromLatin1(c.secondShows)) << c.name;
    }
}

TEST(MaskEdit, typedBlanks_readBackAsBlanks) {
    Fields f;
    TMaskEdit *first = f.first, *second = f.second;
    clickAtPosition(first, 0);
    keys("5");
    EXPECT_EQ(first->text(), QStringLiteral("592"));
    // Deleting the 2 leaves only the 1 in the last position, so the three blanks before it have to
    // read back as spaces.
    clickAtPosition(second, 2);
    key(Qt::Key_Delete);
    EXPECT_EQ(second->displayText(), QStringLiteral("___1"));
    EXPECT_EQ(second->text(), QStringLiteral("   1"));
}
