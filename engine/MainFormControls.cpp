// The window's controls: kinds, captions, fonts, colours, design places and
// initial visibility. Positions that ArrangeControls sets are overwritten there.
#include "engine/ClickableLabel.h"
#include "engine/DesignFonts.h"
#include "engine/EditText.h"
#include "engine/FtpDefaults.h"
#include "engine/KeyCodes.h"
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/PasswordEdit.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/ScaledTimer.h"
#include "platform/media/WavePlayer.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

namespace {

// Returns the widget with its own type, so a control can be made, placed and stored in one
// expression. Visibility is set explicitly in both cases: a child added to a window already on
// screen stays hidden until it is shown, and one made earlier would appear together with its
// parent unless hidden here.
template <typename W> W *place(W *widget, int left, int top, int width, int height, bool visible)
{
    widget->setGeometry(left, top, width, height);
    widget->setVisible(visible);
    return widget;
}

// Bold changes a copy of the parent's font, so family and size stay those of the surrounding
// group.
QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height,
              bool bold = false)
{
    auto *l = new QLabel(text, parent);
    if (bold) {
        QFont f = parent->font();
        f.setBold(true);
        l->setFont(f);
    }
    return place(l, left, top, width, height, true);
}

// Starts hidden, so a button that belongs to its parent's screen from the start needs a show()
// from the caller. A fontPixels of 0 sets no font, and the button inherits its parent's.
QPushButton *button(QWidget *parent, const QString &text, int left, int top, int width, int height,
                    int fontPixels)
{
    auto *b = new QPushButton(text, parent);
    if (fontPixels > 0)
        b->setFont(TahomaFont(fontPixels));
    return place(b, left, top, width, height, false);
}

// Starts hidden, and so keeps everything inside it off the screen, even children that are marked
// visible.
QFrame *panel(QWidget *parent, bool raised, int left, int top, int width, int height)
{
    auto *p = new QFrame(parent);
    p->setFrameStyle(raised ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
    p->setLineWidth(1);
    return place(p, left, top, width, height, false);
}

QLineEdit *edit(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *field = new QLineEdit(parent);
    setEditText(field, text);
    return place(field, left, top, width, height, true);
}

// Callers pad the text with blanks on the left to exactly the number of positions, such as "  1"
// for 3 and "  21" for 4.
TMaskEdit *maskedEdit(QWidget *parent, int positions, const QString &text, int left, int top,
                      int width, int height) {
    return place(new TMaskEdit(positions, text, parent), left, top, width, height, true);
}

} // namespace

