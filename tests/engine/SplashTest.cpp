/*
 * Starts whole installer runs with different things in the place of Splash.jpg, and checks the
 * size and position of the splash, the ways to end it and the cases without one. The user object
 * of the run acts on the window through a hook or a chosen key, both set before start(). Whether a
 * splash was shown is judged from the names of the saved screens and from the window, which is 700
 * wide once the splash is over.
 */
#include "engine/ClickableLabel.h"
#include "engine/MainForm.h"
#include "platform/core/ErrorReport.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/PictureBytes.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::InstallerRun;
using testsupport::runUntil;

namespace {
QByteArray picture(int width, int height, const char *format)
{
    return testsupport::pictureBytes({width, height}, format, Qt::blue);
}
} // namespace

TEST(Splash, picture_sizesTheWindowAndPlacesTheStartLabel)
{
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Splash.jpg"), picture(400, 300, "JPG"));
    int ticks = 0;
    // Runs again and again while the splash waits. Returning true means that the hook has acted
    // itself, while false leaves the next step to the simulated user.
    run.user->setHook([&](TMainForm &f) {
        if (f.StartLabel->isHidden())
            return false;
        if (ticks++ == 0) {
            // The window is 4 wider and 25 higher than the picture: 400 by 300 gives 404 by 325.
            EXPECT_EQ(f.OuterWidth(), 404);
            EXPECT_EQ(f.OuterHeight(), 325);
            EXPECT_EQ(f.StartLabel->pos(), QPoint(110, 250));
            EXPECT_EQ(f.Image1->size(), QSize(400, 300));
            const QSize screen = f.screen()->size();
            // Centred with whole-number division: a screen of 1024 by 768 gives 310 and 221. On a
            // screen smaller than the window the position stays at 0.
            EXPECT_EQ(f.frameGeometry().topLeft(),
                      QPoint(std::max(0, (screen.width() - 404) / 2),
                             std::max(0, (screen.height() - 325) / 2)));
            QTest::mouseClick(f.Image1, Qt::LeftButton); // the picture does not end the splash
            return true;
        }
        EXPECT_FALSE(f.StartLabel->isHidden());
        return false; // next: the user clicks the start label
    });
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // The checks inside the hook count only if it ran; two ticks mean that the layout was checked
    // and that the splash outlived the click on the picture.
    EXPECT_GE(ticks, 2);
    // Ending the splash by the start label leaves 1 here, where a key leaves its code.
    EXPECT_EQ(f.state().StartKey, 1);
    EXPECT_TRUE(f.Image1->isHidden());
    EXPECT_EQ(f.OuterWidth(), 700);
    EXPECT_FALSE(run.user->screensSaved().filter(QStringLiteral("splash")).isEmpty());
}

TEST(Splash, f1_endsTheSplashAndRequestsSlowMode)
{
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Splash.jpg"), picture(300, 200, "JPG"));
    run.folder.writeFile(QStringLiteral("Installer.cfg"), "UseDemoMode\nShowMessage: hello\n");
    run.user->setSplashKey(Qt::Key_F1);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // The stored code of F1 is 112, not the much larger value of Qt::Key_F1.
    EXPECT_EQ(f.state().StartKey, 112);
    // The request waits for the first program entry, which switches slow mode on.
    EXPECT_FALSE(f.state().SlowModeRequested);
    EXPECT_TRUE(f.state().SlowMode);
    EXPECT_EQ(f.state().MsgTime, 2.0);
    EXPECT_EQ(f.state().SavedMsgTime, 2.0);
}

TEST(Splash, anyKeyOnTheWindow_endsTheSplashWithItsCode)
{
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Splash.jpg"), picture(50, 20, "JPG")); // label won't fit
    run.user->setSplashKey(Qt::Key_A);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_EQ(f.state().StartKey, 65);
    EXPECT_FALSE(f.state().SlowModeRequested);
}

TEST(Splash, dataThatIsNoJpeg_givesNoSplash)
{
    const QByteArray jpeg = picture(100, 100, "JPG");
    // The PNG is a complete picture under a .jpg name and is still refused, so the content has to
    // be JPEG. Half a JPEG gives no splash either, rather than a partly drawn one.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"truncated", jpeg.left(jpeg.size() / 2)},
        {"png", picture(100, 100, "PNG")},
        {"text", QByteArray("not a picture at all")},
    };
    for (const auto &[name, bytes] : cases) {
        // A new run per case, so that the saved screens of one case cannot show up in the next.
        InstallerRun run;
        run.folder.writeFile(QStringLiteral("Splash.jpg"), bytes);
        TMainForm &f = run.start();
        ASSERT_TRUE(run.waitFinished()) << name;
        EXPECT_TRUE(run.user->screensSaved().filter(QStringLiteral("splash")).isEmpty()) << name;
        EXPECT_EQ(f.OuterWidth(), 700) << name;
        EXPECT_FALSE(f.CloseButton->isHidden()) << name;
    }
}

TEST(Splash, folderNamedLikeThePicture_givesNoSplash)
{
    InstallerRun run;
    // Counts as no picture and the run goes on to its end, unlike the unreadable file in the next
    // test.
    run.folder.makeDir(QStringLiteral("Splash.jpg"));
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_FALSE(f.CloseButton->isHidden());
    EXPECT_TRUE(run.user->screensSaved().filter(QStringLiteral("splash")).isEmpty());
}

TEST(Splash, fileThatCannotBeRead_reportsTheErrorAndStopsTheStart)
{
    // A file that opens but whose reading fails, even for root.
    InstallerRun run;
    // On Linux reading this file from its start means reading address zero, which is normally not
    // mapped, so the read fails after a successful open.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), run.folder.filePath(QStringLiteral("Splash.jpg"))));
    platform::ErrorReport::clearRecorded();
    TMainForm &f = run.start();
    // The sequence ends at the error: DoInstall returns without reaching its end.
    ASSERT_TRUE(runUntil([] { return !platform::ErrorReport::recorded().isEmpty(); }));
    EXPECT_TRUE(platform::ErrorReport::recorded().first().contains(QStringLiteral("Splash.jpg")));
    // The close button appears in the tests that reach their end; here it stays hidden because the
    // start was broken off.
    EXPECT_TRUE(f.CloseButton->isHidden());
    EXPECT_FALSE(f.installSequenceDone());
}
