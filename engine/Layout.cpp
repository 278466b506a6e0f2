// Placing the controls from the window's outer size.
#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
// Halving that truncates toward zero, also for negative values.
int half(int value) { return value / 2; }

constexpr int kButtonRise = 70;   // the Close and Continue buttons' top above the outer bottom
constexpr int kHelpTop = 300;     // the help line's panel
constexpr int kHelpHeight = 80;
constexpr int kErrorLineGap = 4;  // blank rows above and below the FTP error line's text
} // namespace

void TMainForm::DoResize() { ArrangeControls(); }

void TMainForm::placeFtpLabel()
{
    // Between the help line and the Continue button, whatever the window's
    // height and frame: it neither reaches into the one nor over the other.
    const int top = HelpPanel->y() + HelpPanel->height();
    FtpLabel->setGeometry(0, top, width() - 8, std::max(0, ContinueButton->y() - top));
}

int TMainForm::smallestRunHeight() const
{
    // The Continue button lies kButtonRise above the outer bottom: low enough
    // below the help line for the error line's text between them.
    const int errorLine = FtpLabel->fontMetrics().height() + 2 * kErrorLineGap;
    return kHelpTop + kHelpHeight + errorLine + kButtonRise - DesignFrame.height();
}

void TMainForm::ArrangeControls()
{
    if (!CloseButton)
        return;
    // The centring first: a window lower than its smallest is made higher
    // there, and that new size lays the controls out at once. The rest reads
    // the size the window has after it, never an older one.
    centreOnScreen();
    const int W = OuterWidth();
    const int H = OuterHeight();

    Title->move(half(W - Title->width()), Title->y());
    DemoLabel->move(half(W - DemoLabel->width()), DemoLabel->y());

    CloseButton->move(half(W - CloseButton->width()), H - kButtonRise);
    InstProgressBarPanel->move(half(W - InstProgressBar->width()), CloseButton->y());
    ContinueButton->move(CloseButton->pos());

    memoPanel->setGeometry(0, 0, W - 8, H - 80);
    ProgressPanel->setGeometry(0, 180, W - 8, 70);

    YesButton->move(YesButton->x(), 250);
    NoButton->move(NoButton->x(), YesButton->y());
    YesButton->move(half(W - YesButton->width() - NoButton->width() - 50), YesButton->y());
    NoButton->move(YesButton->x() + YesButton->width() + 50, NoButton->y());

    HelpPanel->setGeometry(0, kHelpTop, W - 8, kHelpHeight);
    placeFtpLabel();
    FtpSettings->move(half(W - FtpSettings->width()), HelpPanel->y() - FtpSettings->height() - 10);

    CfgSeln->setGeometry(5, ProgressPanel->y(), W - 20, H - ProgressPanel->y() - 30);
    if (CfgButton) // made when the run starts
        arrangeConfigChoice();

    // Each pane fills its panel whatever numbers it is given.
    for (TRichEditWithLinks *pane : {Memo, ProgressLabel1, HelpLabel})
        if (pane)
            pane->setGeometry(pane->parentWidget()->rect());
}

// Works from the size of CfgSeln, so that box must have its geometry first. The help text takes
// what is left beside the list: with FileSelect at x 32 it starts at 392.
void TMainForm::arrangeConfigChoice() {
    CfgButton->move(half(CfgSeln->width() - CfgButton->width()), CfgSeln->height() - 30);
    FileSelect->setGeometry(FileSelect->x(), 30, 350, CfgSeln->height() - 75);
    const int helpLeft = FileSelect->x() + FileSelect->width() + 10;
    CfgFileHelp->setGeometry(helpLeft, FileSelect->y(), CfgSeln->width() - helpLeft - 30,
                             FileSelect->height());
}
