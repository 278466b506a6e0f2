/*
 * Drives a real installer window and checks its geometry, stacking, captions and fonts. Each test
 * owns an InstallerRun, takes the form from start(), and most of them call waitFinished() before
 * they measure, because the layout is settled by then. The placement tests compare positions with
 * numbers derived from the outer window size, which is 700 by 480 unless a test sets another. The
 * caption tests ask the style how much room a control leaves for its text and compare that with
 * the text's width in the control's own font. They depend on installed fonts and are skipped when
 * those are absent.
 */
#include "engine/ClickableLabel.h"
#include "engine/DesignFonts.h"
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/InstallerRun.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {
// One row of a placement table. The rectangle is in the coordinates of the widget's parent, as
// QWidget::geometry() gives it, so a control inside a group box is listed relative to that box and
// not to the window.
struct Place {
    const char *name;
    QWidget *widget;
    QRect expected; // width/height -1: not checked
};

// Uses EXPECT and not ASSERT, so one misplaced control does not hide the others; the name streamed
// into the message tells which row failed.
void expectPlaces(const std::vector<Place> &places)
{
    for (const Place &p : places) {
        const QRect g = p.widget->geometry();
        EXPECT_EQ(g.topLeft(), p.expected.topLeft()) << p.name;
        // Only the width decides whether the size is compared. A row with a real width must
        // therefore carry a real height too.
        if (p.expected.width() >= 0) {
            EXPECT_EQ(g.size(), p.expected.size()) << p.name;
        }
    }
}

// For controls whose size depends on the font or style: at(241, 410) gives a rectangle of width
// -1, so expectPlaces compares the corner (241, 410) and leaves the size alone.
QRect at(int x, int y) { return QRect(x, y, -1, -1); }
} // namespace

TEST(Layout, defaultWindow_placesEveryControlFromItsOuterSize)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // The table below holds only for this outer size, so another size ends the test here instead
    // of failing row after row. The full-width panels are 8 less than the outer width: 700 - 8 =
    // 692.
    ASSERT_EQ(f.OuterWidth(), 700);
    ASSERT_EQ(f.OuterHeight(), 480);
    // Centred controls follow from the outer width by integer division: the Close button is 217
    // wide, so its left is (700 - 217) / 2 = 241, and FtpSettings is 368 wide, which gives 166.
    // The Yes and No buttons are centred as a pair: 277 to 423 has its middle at 350.
    expectPlaces({
        {"CloseButton", f.CloseButton, at(241, 410)},
        {"ContinueButton", f.ContinueButton, at(241, 410)},
        {"InstProgressBarPanel", f.InstProgressBarPanel, at(250, 410)},
        {"memoPanel", f.memoPanel, QRect(0, 0, 692, 400)},
        {"Memo", f.Memo, QRect(0, 0, 692, 400)},
        {"ProgressPanel", f.ProgressPanel, QRect(0, 180, 692, 70)},
        {"ProgressLabel1", f.ProgressLabel1, QRect(0, 0, 692, 70)},
        {"YesButton", f.YesButton, at(277, 250)},
        {"NoButton", f.NoButton, at(375, 250)},
        {"HelpPanel", f.HelpPanel, QRect(0, 300, 692, 80)},
        {"HelpLabel", f.HelpLabel, QRect(0, 0, 692, 80)},
        {"FtpSettings", f.FtpSettings, at(166, 78)},
        {"CfgSeln", f.CfgSeln, QRect(5, 180, 680, 270)},
        {"CfgButton", f.CfgButton, at(223, 240)},
        {"FileSelect", f.FileSelect, QRect(32, 30, 350, 195)},
        {"CfgFileHelp", f.CfgFileHelp, QRect(392, 30, 258, 195)},
        {"CommsSeln", f.CommsSeln, QRect(150, 145, 377, 89)},
    });
    // Centred labels: left := (W - width) div 2.
    EXPECT_EQ(f.DemoLabel->x(), (700 - f.DemoLabel->width()) / 2);
    EXPECT_EQ(f.Title->x(), (700 - f.Title->width()) / 2);
    run.user->saveScreen(QStringLiteral("default"));
}

