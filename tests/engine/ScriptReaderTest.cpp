/*
 * Feeds small configuration scripts to a started main window and checks what ReadConfigFile makes
 * of them: its result, the statement table, the log, the engine state and the look of the window.
 * The ScriptReader fixture starts the window once per test; read() writes a script into the run's
 * folder and has it read, and stored() and newLog() give what came of it. Scripts add up in the
 * same window, so a test calls reset() between independent cases. The Styling suite builds on this
 * fixture and takes its colours from rendered pictures, so that it judges what is drawn rather
 * than what is set.
 */
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/InstallerRun.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

using testsupport::InstallerRun;

namespace {

// A window that has gone through its start (no script), ready to read scripts.
class ScriptReader : public ::testing::Test {
protected:
    // The start has to be finished before reset(), so that the lines it logged lie before logStart
    // and don't count as a script's.
    void SetUp() override
    {
        form = &run.start();
        ASSERT_TRUE(run.waitFinished());
        reset();
    }
    // Empties the statement table between two cases.
    void reset()
    {
        // Only the table and the log mark are renewed. Colours, fonts, the title, MsgTime and
        // CommsMode carry over from the case before, so a test that depends on one of them sets it
        // itself.
        EngineState &s = form->state();
        for (QString &line : s.ScriptLines)
            line.clear();
        s.LineCount = 0;
        logStart = int(run.log().size());
    }
    // The result tells whether the script was accepted. The default name is the same for each
    // call, so a test that wants a second script beside the first passes another name.
    bool read(const QByteArray &script, const QString &name = QStringLiteral("Test.cfg"))
    {
        run.folder.writeFile(name, script);
        return form->ReadConfigFile(name);
    }
    QStringList newLog() const { return run.log().mid(logStart); }
    // Statements are numbered from 1 to LineCount, and entry 0 is not part of the result.
    QStringList stored() const
    {
        QStringList lines;
        for (int i = 1; i <= form->state().LineCount; ++i)
            lines << form->state().ScriptLines[size_t(i)];
        return lines;
    }
    // The message quotes the line as it is stored, so the caller passes the text without its
    // comment and leading blanks.
    static QString error(const QString &line)
    {
        return QStringLiteral("Error in following configuration file line: ") + line;
    }
    InstallerRun run;
    // Points to the window that run.start() returned and is not owned here; it is set in SetUp.
    TMainForm *form = nullptr;
    int logStart = 0;
};

// Reads the colour from the palette, not from the screen; lookOf below measures drawn pixels
// instead.
QColor background(QWidget *w) { return w->palette().color(QPalette::Window); }

} // namespace

// The second kind of comment holds "Summary", with and without blanks around the marks, and still
// counts as a comment. A script with nothing to store is accepted.
TEST_F(ScriptReader, commentsAndBlankLines_storeNothing)
{
    EXPECT_TRUE(read("## a comment\r\n\r\n   \t\r\n  ## Summary of this script\r\n##Summary: Full install\r\n"));
    EXPECT_EQ(form->state().LineCount, 0);
}

