#include "engine/ClickableLabel.h"
#include "engine/MainForm.h"
#include "tests/support/InstallerRun.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::InstallerRun;
using testsupport::runUntil;

namespace {

// A death test's child re-runs the test from its start; both must see the
// same installer folder, so the parent hands its path down in the environment.
QString sharedFolder(const char *variable)
{
    QString path = qEnvironmentVariable(variable);
    if (path.isEmpty()) {
        path = QDir::tempPath() + QStringLiteral("/pellwick-death-%1-%2")
                                      .arg(QString::fromLatin1(variable))
                                      .arg(QCoreApplication::applicationPid());
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        qputenv(variable, path.toLocal8Bit());
    }
    return path + QLatin1Char('/');
}

void writeSplash(const QString &folder)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.save(folder + QStringLiteral("Splash.jpg"), "JPG");
}

// Runs an installer whose program file lies in folder, with a scripted user.
struct ChildRun {
    explicit ChildRun(const QString &folder) : form(folder + QStringLiteral("Pellwix"), {}), user(&form)
    {
        form.show();
        form.activateWindow();
    }
    testsupport::FastClock clock{50.0};
    TMainForm form;
    testsupport::ScriptedUser user;
};

// The child of a death test: an installer in folder whose user is set up by
// configure; the process must end from inside the run (99 when it does not).
[[noreturn]] void runChild(const QString &folder,
                           const std::function<void(testsupport::ScriptedUser &)> &configure)
{
    ChildRun child(folder);
    configure(child.user);
    runUntil([] { return false; });
    std::_Exit(99);
}

bool logWritten(const QString &folder)
{
    return QFile::exists(folder + QStringLiteral("Unknown TAP_log.txt"));
}

} // namespace

TEST(CloseRules, closeRequestBeforeTheEnd_isRefusedAndShowsTheCentredQuestion)
{
    InstallerRun run;
    writeSplash(run.folder.path());
    bool checked = false;
    // The engine waits inside the splash: everything happens from the user's hook.
    run.user->setHook([&](TMainForm &f) {
        if (f.StartLabel->isHidden() || checked)
            return false;
        checked = true;
        EXPECT_FALSE(f.close());
        EXPECT_FALSE(f.AYS->isHidden());
        EXPECT_TRUE(f.state().CloseRequested);
        EXPECT_EQ(f.AYS->pos(), QPoint((f.OuterWidth() - 489) / 2, (f.OuterHeight() - 106) / 2));
        run.user->saveScreen(QStringLiteral("abort-question"));
        f.AYS_No->click();
        EXPECT_TRUE(f.AYS->isHidden());
        EXPECT_FALSE(f.state().CloseRequested);
        return false; // the user then clicks the start label as usual
    });
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_TRUE(checked);
    EXPECT_TRUE(f.isVisible());
}

TEST(CloseRules, closeBoxAfterTheRun_closesTheWindowAndWritesTheLog)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(run.logFile().value(0), QStringLiteral("Log file for installation of Unknown TAP"));
}

TEST(CloseRules, secondActivation_startsNoSecondRun)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    f.state().LogCount = 7; // a second DoInstall would set it back to 1
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&f, &activate);
    QTest::qWait(50);
    EXPECT_EQ(f.state().LogCount, 7);
}

TEST(CloseRulesDeathTest, closeButton_writesTheLogAndEndsWithCode1)
{
    const QString folder = sharedFolder("PELLWICK_CLOSE_BUTTON_DIR");
    EXPECT_EXIT(runChild(folder,
                         [](testsupport::ScriptedUser &user) {
                             user.closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseButton);
                         }),
                ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(logWritten(folder));
    QDir(folder).removeRecursively();
}

TEST(CloseRulesDeathTest, abortDuringTheSplash_endsWithCode1AndNoLog)
{
    const QString folder = sharedFolder("PELLWICK_ABORT_DIR");
    writeSplash(folder);
    EXPECT_EXIT(runChild(folder,
                         [](testsupport::ScriptedUser &user) {
                             user.setHook([](TMainForm &f) {
                                 if (!f.StartLabel->isHidden() && f.AYS->isHidden())
                                     f.close();
                                 else if (!f.AYS->isHidden())
                                     f.AYS_Yes->click();
                                 return true;
                             });
                         }),
                ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(logWritten(folder));
    QDir(folder).removeRecursively();
}

TEST(CloseRulesDeathTest, abortQuestionLeftOpenUntilTheEnd_yesClosesWithLogAndCode1)
{
    const QString folder = sharedFolder("PELLWICK_LATE_YES_DIR");
    writeSplash(folder);
    EXPECT_EXIT(runChild(folder,
                         [](testsupport::ScriptedUser &user) {
                             user.setHook([](TMainForm &f) {
                                 if (!f.StartLabel->isHidden() && f.AYS->isHidden()) {
                                     f.close(); // refused: the question stays while the run goes on
                                     QTest::mouseClick(f.StartLabel, Qt::LeftButton);
                                 } else if (f.installSequenceDone() && !f.AYS->isHidden()) {
                                     f.AYS_Yes->click();
                                 }
                                 return true;
                             });
                         }),
                ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(logWritten(folder));
    QDir(folder).removeRecursively();
}