TEST(Layout, width1024_movesTheCentredControls)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // The checks follow without any event handling in between, so SetOuterWidth has to move the
    // controls before it returns.
    f.SetOuterWidth(1024);
    ASSERT_EQ(f.OuterWidth(), 1024);
    // (1024 - 217) / 2 = 403 and, for FtpSettings, (1024 - 368) / 2 = 328. The tops stay as they
    // were, since only the width changed.
    EXPECT_EQ(f.CloseButton->pos(), QPoint(403, 410));
    EXPECT_EQ(f.FtpSettings->pos(), QPoint(328, 78));
    // The file help takes up the whole gain in width: 258 + (1024 - 700) = 582.
    EXPECT_EQ(f.CfgFileHelp->width(), 582);
    // CommsSeln has a fixed left, so it stays at 150 whatever the width.
    EXPECT_EQ(f.CommsSeln->pos(), QPoint(150, 145));
}

TEST(Layout, windowLargerThanTheScreen_staysAtTheTopLeftCorner)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // Sizes are taken relative to the actual screen, so the test does not depend on the display it
    // runs on.
    const QSize screen = f.screen()->size();
    f.SetOuterWidth(screen.width() + 300);
    f.SetOuterHeight(screen.height() + 200);
    // Plain centring would give a left of -150 and a top of -100 here; the position is held at 0
    // so that the title bar stays within reach.
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(0, 0));

    f.SetOuterWidth(100); // narrower than the Close button: a negative left
    EXPECT_EQ(f.CloseButton->x(), -58); // (100 - 217) div 2, truncated toward zero
    // Back at a size that fits, the window is centred again. On a 1280 by 1024 screen that would
    // be (290, 272).
    f.SetOuterWidth(700);
    f.SetOuterHeight(480);
    EXPECT_EQ(f.frameGeometry().topLeft(),
              QPoint((screen.width() - 700) / 2, (screen.height() - 480) / 2));
}

TEST(Layout, stacking_putsTheAbortQuestionAboveTheResultText)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // Qt paints sibling widgets in the order of the parent's child list, so a higher index means
    // nearer to the user. Calls to raise() or a changed creation order show up here.
    const QObjectList children = f.children();
    const auto order = [&](QObject *w) { return children.indexOf(w); };
    EXPECT_LT(order(f.Title), order(f.Image1));
    EXPECT_LT(order(f.Image1), order(f.StartLabel));
    EXPECT_LT(order(f.memoPanel), order(f.AYS));
    EXPECT_LT(order(f.FtpLabel), order(f.CloseButton));
}

TEST(Layout, controls_haveTheirDesignCaptionsAndStartHidden)
{
    InstallerRun run;
    TMainForm &f = run.start();
    // waitFinished() has to stay below this block: these are the captions and hidden states as
    // start() leaves them, before the run has shown its screens.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("PELLWICK B1.2"));
    EXPECT_EQ(f.Title->text(), QStringLiteral("Unknown TAP"));
    EXPECT_EQ(f.StartLabel->text(), QStringLiteral("  Start Installation  "));
    EXPECT_EQ(f.CloseButton->text(), QStringLiteral("Click Here to Close Installer"));
    EXPECT_EQ(f.CommsSeln->items().size(), 3);
    EXPECT_EQ(f.CommsSeln->itemIndex(), 0);
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Are You Sure You Want To Abort the Installation?"));
    // isHidden() asks for the widget's own hidden flag, which is a stricter question than
    // !isVisible(): a control that is merely inside a hidden parent would not pass.
    for (QWidget *w : {static_cast<QWidget *>(f.DemoLabel), static_cast<QWidget *>(f.CommsSeln),
                       static_cast<QWidget *>(f.FtpSettings), static_cast<QWidget *>(f.AYS),
                       static_cast<QWidget *>(f.YesButton), static_cast<QWidget *>(f.CfgSeln),
                       static_cast<QWidget *>(f.Memo)})
        EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();

    // The screens' own controls and the group boxes' captions are there once
    // the run has started.
    ASSERT_TRUE(run.waitFinished());
    EXPECT_EQ(f.CommsSeln->title(), QStringLiteral(" Your Configuration: "));
    EXPECT_EQ(f.FtpSettings->title(), QStringLiteral(" FTP Settings "));
    EXPECT_EQ(f.CfgSeln->title(), QStringLiteral(" Configuration File Selection "));
    EXPECT_EQ(f.CfgButton->text(), QStringLiteral("Proceed With Selected File"));
    // The masked fields show their empty positions as the mask's blank.
    EXPECT_EQ(f.IPA1->displayText(), QStringLiteral("192"));
    // displayText() includes the mask's blanks where text() would not. The address fields have
    // three positions and the port four, so 1 shows as "__1" and 21 as "__21".
    EXPECT_EQ(f.IPA3->displayText(), QStringLiteral("__1"));
    EXPECT_EQ(f.IPA4->displayText(), QStringLiteral("_77"));
    EXPECT_EQ(f.port->displayText(), QStringLiteral("__21"));
    EXPECT_EQ(f.UserName->text(), QStringLiteral("anonymous"));
}