TEST_F(ScriptReader, statementLines_areStoredAsSeenAndChecked)
{
    // The text from "##" on is cut even inside a file name, and leading blanks go, but the blanks
    // before the "##" stay. A refused line is stored all the same, which is why the table is
    // compared for both outcomes.
    struct Case {
        const char *line;
        const char *stored;
        bool accepted;
    } cases[] = {
        {"CopyFile: a##b.tap to \\ProgramFiles", "CopyFile: a", true},
        {"   ShowMessage: hi  ## note", "ShowMessage: hi  ", true},
        {"ShowMessage: ShowMessage: twice", "ShowMessage: ShowMessage: twice", true},
        {"ShowMessage: See the Help: page", "ShowMessage: See the Help: page", false},
        {"GoTo: 5", "GoTo: 5", false},
        {"Else", "Else", false},
        {"Exit", "Exit", false},
        {"copyfile: a to b", "copyfile: a to b", false},
        {"TitleFontSize: 100", "TitleFontSize: 100", false},
        {"TitleFontSize: -", "TitleFontSize: -", false},
        {"Width: 10240", "Width: 10240", false},
    };
    for (const Case &c : cases) {
        reset();
        const bool ok = read(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(ok, c.accepted) << c.line;
        EXPECT_EQ(stored(), QStringList{QString::fromUtf8(c.stored)}) << c.line;
        EXPECT_EQ(newLog().contains(error(QString::fromUtf8(c.stored))), !c.accepted) << c.line;
    }
}

// A faulty line doesn't end the reading: all three lines are stored. The log is compared as a
// whole, so a further message of any kind would fail the test.
TEST_F(ScriptReader, everyFaultyLineGetsItsOwnMessage)
{
    EXPECT_FALSE(read("Exit\nShowMessage: fine\nQuit\n"));
    EXPECT_EQ(newLog(), (QStringList{error(QStringLiteral("Exit")), error(QStringLiteral("Quit"))}));
    EXPECT_EQ(form->state().LineCount, 3);
}

TEST_F(ScriptReader, settingsLines_restyleTheWindowAndSetTheRun)
{
    // All settings go through one read, and the title comes before the lines that change its font
    // and the window's width. It must therefore be centred for the final sizes, not for those at
    // its own line.
    EXPECT_TRUE(read("Title: My TAP\n"
                     "Background=RGB(255,255,255)\n"
                     "TitleText=RGB(0,0,255)\n"
                     "TitleFontSize: 14\n"
                     "Width: 1024\n"
                     "SuccessMsg: All done \n"
                     "FailMsg: Oops\n"
                     "SuccessTxtFile: ok.txt\n"
                     "ErrorTxtFile: bad.txt\n"
                     "SaveLog to: C:\\Logs ## where the log goes\n"
                     "MsgTime: 1.5\n"
                     "AllowExtraCfg\n"
                     "ExtraCfgHelp:   Pick one  \n"));
    const EngineState &s = form->state();
    EXPECT_EQ(form->Title->text(), QStringLiteral("My TAP"));
    EXPECT_EQ(form->Title->x(), (1024 - form->Title->width()) / 2);
    EXPECT_EQ(background(form), QColor(255, 255, 255));
    EXPECT_EQ(form->Title->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Points become pixels by a factor of 4/3: 14 points are 18.67, rounded to 19.
    EXPECT_EQ(form->Title->font().pixelSize(), 19); // 14 points
    EXPECT_EQ(form->OuterWidth(), 1024);
    EXPECT_EQ(s.SuccessMessage, QStringLiteral("All done"));
    EXPECT_EQ(s.FailMessage, QStringLiteral("Oops"));
    EXPECT_EQ(s.SuccessTextFile, QStringLiteral("ok.txt"));
    EXPECT_EQ(s.ErrorTextFile, QStringLiteral("bad.txt"));
    // Unlike the messages above, this value keeps its blanks, both the one after the colon and the
    // one before the comment.
    EXPECT_EQ(s.LogDir, QStringLiteral(" C:\\Logs "));
    EXPECT_EQ(s.MsgTime, 1.5);
    EXPECT_EQ(s.SavedMsgTime, 1.5);
    EXPECT_TRUE(s.AllowExtraCfg);
    EXPECT_EQ(form->CfgFileHelp->text(), QStringLiteral("Pick one"));
    EXPECT_EQ(stored(), QStringList{QStringLiteral("MsgTime: 1.5")}); // also a statement
    EXPECT_TRUE(newLog().contains(QStringLiteral("Title set to \"My TAP\"")));
}

// The value is read from the 12 characters after the opening bracket, and "255,255,255)" just
// fits. With blanks it has 14 characters, the window ends at "255, 255, 25" and the colour falls
// back to black. Such a line is still accepted and is not stored as a statement.
TEST_F(ScriptReader, colourValues_takeTwelveCharactersAndFallBackToBlack)
{
    struct Case {
        const char *line;
        QColor colour;
    } cases[] = {
        {"Background=RGB(255,255,255)", QColor(255, 255, 255)},
        {"Background=RGB(255, 255, 255)", QColor(0, 0, 0)},
        {"Background=RGB(1-2,0,0)", QColor(0, 0, 0)},
        {"Background=RGB(255,128,0)", QColor(255, 128, 0)},
    };
    for (const Case &c : cases) {
        reset();
        EXPECT_TRUE(read(QByteArray(c.line) + "\n")) << c.line;
        EXPECT_EQ(background(form), c.colour) << c.line;
        EXPECT_EQ(form->state().LineCount, 0) << c.line;
    }
}

TEST_F(ScriptReader, msgTimeValues)
{
    struct Case {
        const char *line;
        bool valid;
        double seconds;
    } cases[] = {
        {"MsgTime: 1.5", true, 1.5},
        {"MsgTime:", true, 0.0},
        {"MsgTime: -1", false, 2.0},
        {"MsgTime: 12345678901", false, 2.0},
    };
    for (const Case &c : cases) {
        reset();
        // Starting from 2.0 shows both outcomes: an accepted value replaces it in both fields, and
        // a refused one leaves both alone. A missing number is accepted as 0.
        form->state().MsgTime = form->state().SavedMsgTime = 2.0;
        EXPECT_EQ(read(QByteArray(c.line) + "\n"), c.valid) << c.line;
        EXPECT_EQ(form->state().MsgTime, c.seconds) << c.line;
        EXPECT_EQ(form->state().SavedMsgTime, c.seconds) << c.line;
        const QString timeError =
            QStringLiteral("Message time error in following configuration file line: ") +
            QString::fromUtf8(c.line);
        EXPECT_EQ(newLog().count(timeError), c.valid ? 0 : 1) << c.line;
        // The search is case-sensitive, so the time message, with its small "error in following",
        // doesn't match. A refused time must not be reported a second time as a faulty line.
        EXPECT_TRUE(newLog().filter(QStringLiteral("Error in following")).isEmpty()) << c.line;
    }
}

// Once the title has taken its value, the keyword is gone from the line and "UseDemoMode" is left
// for the later tests, so one line sets the title and also switches the demonstration mode on.
TEST_F(ScriptReader, restValues_cutTheirKeywordForTheTestsAfterThem)
{
    EXPECT_TRUE(read("Title:UseDemoMode\n"));
    EXPECT_EQ(form->Title->text(), QStringLiteral("UseDemoMode"));
    EXPECT_EQ(form->state().CommsMode, 0);
    EXPECT_FALSE(form->DemoLabel->isHidden());

    reset();
    EXPECT_TRUE(read("Title:\n"));
    EXPECT_EQ(form->Title->text(), QString());
    EXPECT_TRUE(newLog().contains(QStringLiteral("Title set to \"\"")));

    reset();
    // Set to another value first, so that the 0 below can come only from this script. The keyword
    // is recognised although more letters follow it.
    form->state().CommsMode = 1;
    EXPECT_TRUE(read("UseDemoModeNow\n"));
    EXPECT_EQ(form->state().CommsMode, 0);
}

// There is deliberately no reset() between the two reads. Of the seven lines the two titles are
// settings and take no entry, so the second script's first message becomes entry 4.
TEST_F(ScriptReader, secondScript_storesBehindTheFirstAndOverridesSettings)
{
    EXPECT_TRUE(read("Title: Main\nShowMessage: 1\nShowMessage: 2\nShowMessage: 3\n"));
    EXPECT_TRUE(read("Title: Extra\nShowMessage: 4\nShowMessage: 5\n", QStringLiteral("Extra.cfg")));
    EXPECT_EQ(form->state().LineCount, 5);
    EXPECT_EQ(form->state().ScriptLines[4], QStringLiteral("ShowMessage: 4"));
    EXPECT_EQ(form->Title->text(), QStringLiteral("Extra"));
}

TEST_F(ScriptReader, pastTheTable_laterLinesReplaceEntry1000)
{
    QByteArray script;
    for (int i = 1; i <= 1005; ++i)
        script += "ShowMessage: line " + QByteArray::number(i) + "\n";
    EXPECT_TRUE(read(script));
    EXPECT_EQ(form->state().LineCount, 1000);
    EXPECT_EQ(form->state().ScriptLines[999], QStringLiteral("ShowMessage: line 999"));
    EXPECT_EQ(form->state().ScriptLines[1000], QStringLiteral("ShowMessage: line 1005"));
}

TEST_F(ScriptReader, oddFiles_neverFaultOrLoseALine)
{
    // A folder is no script.
    run.folder.makeDir(QStringLiteral("Folder.cfg"));
    EXPECT_FALSE(form->ReadConfigFile(QStringLiteral("Folder.cfg")));
    EXPECT_EQ(newLog(), QStringList{QStringLiteral("Configuration file not found")});

    // Lone CR and LF line ends, a Ctrl-Z in the middle.
    reset();
    // Ctrl-Z ends the script, so the statement behind it is not stored. The hex escape in the
    // literal ends at the S; a following letter from a to f would be taken as part of it.
    EXPECT_TRUE(read("ShowMessage: a\rShowMessage: b\nShowMessage: c\x1aShowMessage: lost\n"));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("ShowMessage: a"), QStringLiteral("ShowMessage: b"),
                                     QStringLiteral("ShowMessage: c")}));

    // A line of a megabyte is stored whole.
    reset();
    const QByteArray longLine = "ShowMessage: " + QByteArray(1 << 20, 'x');
    EXPECT_TRUE(read(longLine + "\n"));
    EXPECT_EQ(form->state().ScriptLines[1].size(), longLine.size());

    // Binary data: every line without a keyword is reported, nothing faults.
    reset();
    QByteArray binary;
    // Since 37 is odd, each run of 256 bytes holds every byte value once, with NUL, CR, LF and
    // Ctrl-Z among them.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 37) & 0xff));
    EXPECT_FALSE(read(binary));
    EXPECT_GT(form->state().LineCount, 0);
}

