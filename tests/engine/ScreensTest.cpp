#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "tests/support/InstallerRun.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {

const QString kFieldError = QStringLiteral("Please correct invalid IP address and then click below");

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = &run.start();
        ASSERT_TRUE(run.waitFinished());
    }
    // Runs the FTP screen; before each Continue the user types the next set of
    // fields (IP 1 to 4, port). Returns how many times Continue was clicked.
    int ftpScreen(const QList<QStringList> &attempts, bool hostNameSelected = false)
    {
        int clicks = 0;
        run.user->setHook([&](TMainForm &f) {
            if (f.FtpSettings->isHidden() || f.ContinueButton->isHidden())
                return false;
            if (clicks > 0) {
                EXPECT_FALSE(f.FtpLabel->isHidden());
            }
            const QStringList &fields = attempts.at(std::min<int>(clicks, int(attempts.size()) - 1));
            QLineEdit *edits[] = {f.IPA1, f.IPA2, f.IPA3, f.IPA4, f.port};
            for (int i = 0; i < 5; ++i)
                edits[i]->setText(fields.at(i));
            if (hostNameSelected)
                f.ServerName->setText(QStringLiteral("toppy%1.local").arg(clicks)); // typed last
            ++clicks;
            f.ContinueButton->click();
            return true;
        });
        form->ShowFtpScreen();
        run.user->setHook(nullptr);
        return clicks;
    }
    InstallerRun run;
    TMainForm *form = nullptr;
};

QStringList fields(const char *a, const char *b, const char *c, const char *d, const char *port)
{
    return {QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c), QString::fromUtf8(d),
            QString::fromUtf8(port)};
}

} // namespace

TEST_F(Screens, commsScreen_keepsTheChoiceWhenContinuedUnchanged)
{
    form->CommsSeln->setItemIndex(1);
    form->ShowCommsScreen();
    EXPECT_EQ(form->CommsSeln->itemIndex(), 1);
    EXPECT_TRUE(form->CommsSeln->isHidden());
    EXPECT_TRUE(form->ContinueButton->isHidden());
    EXPECT_TRUE(form->HelpPanel->isHidden());
}

TEST_F(Screens, ftpScreen_validFieldsReturnAtTheFirstContinue)
{
    EXPECT_EQ(ftpScreen({fields("192", "168", "1", "77", "21")}), 1);
    EXPECT_TRUE(form->FtpSettings->isHidden());
    EXPECT_TRUE(form->FtpLabel->isHidden());
    EXPECT_FALSE(form->HelpPanel->isHidden()); // until the next displayed message
}

TEST_F(Screens, ftpScreen_wrongFieldsHoldTheScreenUntilCorrected)
{
    const QStringList valid = fields("192", "168", "1", "77", "21");
    const QList<QStringList> wrong = {
        fields("256", "168", "1", "77", "21"), fields("", "168", "1", "77", "21"),
        fields("192", "+-", "1", "77", "21"),  fields("192", "168", "1", "77", "2a"),
        fields("192", "168", "1", "77", ""),   fields("1-2", "168", "1", "77", "21"),
    };
    for (const QStringList &bad : wrong) {
        EXPECT_EQ(ftpScreen({bad, valid}), 2) << bad.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(form->FtpLabel->text(), kFieldError);
        EXPECT_TRUE(form->FtpLabel->isHidden());
    }
}

TEST_F(Screens, ftpScreen_signsAndZeroPass)
{
    EXPECT_EQ(ftpScreen({fields("-5", "+1", "0", " 7", "0")}), 1);
}

TEST_F(Screens, ftpScreen_wrongAddressHoldsEvenWithTheHostNameSelected)
{
    EXPECT_EQ(ftpScreen({fields("999", "1", "1", "1", "21"), fields("9", "1", "1", "1", "21")}, true), 2);
    EXPECT_EQ(form->ServerIDSeln->itemIndex(), 1);
}

TEST_F(Screens, ftpServerText_stripsLeadingZerosOrTakesTheHostName)
{
    form->IPA1->setText(QStringLiteral("192"));
    form->IPA2->setText(QStringLiteral("168"));
    form->IPA3->setText(QStringLiteral("001"));
    form->IPA4->setText(QStringLiteral("000"));
    EXPECT_EQ(form->ftpServerText(), QStringLiteral("192.168.1.0"));
    form->ServerIDSeln->setItemIndex(-1); // no item: the host name
    form->ServerName->setText(QStringLiteral(" my.toppy "));
    form->ServerIDSeln->setItemIndex(-1);
    EXPECT_EQ(form->ftpServerText(), QStringLiteral(" my.toppy "));
}
