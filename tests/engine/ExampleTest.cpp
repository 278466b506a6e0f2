// The bundled example installations run from start to finish.
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "tests/support/InstallerRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {
// Copies a laid-out example installation (the build's bin/examples/<name>) into the run's folder.
void copyExample(const QString &name, const InstallerRun &run)
{
    const QString from = testsupport::binDir() + QStringLiteral("/examples/") + name;
    // A missing or empty example folder gives no files and raises no error here, which is why the
    // tests that follow assert a known file straight after the copy.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the example folder is kept, so subfolders come out the same in the run's
        // folder. The test on the next line compares that whole path, so a file named Pellwix
        // deeper down would still be copied.
        const QString relative = QDir(from).relativeFilePath(file);
        if (relative != QStringLiteral("Pellwix"))
            run.folder.writeFile(relative, [&] {
                QFile f(file);
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }());
    }
}
} // namespace

TEST(Example, demo_runsToItsSuccessText)
{
    InstallerRun run;
    copyExample(QStringLiteral("Demo"), run);
    ASSERT_TRUE(run.folder.exists(QStringLiteral("Installer.cfg")));
    // Answers and the way of closing are set before start(), so they are in place when the first
    // question comes up.
    run.user->answerQuestions({true, true});
    run.user->closeWhenFinished(testsupport::ScriptedUser::CloseWay::CloseBox);
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    const QStringList log = run.log();
    EXPECT_FALSE(f.state().InstallFailed) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The demonstration completed satisfactorily")));
    // filter() keeps every line that contains the text, so these two counts fail on a repeated
    // copy as well as on a missing one.
    EXPECT_EQ(log.filter(QStringLiteral("Copy request: ")).size(), 5);
    EXPECT_EQ(log.filter(QStringLiteral("Successfully copied \"Demo.ini\"")).size(), 1);
    EXPECT_FALSE(f.Memo->isHidden());
    // The end of the run and the closing of the window are waited for separately; the log file is
    // read only once the window has gone.
    ASSERT_TRUE(testsupport::runUntil([&] { return !f.isVisible(); }));
    // value(0) gives an empty string when there is no first line, so an absent log fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(run.logFile(QStringLiteral("Demo TAP")).value(0),
              QStringLiteral("Log file for installation of Demo TAP"));
}

// The recorder is a folder tree under Recorder/ in the run's own folder, so the outcome is checked
// as files there: two present, one gone, and one whose bytes match the copy in Destination.
TEST(Example, usb_installsOntoTheStandInRecorder)
{
    InstallerRun run;
    copyExample(QStringLiteral("USB"), run);
    ASSERT_TRUE(run.folder.exists(QStringLiteral("XP.DLL")));
    run.user->answerQuestions({true});
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished(60000));
    const QStringList log = run.log();
    EXPECT_FALSE(f.state().InstallFailed) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The Demo TAP is installed")));
    EXPECT_TRUE(run.folder.exists(QStringLiteral("Recorder/ProgramFiles/Auto Start/Demo.tap")));
    EXPECT_TRUE(run.folder.exists(QStringLiteral("Recorder/ProgramFiles/Settings/Demo/Demo.ini")));
    EXPECT_FALSE(run.folder.exists(QStringLiteral("Recorder/ProgramFiles/Auto Start/OldDemo.tap")));
    EXPECT_EQ(run.folder.readFile(QStringLiteral("Destination/Demo.rec")),
              run.folder.readFile(QStringLiteral("Recorder/DataFiles/Demo.rec")));
}

// The title as the window shows it at the first question: the label is sized
// to its text in the font it shows, centred on the window's outer width, and
// its ink lies on it, centred there too (to the glyphs' own bearings).
TEST(Example, titleStandsCentredAsShown)
{
    for (const QString name : {QStringLiteral("Demo"), QStringLiteral("USB")}) {
        SCOPED_TRACE(name.toStdString());
        InstallerRun run;
        copyExample(name, run);
        // Two answers serve both examples; the USB test above finishes with one.
        run.user->answerQuestions({true, true});
        bool looked = false;
        run.user->setHook([&](TMainForm &f) {
            // The hook can be called many times in a run; looked limits the checks to the first
            // call that finds the Yes button showing.
            if (looked || f.YesButton->isHidden())
                return false;
            looked = true;
            const QLabel *t = f.Title;
            EXPECT_EQ(t->width(), t->sizeHint().width()) << "sized to its text";
            EXPECT_EQ(t->x(), (f.OuterWidth() - t->width()) / 2);
            // The strip spans the full window width, so its x values are window coordinates and
            // ink outside the label would be noticed too.
            const QImage row = f.grab(QRect(0, t->y(), f.width(), t->height())).toImage();
            const QRgb background = row.pixel(0, 0);
            // The limits start crossed, so a strip without ink leaves left greater than right.
            int left = row.width(), right = -1;
            for (int y = 0; y < row.height(); ++y)
                for (int x = 0; x < row.width(); ++x) {
                    const QRgb p = row.pixel(x, y);
                    // Differences are summed over the three channels to pass over faint edge
                    // pixels: on black, (50,50,50) gives 150 and is ignored, (60,60,60) gives 180
                    // and counts.
                    if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                            std::abs(qBlue(p) - qBlue(background)) > 150) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            EXPECT_LE(left, right) << "no title ink";
            EXPECT_GE(left, t->x());
            // Both ends are inclusive: a label at 200, 300 wide, ends at column 499. The next
            // check compares doubled centres, so 4 allows two pixels off: ink from 203 to 498
            // gives 702 against an outer width of 700.
            EXPECT_LE(right, t->x() + t->width() - 1);
            // Centred on the outer width, as the layout centres it.
            EXPECT_LE(std::abs((left + right + 1) - f.OuterWidth()), 4)
                << "ink from " << left << " to " << right << ", outer width " << f.OuterWidth();
            return false;
        });
        run.start();
        ASSERT_TRUE(run.waitFinished(60000));
        // The checks sit inside the hook, so without this a run that never showed a question would
        // pass.
        EXPECT_TRUE(looked) << "no question shown";
    }
}