namespace {

// The controls the settings lines style, as a user sees them.
enum class Control { Title, DemoLabel, ProgressLine, HelpLine, Memo };
// The tests loop over this list, so a new control needs an entry here as well as in the enum, in
// controlName and in Styling::look.
const Control kControls[] = {Control::Title, Control::DemoLabel, Control::ProgressLine,
                             Control::HelpLine, Control::Memo};

const char *controlName(Control c)
{
    switch (c) {
    case Control::Title: return "Title";
    case Control::DemoLabel: return "DemoLabel";
    case Control::ProgressLine: return "ProgressLabel1";
    case Control::HelpLine: return "HelpLabel";
    case Control::Memo: return "Memo";
    }
    return "";
}

// What a control shows: its background, the colour its text is drawn in and
// the pixel size of its font.
struct Look {
    QColor background;
    QColor text;
    int fontPixels;
    // Lets a whole Look be compared at once, which is how a control that must not change is
    // checked.
    bool operator==(const Look &) const = default;
};

void PrintTo(const Look &l, std::ostream *os)
{
    *os << "background " << l.background.name().toStdString() << ", text "
        << l.text.name().toStdString() << ", font " << l.fontPixels << " px";
}

// The most frequent colour of the picture is its background; the most
// frequent one among the rest is the text's (glyph edges blend the two).
Look lookOf(QWidget *widget, QWidget *drawn)
{
    // Only the drawn part is counted; the font comes from the widget itself. For the text panes
    // these differ, because the viewport does the painting.
    const QImage image = drawn->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // In a picture of a single colour the second search finds nothing, and the text colour stays
    // 0, which reads as black.
    QRgb background = 0, text = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() != background && it.value() > most) {
            most = it.value();
            text = it.key();
        }
    // Building a QColor from a pixel drops its alpha, so it compares equal to the opaque colours
    // in the value tables.
    return {QColor(background), QColor(text), widget->font().pixelSize()};
}