void TMainForm::createControls()
{
    RegisterDesignFonts();
    setWindowTitle(QStringLiteral("PELLWICK B1.2"));
    setFont(TahomaFont(11));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(688, 436);

    Title = new QLabel(QStringLiteral("Unknown TAP"), this);
    Title->setFont(ArialFont(35, true));
    Title->setAlignment(Qt::AlignCenter);
    Title->setAutoFillBackground(true);
    place(Title, 296, 23, 231, 41, true)->adjustSize(); // sized to its text, whatever the font

    DemoLabel = new QLabel(QStringLiteral("!!! In Demo Mode !!!"), this);
    DemoLabel->setFont(TahomaFont(21));
    DemoLabel->setAlignment(Qt::AlignCenter);
    DemoLabel->setAutoFillBackground(true);
    {
        QPalette p = DemoLabel->palette();
        p.setColor(QPalette::Window, Qt::red);
        DemoLabel->setPalette(p);
    }
    place(DemoLabel, 248, 95, 194, 25, false);

    Image1 = place(new QLabel(this), 0, 0, 269, 81, true);

    StartLabel = new TClickableLabel(QStringLiteral("  Start Installation  "), this);
    StartLabel->setFont(TahomaFont(21));
    StartLabel->setAutoFillBackground(true);
    place(StartLabel, 8, 114, 183, 25, false);
    connect(StartLabel, &TClickableLabel::clicked, this, &TMainForm::ClickStart);

    FtpLabel = new QLabel(QStringLiteral("FtpLabel"), this);
    FtpLabel->setFont(TahomaFont(16));
    FtpLabel->setAlignment(Qt::AlignCenter); // one line: its place is one line high
    place(FtpLabel, 0, 310, 680, 64, false);

    CloseButton = button(this, QStringLiteral("Click Here to Close Installer"), 248, 350, 217, 33, 16);
    connect(CloseButton, &QPushButton::clicked, this, &TMainForm::DoClose);

    CommsSeln = new TRadioGroup(QString(), this); // its caption comes when the run starts
    CommsSeln->setFont(TahomaFont(16));
    CommsSeln->setItems({QStringLiteral("Windows XP or earlier and direct USB connection"),
                         QStringLiteral("Windows Vista and direct USB connection"),
                         QStringLiteral("FTP connection via ASUS, Slug, etc")});
    CommsSeln->setItemIndex(0);
    place(CommsSeln, 150, 145, 377, 89, false);

    ContinueButton = button(this, QStringLiteral("Click Here To Continue"), 248, 352, 217, 31, 16);
    connect(ContinueButton, &QPushButton::clicked, this, &TMainForm::DoContinue);

    FtpSettings = new QGroupBox(this);
    FtpSettings->setFont(TahomaFont(16));
    FtpSettings->setAutoFillBackground(true);     // the labels under it do not show through
    place(FtpSettings, 312, 70, 368, 212, false); // its caption and fields come when the run starts

    memoPanel = panel(this, true, 8, -9, 137, 73);
    ProgressPanel = panel(this, false, 496, 352, 185, 41);
    HelpPanel = panel(this, false, 16, 342, 185, 41);

    YesButton = button(this, QStringLiteral("Yes"), 248, 240, 48, 36, 19);
    connect(YesButton, &QPushButton::clicked, this, &TMainForm::ChooseYes);
    NoButton = button(this, QStringLiteral("No"), 312, 240, 48, 36, 19);
    connect(NoButton, &QPushButton::clicked, this, &TMainForm::ChooseNo);

    MediaPlayer1 = new platform::WavePlayer(this);

    CfgSeln = new QGroupBox(this);
    CfgSeln->setFont(TahomaFont(16));
    CfgSeln->setAutoFillBackground(true);
    place(CfgSeln, 3, 231, 303, 105, false); // its caption and controls come when the run starts

    AYS = panel(this, true, 51, 342, 489, 106);
    AYS->setFont(TahomaFont(19));
    AYS->setAutoFillBackground(true);
    createAbortQuestion();

    InstProgressBarPanel = panel(this, true, 16, 144, 200, 25);
    InstProgressBar = new QProgressBar(InstProgressBarPanel);
    InstProgressBar->setRange(0, 100);
    InstProgressBar->setTextVisible(false);
    InstProgressBar->setGeometry(0, 1, 200, 25);

    // F1 wherever the focus is inside the window: after a question answered
    // with the mouse the focus is no longer the window's own.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { KeyDown(kKeyF1); });

    ShowMessageTimer = new platform::ScaledTimer(this);
    ShowMessageTimer->setInterval(1000);
    connect(ShowMessageTimer, &platform::ScaledTimer::timeout, this, &TMainForm::ShowTimeComplete);
    ShowMessageTimer->start();
}

void TMainForm::createScreenControls() {
    // IPA1 marks the work as done. A second pass would lay a new set of fields over the old one
    // and leave the members pointing at the new set.
    if (IPA1)
        return;
    // A group box measures its caption in its font when the caption is set,
    // which loads the font; none of them is on the first screen.
    CommsSeln->setTitle(QStringLiteral(" Your Configuration: "));
    FtpSettings->setTitle(QStringLiteral(" FTP Settings "));
    CfgSeln->setTitle(QStringLiteral(" Configuration File Selection "));
    createFtpFields();
    createConfigChoice();
}

