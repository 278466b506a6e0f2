/*
 * Checks how the engine finds, labels, sorts and offers additional script files, and that the
 * chosen one is run after the main script. The ExtraScript fixture lets a form finish a run
 * without a script, then choose() calls the selection directly while a hook plays the user. What
 * the screen showed is kept in offered, which stays empty if no screen appeared. The remaining
 * tests go through a complete run, from the main script that allows an extra one to the messages
 * in the log.
 */
#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "tests/engine/UserClicks.h"
#include "tests/support/InstallerRun.h"

#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {

class ExtraScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder holds no script yet, so this run ends at once and leaves a form that is ready
        // for direct calls. If the assertion fails, the test body is not run.
        form = &run.start();
        ASSERT_TRUE(run.waitFinished());
    }
    // The extra script choice; the user picks an item (by its label) when the screen shows.
    QString choose(const QString &pick = QString())
    {
        // The selection does not return until the user has chosen, so the hook has to be set
        // before the call and answers from within it.
        run.user->setHook([&](TMainForm &f) {
            if (f.CfgSeln->isHidden())
                return false;
            // Read before the button is clicked, while the screen still shows its items. Without a
            // pick the item that is already selected is taken.
            offered = f.FileSelect->items();
            if (!pick.isEmpty())
                f.FileSelect->setItemIndex(int(offered.indexOf(pick)));
            f.CfgButton->click();
            return true;
        });
        // Starts with a name on purpose: an empty result then proves that the selection cleared
        // it, not that it was left alone.
        QString name = QStringLiteral("Installer.cfg");
        form->SelectConfigFile(name);
        // The hook refers to pick, which is gone once this method returns, so it has to be removed
        // here.
        run.user->setHook(nullptr);
        return name;
    }
    InstallerRun run;
    TMainForm *form = nullptr;
    QStringList offered;
};

} // namespace

TEST_F(ExtraScript, onlyTheMainScript_noCandidate)
{
    run.folder.writeFile(QStringLiteral("Installer.cfg"), "ShowMessage: main\n");
    EXPECT_EQ(choose(), QString());
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(ExtraScript, oneCandidate_isTakenWithoutAScreen)
{
    run.folder.writeFile(QStringLiteral("Installer.cfg"), "x\n");
    run.folder.writeFile(QStringLiteral("Installer2.cfg"), "x\n");
    EXPECT_EQ(choose(), QStringLiteral("Installer2.cfg"));
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(ExtraScript, candidates_areOfferedByTheirSummariesSortedByFirstCharacter)
{
    run.folder.writeFile(QStringLiteral("Installer Full.cfg"), "##Summary: Complete set\n");
    // The last line that starts with ##Summary: gives the label, without the spaces and the
    // carriage return around it. The indented line does not count, so the label is "basic set" and
    // not "not one".
    run.folder.writeFile(QStringLiteral("Installer Min.cfg"),
                         "##Summary: first\r\n ##Summary: not one\r\n##Summary:  basic set \r\n");
    run.folder.writeFile(QStringLiteral("Installer Skin.cfg"), "ShowMessage: no summary\n");
    run.folder.writeFile(QStringLiteral("Installer Long.cfg"),
                         "##Summary:" + QByteArray(60, 'z') + "\n");
    EXPECT_EQ(choose(QStringLiteral("basic set")), QStringLiteral("Installer Min.cfg"));
    // The order follows the character codes of C, I, b and z, so capitals come before small
    // letters. A script without a summary is listed by its file name, and the 60 letters z are cut
    // to 50.
    ASSERT_EQ(offered.size(), 4);
    EXPECT_EQ(offered.at(0), QStringLiteral("Complete set"));
    EXPECT_EQ(offered.at(1), QStringLiteral("Installer Skin.cfg"));
    EXPECT_EQ(offered.at(2), QStringLiteral("basic set"));
    EXPECT_EQ(offered.at(3), QString(50, QLatin1Char('z')));
    EXPECT_TRUE(form->CfgSeln->isHidden());
}

// The labels are compared as text and by one character, not as numbers, so "10 Extra" comes before
// "2 Full".
TEST_F(ExtraScript, numberedSummaries_sortByTheirFirstDigitOnly)
{
    run.folder.writeFile(QStringLiteral("InstallerA.cfg"), "##Summary: 2 Full\n");
    run.folder.writeFile(QStringLiteral("InstallerB.cfg"), "##Summary: 10 Extra\n");
    run.folder.writeFile(QStringLiteral("InstallerC.cfg"), "##Summary: 1 Basic\n");
    choose();
    // Equal first characters keep the search order, which the folder decides.
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered.last(), QStringLiteral("2 Full"));
    EXPECT_TRUE(offered.at(0).startsWith(QLatin1Char('1')));
}

TEST_F(ExtraScript, twelveCandidates_onlyTenAreConsidered)
{
    // There is no Installer.cfg among them, so all twelve files are candidates and the missing two
    // are due to the limit.
    for (int i = 0; i < 12; ++i)
        run.folder.writeFile(QStringLiteral("Installer%1.cfg").arg(i), "x\n");
    choose();
    EXPECT_EQ(offered.size(), 10);
}

TEST_F(ExtraScript, aFolderIsACandidate_namesMatchWithoutRegardToCase)
{
    run.folder.writeFile(QStringLiteral("Installer.cfg"), "x\n");
    run.folder.makeDir(QStringLiteral("Installer Dir.cfg"));
    run.folder.writeFile(QStringLiteral("installer full.CFG"), "x\n");
    // Only the exact name of the main script is passed over.
    run.folder.writeFile(QStringLiteral("INSTALLER.CFG"), "x\n");
    run.folder.writeFile(QStringLiteral("Installer.cfg.bak"), "x\n");
    run.folder.writeFile(QStringLiteral("MyInstaller.cfg"), "x\n");
    choose();
    EXPECT_EQ(offered.size(), 3) << offered.join(u',').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Installer Dir.cfg")));
    EXPECT_TRUE(offered.contains(QStringLiteral("installer full.CFG")));
    EXPECT_TRUE(offered.contains(QStringLiteral("INSTALLER.CFG")));
}

TEST_F(ExtraScript, closeRequest_endsTheChoiceWithTheSelectedItem)
{
    run.folder.writeFile(QStringLiteral("InstallerA.cfg"), "##Summary: Alpha\n");
    run.folder.writeFile(QStringLiteral("InstallerB.cfg"), "##Summary: Beta\n");
    // Nothing is clicked here: the request alone ends the wait. "Alpha" sorts first and is the
    // item selected when the screen opens, so its file is the result.
    run.user->setHook([](TMainForm &f) {
        if (!f.CfgSeln->isHidden())
            f.state().CloseRequested = true;
        return true;
    });
    QString name;
    form->SelectConfigFile(name);
    EXPECT_EQ(name, QStringLiteral("InstallerA.cfg"));
}

TEST(ExtraScriptRun, chosenScript_isReadBehindTheMainOne)
{
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"),
                         "UseDemoMode\nAllowExtraCfg\nShowMessage: one\nShowMessage: two\nShowMessage: three\n");
    run.folder.writeFile(QStringLiteral("Installer Extra.cfg"),
                         "Title: Extra\nShowMessage: four\nShowMessage: five\n");
    run.start();
    ASSERT_TRUE(run.waitFinished());
    const QStringList log = run.log();
    // The three messages of the main script take places 1 to 3, so the first message of the extra
    // script stands in place 4. UseDemoMode, AllowExtraCfg and Title take no place of their own.
    EXPECT_EQ(run.form->state().ScriptLines[4], QStringLiteral("ShowMessage: four"));
    EXPECT_TRUE(log.contains(QStringLiteral("five")));
    EXPECT_LT(log.indexOf(QStringLiteral("three")), log.indexOf(QStringLiteral("four")));
    EXPECT_FALSE(run.form->state().InstallFailed);
}