// Selects the table of values to try and the field of Look that must follow them.
enum class Aspect { Text, Background, Font };

// A settings line and the controls it styles.
struct StylingCase {
    const char *keyword;
    Aspect aspect;
    // Controls that are not listed here must keep their look.
    std::vector<Control> styled;
};

void PrintTo(const StylingCase &c, std::ostream *os) { *os << c.keyword; }

// A value after the keyword and what the styled controls show then; for a
// font size 0 means the line is refused and the size stays.
struct Value {
    const char *text;
    QColor colour;
    int fontPixels;
};

// What an unreadable colour value gives. In the table below each black result follows another
// colour, so falling back to black is always a visible change.
const QColor kBlack(0, 0, 0);
const Value kColourValues[] = {
    {"200,30,90)", QColor(200, 30, 90), 0},
    {"1-2,0,0)", kBlack, 0},                    // passes the character test, reads as no number
    {"255,128,255)", QColor(255, 128, 255), 0}, // the whole 12-character window
    {"200, 30, 90)", kBlack, 0},                // a blank inside a part
    {"200,30,90)", QColor(200, 30, 90), 0},
    {"255,0,0", kBlack, 0},                     // no closing bracket
};
// The sizes follow the factor of 4/3: 9 points are 12 pixels, 20 are 27, and the lone 2 left of a
// cut "20" is 3. The refused values come last and must all leave that 3 in place.
const Value kSizeValues[] = {
    {" 14", {}, 19},                      // points
    {"+9", {}, 12},
    {"          20", {}, 27},             // 12 characters: all of them read
    {"           20", {}, 3},             // 13 characters: the window ends after the '2'
    {" 100", {}, 0},                      // three characters
    {" -", {}, 0},                        // a sign alone
    {" 1.5", {}, 0},
    {" ab", {}, 0},
    {"", {}, 0},
};

} // namespace