void TMainForm::createFtpFields()
{
    QWidget *g = FtpSettings;
    ServerIDSeln = new TRadioGroup(QString(), g);
    ServerIDSeln->setItems({QStringLiteral(" "), QStringLiteral(" ")});
    ServerIDSeln->setItemIndex(0);
    ServerIDSeln->setFlat(true);
    place(ServerIDSeln, 111, 19, 24, 89, true);

    Label2 = label(g, QStringLiteral("IP Address:"), 13, 44, 83, 19);
    IPA1 = maskedEdit(g, 3, QStringLiteral("192"), 141, 41, 45, 27);
    Label3 = label(g, QStringLiteral("."), 192, 39, 5, 19, true);
    IPA2 = maskedEdit(g, 3, QStringLiteral("168"), 203, 41, 45, 27);
    Label5 = label(g, QStringLiteral("."), 254, 39, 5, 19, true);
    IPA3 = maskedEdit(g, 3, QStringLiteral("  1"), 265, 41, 34, 27);
    Label4 = label(g, QStringLiteral("."), 305, 39, 5, 19, true);
    IPA4 = maskedEdit(g, 3, QStringLiteral(" 77"), 316, 41, 44, 27);
    Label9 = label(g, QStringLiteral("or"), 37, 59, 15, 19);
    Label10 = label(g, QStringLiteral("Hostame:"), 20, 76, 68, 19);
    ServerName = edit(g, DefaultFtpHostName(), 141, 74, 217, 27);
    ServerName->setFont(TahomaFont(16));
    {
        // A font of its own, and so a colour of its own: the group's does not reach it.
        QPalette own = ServerName->palette();
        own.setColor(QPalette::Text, own.color(QPalette::WindowText));
        ServerName->setPalette(own);
    }
    Label1 = label(g, QStringLiteral("Toppy FTP Port:"), 8, 106, 117, 19);
    port = maskedEdit(g, 4, QStringLiteral("  21"), 198, 106, 45, 27);
    Label6 = label(g, QStringLiteral("Toppy FTP Password:"), 8, 141, 155, 19);
    Password = edit(g, DefaultFtpPassword(), 199, 139, 113, 27);
    MakePasswordField(Password);
    Label7 = label(g, QStringLiteral("Toppy FTP User Name:"), 8, 171, 166, 19);
    UserName = edit(g, QStringLiteral("anonymous"), 201, 170, 113, 27);

    QWidget::setTabOrder(IPA1, IPA2);
    QWidget::setTabOrder(IPA2, IPA3);
    QWidget::setTabOrder(IPA3, IPA4);
    QWidget::setTabOrder(IPA4, ServerName);
    QWidget::setTabOrder(ServerName, port);
    QWidget::setTabOrder(port, Password);
    QWidget::setTabOrder(Password, UserName);

    for (QLineEdit *field : {IPA1, IPA2, IPA3, IPA4})
        connect(field, &QLineEdit::textChanged, this, &TMainForm::UseIPAddress);
    connect(ServerName, &QLineEdit::textChanged, this, &TMainForm::UseServerName);
}

// ArrangeControls tests only CfgButton before it places all three controls made here. They must
// therefore be made together, with no return to the event loop in between, or it would use a null
// FileSelect.
void TMainForm::createConfigChoice()
{
    CfgFileHelp = label(CfgSeln, QString(), 392, 32, 133, 19);
    CfgFileHelp->setWordWrap(true);
    // Help of several lines starts at the top, level with the file list, and grows downward.
    CfgFileHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CfgButton = button(CfgSeln, QStringLiteral("Proceed With Selected File"), 16, 80, 233, 25, 0);
    CfgButton->show();
    connect(CfgButton, &QPushButton::clicked, this, &TMainForm::ChooseFile);
    FileSelect = new TRadioGroup(QStringLiteral(" Select The File You Wish To Use "), CfgSeln);
    place(FileSelect, 32, 48, 289, 25, true);
}

// Both buttons are shown here but stay unseen until AYS itself is shown. Yes leads to DoAbort, No
// to DoReturn.
void TMainForm::createAbortQuestion()
{
    Label8 = label(AYS, QStringLiteral("Are You Sure You Want To Abort the Installation?"), 39, 18, 416, 23);
    AYS_Yes = button(AYS, QStringLiteral("Yes"), 110, 54, 48, 36, 0);
    AYS_Yes->show();
    connect(AYS_Yes, &QPushButton::clicked, this, &TMainForm::DoAbort);
    AYS_No = button(AYS, QStringLiteral("No"), 331, 54, 48, 36, 0);
    AYS_No->show();
    connect(AYS_No, &QPushButton::clicked, this, &TMainForm::DoReturn);
}

// With line set, the pane looks like a plain centred label on the window: no frame, no scroll
// bars, the window's own colour. Otherwise it keeps the look TRichEditWithLinks gives itself.
TRichEditWithLinks *TMainForm::createPane(const QString &name, QFrame *parentPanel, bool line)
{
    auto *pane = new TRichEditWithLinks(parentPanel);
    pane->setObjectName(name);
    pane->setGeometry(parentPanel->rect());
    // The pane is hidden separately from its panel, so both have to be shown before its text can
    // be seen.
    pane->hide();
    pane->setFocusPolicy(Qt::NoFocus); // a click on a pane gives the focus to the window
    if (line) {
        pane->SetCentred(true);
        // The colour is read once, when the pane is made; a later change of the window's palette
        // needs another call.
        pane->SetBackgroundColour(palette().color(QPalette::Window));
        pane->setFrameStyle(QFrame::NoFrame);
        pane->setFont(TahomaFont(16));
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return pane;
}