namespace {

// The room a control gives its caption, measured as the style lays it out.
int captionRoom(QWidget *w) {
    // The control's own style is asked, since margins, the radio indicator and the frame differ
    // between styles. initFrom() copies the control's current rectangle and state into the option,
    // so the control must already be laid out.
    QStyle *style = w->style();
    if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(radio);
        opt.text = radio->text();
        return style->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio).width();
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        return style->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width();
    }
    if (auto *box = qobject_cast<QGroupBox *>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        // The style sizes the label rectangle to the caption itself, so its width would say
        // nothing about a lack of room. Only its left edge is used: the room runs from there to
        // the right edge of the box.
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        return box->width() - label.left();
    }
    // Whatever reaches this line must be a QLabel, because the cast's result is used unchecked. A
    // new kind of control in the table needs its own branch above.
    return qobject_cast<QLabel *>(w)->contentsRect().width();
}

// QAbstractButton covers push buttons and radio buttons alike. Other widgets yield an empty
// string, which captionedControls() takes as having no caption.
QString caption(QWidget *w) {
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return box->title();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return QString();
}

// Every control that shows a caption of its own, wherever it lies.
QList<QWidget *> captionedControls(QWidget *window) {
    // findChildren() searches all levels and finds hidden widgets too. A caption made up of blanks
    // only does not count.
    QList<QWidget *> found;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!caption(w).trimmed().isEmpty())
            found << w;
    return found;
}

// Shows a control and its hidden parents while it lives, so that the control
// is laid out as on its screen; hides them again after.
class ShownWhileMeasured {
public:
    // Walks from the control up to the window, leaving the window out, and notes only what is
    // hidden now. Prepending puts the outermost parent first, so parents are shown before the
    // widgets inside them.
    explicit ShownWhileMeasured(QWidget *control) {
        for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget())
            if (w->isHidden())
                m_shown.prepend(w);
        for (QWidget *w : std::as_const(m_shown))
            w->show();
    }
    // Hides just the widgets the constructor showed, so a control that was already visible stays
    // so and the next row starts from the same state.
    ~ShownWhileMeasured() {
        for (QWidget *w : std::as_const(m_shown))
            w->hide();
    }

private:
    QList<QWidget *> m_shown;
};

} // namespace

// An installed design face is named alone: a fallback named beside it would be
// loaded as well.
TEST(Layout, designFaces_installed_areNamedWithoutTheFallback) {
    InstallerRun run;
    run.start(); // registers Wine's Tahoma
    // Both faces are needed, as the captions are split between them. The check stands after
    // start() because the program registers the font file itself.
    if (!QFile::exists(QLatin1String(kWineFontFolder) + QStringLiteral("tahoma.ttf")) ||
        !QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "the design faces are missing: install fonts-wine and fonts-liberation2";
    EXPECT_EQ(TahomaFont(16).families(), QStringList{QStringLiteral("Tahoma")});
    EXPECT_EQ(ArialFont(35, true).families(),
              (QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}));
}