// Each control shows a sample text the way the run shows it: the progress
// line a message, the help line a help text, the message pane a result text.
class Styling : public ScriptReader, public ::testing::WithParamInterface<StylingCase> {
protected:
    // Looking at one of the last three controls also puts the sample into it, so this changes the
    // window. The title and the demonstration label are taken with the text they have.
    Look look(Control c)
    {
        // The full blocks fill a solid area, which makes the text's own colour more frequent than
        // the blended shades at the glyph edges.
        const QString sample = QStringLiteral("Sample \u2588\u2588\u2588\u2588");
        switch (c) {
        case Control::Title: return lookOf(form->Title, form->Title);
        case Control::DemoLabel: return lookOf(form->DemoLabel, form->DemoLabel);
        case Control::ProgressLine:
            form->ShowProgressMessage(sample, -1);
            return lookOf(form->ProgressLabel1, form->ProgressLabel1->viewport());
        case Control::HelpLine:
            form->ShowHelp(sample);
            return lookOf(form->HelpLabel, form->HelpLabel->viewport());
        case Control::Memo:
            run.folder.writeText(QStringLiteral("Sample.txt"), sample);
            form->ShowTextFile(QStringLiteral("Sample.txt"));
            return lookOf(form->Memo, form->Memo->viewport());
        }
        return {};
    }
};