// Two candidates with the same label: each item stands for the candidate in
// its place, so the one clicked is read, not the first of that label.
class DuplicateLabels : public ::testing::TestWithParam<int> {};

TEST_P(DuplicateLabels, theClickedCandidateIsRead)
{
    const int item = GetParam();
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"), "UseDemoMode\nAllowExtraCfg\nMsgTime: 0\n");
    run.folder.writeFile(QStringLiteral("Installer One.cfg"), "##Summary: Same\nShowMessage: from One\n");
    run.folder.writeFile(QStringLiteral("Installer Two.cfg"), "##Summary: Same\nShowMessage: from Two\n");
    bool clicked = false;
    run.user->setHook([&](TMainForm &f) {
        if (f.CfgSeln->isHidden() || clicked)
            return false;
        // Set before the clicks, so that a further call of the hook cannot choose a second time.
        clicked = true;
        run.user->saveScreen(QStringLiteral("choice"));
        EXPECT_EQ(f.FileSelect->items(), (QStringList{QStringLiteral("Same"), QStringLiteral("Same")}));
        clickAsUser(f, f.FileSelect->button(item));
        EXPECT_EQ(f.FileSelect->itemIndex(), item);
        clickAsUser(f, f.CfgButton);
        return true;
    });
    run.start();
    ASSERT_TRUE(run.waitFinished());
    // Without this check a run that never showed the choice would go on to compare files that
    // nobody picked.
    ASSERT_TRUE(clicked);
    // The items keep the search order of the candidates, which is FileList's.
    const QString chosen = run.form->state().FileList[size_t(item)];
    // With two candidates, 1 - item is the one not clicked: 0 gives 1 and 1 gives 0.
    const QString other = run.form->state().FileList[size_t(1 - item)];
    const auto messageOf = [](const QString &name) {
        return QStringLiteral("from ") + name.mid(10).chopped(4); // "Installer One.cfg" -> "from One"
    };
    EXPECT_EQ(run.log().count(messageOf(chosen)), 1) << chosen.toStdString();
    EXPECT_EQ(run.log().count(messageOf(other)), 0) << other.toStdString();
    EXPECT_FALSE(run.form->state().InstallFailed);
}

// Both places are needed: code that looked the file up by its label would find the first one,
// passing for item 0 and failing for item 1.
INSTANTIATE_TEST_SUITE_P(Items, DuplicateLabels, ::testing::Values(0, 1));