// The design's sizes were made for Tahoma and Arial (Wine's Tahoma and
// Liberation Sans here): at those sizes every caption fits its control.
TEST(Layout, captions_fitTheirControlsAtTheDesignSizes) {
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    if (!QFile::exists(QLatin1String(kWineFontFolder) + QStringLiteral("tahoma.ttf")) ||
        !QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "the design faces are missing: install fonts-wine and fonts-liberation2";
    // Wine's Tahoma is registered by the program itself; Arial is its twin.
    EXPECT_EQ(QFontInfo(f.font()).family(), QStringLiteral("Tahoma"));
    // QFontInfo reports the face Qt really matched, while QFont::family() would only repeat the
    // name asked for.
    EXPECT_EQ(QFontInfo(f.YesButton->font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(f.Title->font()).family(), QStringLiteral("Liberation Sans"));

    struct Case {
        const char *name;
        QWidget *control;
        QSize design;  // empty: sized to its text, or placed by the layout
        QString shown; // the caption shown, when it is not the design caption
    };
    const QString fieldError =
        QStringLiteral("Please correct invalid IP address and then click below");
    const Case cases[] = {
        {"Title", f.Title, {}, {}},
        {"DemoLabel", f.DemoLabel, {}, {}},
        {"StartLabel", f.StartLabel, {}, {}},
        {"FtpLabel", f.FtpLabel, {}, fieldError},
        {"CloseButton", f.CloseButton, {217, 33}, {}},
        {"CommsSeln", f.CommsSeln, {377, 89}, {}},
        {"CommsSeln item 0", f.CommsSeln->button(0), {}, {}},
        {"CommsSeln item 1", f.CommsSeln->button(1), {}, {}},
        {"CommsSeln item 2", f.CommsSeln->button(2), {}, {}},
        {"ContinueButton", f.ContinueButton, {217, 31}, {}},
        {"FtpSettings", f.FtpSettings, {368, 212}, {}},
        {"YesButton", f.YesButton, {48, 36}, {}},
        {"NoButton", f.NoButton, {48, 36}, {}},
        {"CfgSeln", f.CfgSeln, {}, {}},
        {"Label2", f.Label2, {83, 19}, {}},
        {"Label3", f.Label3, {5, 19}, {}},
        {"Label5", f.Label5, {5, 19}, {}},
        {"Label4", f.Label4, {5, 19}, {}},
        {"Label9", f.Label9, {15, 19}, {}},
        {"Label10", f.Label10, {68, 19}, {}},
        {"Label1", f.Label1, {117, 19}, {}},
        {"Label6", f.Label6, {155, 19}, {}},
        {"Label7", f.Label7, {166, 19}, {}},
        {"CfgButton", f.CfgButton, {233, 25}, {}},
        {"FileSelect", f.FileSelect, {}, {}},
        {"Label8", f.Label8, {416, 23}, {}},
        {"AYS_Yes", f.AYS_Yes, {48, 36}, {}},
        {"AYS_No", f.AYS_No, {48, 36}, {}},
    };
    // Collects the controls of the table, so that the loop at the end can find captioned controls
    // nobody has listed.
    QList<QWidget *> listed;
    for (const Case &c : cases) {
        ASSERT_NE(c.control, nullptr) << c.name;
        listed << c.control;
        // Must be created before the size and the room are read and live to the end of the pass;
        // hidden controls may not have been laid out yet.
        const ShownWhileMeasured shown(c.control);
        if (!c.design.isEmpty()) {
            EXPECT_EQ(c.control->size(), c.design) << c.name;
        }
        const QString text = c.shown.isEmpty() ? caption(c.control) : c.shown;
        const int width = c.control->fontMetrics().horizontalAdvance(text);
        // A caption exactly as wide as its room still fits.
        EXPECT_LE(width, captionRoom(c.control))
            << c.name << " \"" << text.toStdString() << "\" in "
            << c.control->font().family().toStdString() << " " << c.control->font().pixelSize()
            << " px";
    }
    // Runs the check the other way round: a control added to the window with a caption but without
    // a row in the table fails here.
    for (QWidget *w : captionedControls(&f))
        EXPECT_TRUE(listed.contains(w)) << "not in the table: " << caption(w).toStdString();
}