TEST_P(Styling, keywordStylesItsControlsOnly)
{
    const StylingCase &c = GetParam();
    // Taken before any line is read, as the state that the unlisted controls are compared with.
    QHash<Control, Look> before;
    for (Control control : kControls)
        before[control] = look(control);
    const bool colour = c.aspect != Aspect::Font;
    const auto isStyled = [&c](Control control) {
        return std::find(c.styled.begin(), c.styled.end(), control) != c.styled.end();
    };

    int fontNow = 0; // the styled controls' size once the last accepted line set it
    bool first = true;
    // The two tables are arrays of different lengths and so of different types; copying both into
    // vectors lets one expression choose between them.
    for (const Value &v : colour ? std::vector<Value>(std::begin(kColourValues), std::end(kColourValues))
                                 : std::vector<Value>(std::begin(kSizeValues), std::end(kSizeValues))) {
        // Also moves the log mark past whatever the looks of the previous round wrote. For the
        // same reason the log is checked before this round's looks.
        reset();
        const QString line = QString::fromLatin1(c.keyword) + QString::fromLatin1(v.text);
        // Even an unreadable colour is accepted, as black; a size is refused where the table says
        // 0.
        const bool accepted = colour || v.fontPixels != 0;
        EXPECT_EQ(read(line.toUtf8() + "\n"), accepted) << line.toStdString();
        // A colour line is always a settings line; a refused size goes the statement way.
        EXPECT_EQ(stored(), accepted ? QStringList() : QStringList{line}) << line.toStdString();
        EXPECT_EQ(newLog().contains(error(line)), !accepted) << line.toStdString();
        if (v.fontPixels != 0)
            fontNow = v.fontPixels;
        for (Control control : kControls) {
            const Look now = look(control);
            if (!isStyled(control)) {
                // Compares background, text colour and font together, once after the first value,
                // which for both tables is an accepted one.
                if (first) {
                    EXPECT_EQ(now, before[control]) << line.toStdString() << " restyled " << controlName(control);
                }
                continue;
            }
            switch (c.aspect) {
            case Aspect::Text:
                EXPECT_EQ(now.text, v.colour) << line.toStdString() << " on " << controlName(control);
                break;
            case Aspect::Background:
                EXPECT_EQ(now.background, v.colour) << line.toStdString() << " on " << controlName(control);
                break;
            case Aspect::Font:
                // After " 14" the expected size is 19, then 12, 27 and 3, and it stays 3 through
                // the refused lines. The size from before would count if a refused line came
                // first.
                EXPECT_EQ(now.fontPixels, fontNow ? fontNow : before[control].fontPixels)
                    << line.toStdString() << " on " << controlName(control);
                break;
            }
        }
        first = false;
    }
}

// The keywords end where their value begins, so the colour ones include the opening bracket. Some
// reach further than their name says: the progress colours also style the help line, and the help
// settings also style the message pane, but the progress font size stays with the progress line.
INSTANTIATE_TEST_SUITE_P(
    TenKeywords, Styling,
    ::testing::Values(
        StylingCase{"TitleBgd=RGB(", Aspect::Background, {Control::Title, Control::DemoLabel}},
        StylingCase{"ProgressText=RGB(", Aspect::Text, {Control::ProgressLine, Control::HelpLine}},
        StylingCase{"ProgressBgd=RGB(", Aspect::Background, {Control::ProgressLine, Control::HelpLine}},
        StylingCase{"ProgressFontSize:", Aspect::Font, {Control::ProgressLine}},
        StylingCase{"HelpFontSize:", Aspect::Font, {Control::HelpLine, Control::Memo}},
        StylingCase{"HelpText=RGB(", Aspect::Text, {Control::HelpLine, Control::Memo}},
        StylingCase{"HelpBgd=RGB(", Aspect::Background, {Control::HelpLine, Control::Memo}},
        StylingCase{"MessageText=RGB(", Aspect::Text, {Control::Memo}},
        StylingCase{"MessageBgd=RGB(", Aspect::Background, {Control::Memo}},
        StylingCase{"MessageFontSize:", Aspect::Font, {Control::Memo}}),
    [](const auto &info) {
        // Test names may not contain "=", ":" or brackets, so the keyword is cut at the first of
        // these: "TitleBgd=RGB(" becomes "TitleBgd". The shortened names must stay distinct.
        std::string name = info.param.keyword;
        return name.substr(0, name.find_first_of("=:"));
    });
