/*
 * Runs the whole installer on a temporary folder and checks, from its log and its window, how it
 * treats sound files and the result text. Each test writes its files before start() and looks at
 * the form and the log only after waitFinished(), when the run has used them. soundLines() picks
 * the sound failures out of the log, so an empty list means that none was reported.
 */
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "platform/media/WavePlayer.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/UrlRecorder.h"

#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {

// Builds a mono 8-bit PCM file of 800 samples at 8000 a second, a tenth of a second long. Numbers
// go in lowest byte first, as RIFF requires. The first size counts what follows it: 36 bytes of
// headers and 800 of samples make 836, stored as hex 44 03 00 00.
QByteArray tinyWave()
{
    QByteArray pcm(800, '\0');
    QByteArray w;
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) w.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](quint16 v) { w.append(char(v & 0xff)); w.append(char(v >> 8)); };
    w.append("RIFF"); u32(36 + quint32(pcm.size())); w.append("WAVE");
    w.append("fmt "); u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
    w.append("data"); u32(quint32(pcm.size())); w.append(pcm);
    return w;
}

QStringList soundLines(const QStringList &log)
{
    return log.filter(QStringLiteral("Sound generation error message: "));
}


} // namespace

TEST(Sounds, noSoundFiles_aWholeRunIsSilent)
{
    InstallerRun run;
    run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_TRUE(soundLines(run.log()).isEmpty());
}

TEST(Sounds, soundFileWithoutWaveData_logsThePlayersErrorAndGoesOn)
{
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Comms OK.wav"), "this is no wave");
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    f.PlayEventSound(1);
    const QStringList lines = soundLines(run.log());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("Sound generation error message: ") +
                            f.MediaPlayer1->ErrorMessage() +
                            QStringLiteral(" with file \"Comms OK.wav\""));
    EXPECT_EQ(f.MediaPlayer1->Error(), platform::WavePlayer::NotWaveData);
}

TEST(Sounds, validWave_playsOrReportsTheMissingDevice)
{
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Install Success.wav"), tinyWave());
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished()); // WrapUp played sound 7
    const QStringList lines = soundLines(run.log());
    // The result depends on the machine: without an audio device the sound leaves one failure
    // line, with a device it must leave none.
    if (f.MediaPlayer1->Error() == platform::WavePlayer::NoAudioDevice)
        EXPECT_EQ(lines.size(), 1);
    else
        EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST(Sounds, unknownSoundNumber_playsNothing)
{
    InstallerRun run;
    // Broken on purpose: if either number below led to this file, the log would show a failure.
    run.folder.writeFile(QStringLiteral("Question.wav"), "broken");
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    f.PlayEventSound(9);
    f.PlayEventSound(-1);
    EXPECT_TRUE(soundLines(run.log()).isEmpty());
}

TEST(ResultText, successText_fillsTheUpperPaneWithClickableLinks)
{
    InstallerRun run;
    run.folder.writeText(QStringLiteral("Installer.cfg"), QStringLiteral("UseDemoMode\n"));
    run.folder.writeText(QStringLiteral("Install Success.txt"),
                         QStringLiteral("Done. See http://example.org/news for more\r\n"
                                        "Write to mailto:me@example.org\r\n"));
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_FALSE(f.Memo->isHidden());
    EXPECT_FALSE(f.memoPanel->isHidden());
    EXPECT_TRUE(f.ProgressPanel->isHidden());
    EXPECT_TRUE(f.Memo->PaneText().startsWith(QStringLiteral("Done. See http")));
    run.user->saveScreen(QStringLiteral("result-text"));

    testsupport::UrlRecorder recorder({QStringLiteral("http"), QStringLiteral("mailto")});
    // Offsets into the pane text, each inside a link: the first link covers 10 to 32, and the
    // second starts at 53, as the first line takes 42 characters and its CR LF two.
    for (int position : {15, 45 + 15}) {
        QTextCursor c(f.Memo->document());
        c.setPosition(f.Memo->DocumentPosition(position));
        // The caret stands at a character's left edge; two pixels to the right put the click on
        // the character itself.
        const QPoint point = f.Memo->cursorRect(c).center() + QPoint(2, 0);
        QTest::mouseClick(f.Memo->viewport(), Qt::LeftButton, {}, point);
    }
    EXPECT_EQ(recorder.opened,
              (QList<QUrl>{QUrl(QStringLiteral("http://example.org/news")),
                           QUrl(QStringLiteral("mailto:me@example.org"))}));
}

TEST(ResultText, missingText_leavesTheFinalMessageVisible)
{
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_TRUE(f.Memo->isHidden());
}

TEST(ResultText, unreadableText_showsAnEmptyPane)
{
    InstallerRun run;
    // No script, so the run fails; its text opens but cannot be read, even for root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), run.folder.filePath(QStringLiteral("Install Error.txt"))));
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    // The file opens, so the pane is shown; the failed read leaves it empty and does not keep the
    // run from ending.
    EXPECT_FALSE(f.Memo->isHidden());
    EXPECT_EQ(f.Memo->PaneText(), QString());
}

