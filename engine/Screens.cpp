// The configuration screens: the link choice and the FTP settings.
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/Waits.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Labels, edits and buttons draw their text in different palette roles; setting all three lets one
// function serve them all.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
}

// maxLen characters at most that form a whole number; the address parts also below 256.
bool validField(const QString &text, int maxLen, bool addressPart)
{
    const auto value = WholeNumber(TrimControl(text), maxLen);
    return value && (!addressPart || *value < 256);
}
} // namespace

// Returns once the flag has been cleared by an event handled during the wait. The button stays
// visible for the caller to hide, as the FTP screen may have to wait again.
void TMainForm::waitForContinue()
{
    ContinueButton->show();
    m_state.WaitingForContinue = true;
    platform::waitUntil([this] { return !m_state.WaitingForContinue; });
}

void TMainForm::ShowCommsScreen()
{
    // Read each time the screen opens, so the group follows the current colour of the progress
    // text.
    setTextColour(CommsSeln, ProgressLabel1->palette().color(QPalette::Text));
    CommsSeln->show();
    ShowHelp(QStringLiteral(
        "Please select your communication method to the Toppy, and Windows type if using direct USB "
        "connection, and click below to continue. Some versions of Vista seem to work better with XP "
        "drivers, so Vista users who have problems should try selecting \"XP\""));
    waitForContinue();
    // ShowHelp() sets no timer, so the help text stays until it is hidden here.
    HelpPanel->hide();
    CommsSeln->hide();
    ContinueButton->hide();
}

void TMainForm::ShowFtpScreen()
{
    const QColor text = ProgressLabel1->palette().color(QPalette::Text);
    for (QWidget *w :
         std::initializer_list<QWidget *>{FtpSettings, FtpLabel, Label3, Label4, Label5})
        setTextColour(w, text);
    // A widget inherits its parent's palette, so the fields get a colour of their own instead of
    // the one given to the group.
    for (QWidget *field :
         std::initializer_list<QWidget *>{IPA1, IPA2, IPA3, IPA4, port, Password, UserName})
        setTextColour(field, Qt::black);
    FtpSettings->show();
    ShowHelp(QStringLiteral("Please select your FTP settings and click below to continue"));
    while (true) {
        waitForContinue();
        bool valid = true;
        // The pointer type matters, as text() is not virtual: QLineEdit's would drop the gap in
        // "1_2" and read 12, while TMaskEdit's keeps it as "1 2".
        for (const TMaskEdit *field : {IPA1, IPA2, IPA3, IPA4})
            valid = valid && validField(field->text(), 3, true);
        // The port is limited by its length alone, so 9999 is the highest it can be.
        valid = valid && validField(port->text(), 4, false);
        if (valid)
            break;
        FtpLabel->setText(QStringLiteral("Please correct invalid IP address and then click below"));
        // As a label it would lie under the help line, which stays shown: the
        // error line goes above it, still under the abort question.
        FtpLabel->stackUnder(AYS);
        FtpLabel->show();
    }
    // Also reached when the first entry was valid and the error line never appeared.
    FtpLabel->hide();
    FtpSettings->hide();
    ContinueButton->hide();
}
