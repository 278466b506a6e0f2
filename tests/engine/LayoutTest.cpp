#include "engine/ClickableLabel.h"
#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "tests/support/InstallerRun.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {
struct Place {
    const char *name;
    QWidget *widget;
    QRect expected; // width/height -1: not checked
};

void expectPlaces(const std::vector<Place> &places)
{
    for (const Place &p : places) {
        const QRect g = p.widget->geometry();
        EXPECT_EQ(g.topLeft(), p.expected.topLeft()) << p.name;
        if (p.expected.width() >= 0) {
            EXPECT_EQ(g.size(), p.expected.size()) << p.name;
        }
    }
}

QRect at(int x, int y) { return QRect(x, y, -1, -1); }
} // namespace

TEST(Layout, defaultWindow_placesEveryControlFromItsOuterSize)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    ASSERT_EQ(f.OuterWidth(), 700);
    ASSERT_EQ(f.OuterHeight(), 480);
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
    f.SetOuterWidth(1024);
    ASSERT_EQ(f.OuterWidth(), 1024);
    EXPECT_EQ(f.CloseButton->pos(), QPoint(403, 410));
    EXPECT_EQ(f.FtpSettings->pos(), QPoint(328, 78));
    EXPECT_EQ(f.CfgFileHelp->width(), 582);
    EXPECT_EQ(f.CommsSeln->pos(), QPoint(150, 145));
}

TEST(Layout, windowLargerThanTheScreen_staysAtTheTopLeftCorner)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    const QSize screen = f.screen()->size();
    f.SetOuterWidth(screen.width() + 300);
    f.SetOuterHeight(screen.height() + 200);
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(0, 0));

    f.SetOuterWidth(100); // narrower than the Close button: a negative left
    EXPECT_EQ(f.CloseButton->x(), (100 - 217) / 2);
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
    EXPECT_EQ(f.windowTitle(), QStringLiteral("PELLWICK B1.2"));
    EXPECT_EQ(f.Title->text(), QStringLiteral("Unknown TAP"));
    EXPECT_EQ(f.StartLabel->text(), QStringLiteral("  Start Installation  "));
    EXPECT_EQ(f.CloseButton->text(), QStringLiteral("Click Here to Close Installer"));
    EXPECT_EQ(f.CommsSeln->items().size(), 3);
    EXPECT_EQ(f.CommsSeln->itemIndex(), 0);
    EXPECT_EQ(f.Label8->text(), QStringLiteral("Are You Sure You Want To Abort the Installation?"));
    EXPECT_EQ(f.IPA3->text(), QStringLiteral("  1"));
    EXPECT_EQ(f.IPA4->text(), QStringLiteral(" 77"));
    EXPECT_EQ(f.port->text(), QStringLiteral("  21"));
    EXPECT_EQ(f.UserName->text(), QStringLiteral("anonymous"));
    for (QWidget *w : {static_cast<QWidget *>(f.DemoLabel), static_cast<QWidget *>(f.CommsSeln),
                       static_cast<QWidget *>(f.FtpSettings), static_cast<QWidget *>(f.AYS),
                       static_cast<QWidget *>(f.YesButton), static_cast<QWidget *>(f.CfgSeln),
                       static_cast<QWidget *>(f.Memo)})
        EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
}

TEST(Layout, typingInTheFtpFields_selectsAddressOrHostName)
{
    InstallerRun run;
    TMainForm &f = run.start();
    f.ServerName->setText(QStringLiteral("toppy.local"));
    EXPECT_EQ(f.ServerIDSeln->itemIndex(), 1);
    f.IPA2->setText(QStringLiteral("10"));
    EXPECT_EQ(f.ServerIDSeln->itemIndex(), 0);
}
