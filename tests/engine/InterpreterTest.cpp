// The interpreter's own rules: which jump targets it follows and which
// run-time "MsgTime:" values it takes.
#include "engine/MainForm.h"
#include "tests/engine/QtPrinters.h"
#include "tests/support/DisplayedMessages.h"
#include "tests/support/InstallerRun.h"

#include <gtest/gtest.h>

using testsupport::DisplayedMessages;
using testsupport::InstallerRun;

namespace {

// Reduces a log to the entries that the interpreter took up, in order. The prefix is 23 characters
// long, so both numbers change together if its wording does. The empty end entry comes out as an
// empty string.
QStringList processed(const QStringList &log) {
    QStringList lines;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("About to process line: ")))
            lines << line.mid(23);
    return lines;
}

// A help text that holds a jump runs as one when the question is answered No.
// The script compiles to: 1 "MsgTime: 0", 2 the question, 3 its help (the
// jump), 4 "GoTo: 6", 5 "ShowMessage: yes branch", 6 "ShowMessage: after",
// 7 "ShowMessage: last", 8 the empty end entry.
struct JumpCase {
    const char *name;
    const char *help;
    bool answerYes;
    // Entry numbers as listed above, in the order in which they are processed.
    std::vector<int> entriesAfterTheQuestion;
};

void PrintTo(const JumpCase &c, std::ostream *os) {
    *os << c.name;
}

class HelpJump : public ::testing::TestWithParam<JumpCase> {};

// Lets the compiled program run and compares the full trace of processed entries, so a wrong jump
// shows up as a missing, surplus or misplaced entry.
TEST_P(HelpJump, isFollowedOnlyToAnEntryOfTheProgram) {
    const JumpCase &c = GetParam();
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"), QByteArray("UseDemoMode\n"
                                                                     "MsgTime: 0\n"
                                                                     "UserConditional: Jump?\n"
                                                                     "Help: ") +
                                                              c.help +
                                                              "\n"
                                                              "ShowMessage: yes branch\n"
                                                              "EndCondition:\n"
                                                              "ShowMessage: after\n"
                                                              "ShowMessage: last\n");
    // A jump back to the start would ask again: Yes then leads out of the loop.
    run.user->answerQuestions({c.answerYes, true});
    run.start();
    ASSERT_TRUE(run.waitFinished());
    ASSERT_FALSE(run.form->state().InstallFailed)
        << run.log().join(QLatin1Char('\n')).toStdString();

    // Index 0 is filler: program entries are numbered from 1, and so the numbers in the rows can
    // be used as indexes directly. Entry 3 is the row's own help text.
    const QString entries[] = {QString(),
                               QStringLiteral("MsgTime: 0"),
                               QStringLiteral("UserConditional: Jump?"),
                               QString::fromUtf8(c.help).trimmed(),
                               QStringLiteral("GoTo: 6"),
                               QStringLiteral("ShowMessage: yes branch"),
                               QStringLiteral("ShowMessage: after"),
                               QStringLiteral("ShowMessage: last"),
                               QString()};
    // The question is reached in every row, so the rows list only what follows it.
    QStringList expected{entries[1], entries[2]};
    for (int entry : c.entriesAfterTheQuestion)
        expected << entries[entry];
    EXPECT_EQ(Lines(processed(run.log())), Lines(expected));
    // Whatever the jump, the run ends with its final message.
    EXPECT_EQ(run.log().filter(QStringLiteral("Completed satisfactorily")).size(), 1);
}

// "GoTo: 5" answered No runs the help 3, jumps to 5 and goes on to the end: 3, 5, 6, 7, 8. An
// ignored jump falls through to entry 4, whose jump to 6 skips the Yes branch: 3, 4, 6, 7, 8. The
// limit of five digits counts characters and not the value, so 000005 is ignored although 00005
// works, and 100000 is ignored where 99999 ends the run. Target 8 still processes the empty end
// entry, target 9 processes nothing more.
INSTANTIATE_TEST_SUITE_P(
    Targets, HelpJump,
    ::testing::Values(JumpCase{"inTheProgram", "GoTo: 5", false, {3, 5, 6, 7, 8}},
                      JumpCase{"withoutABlank", "GoTo:5", false, {3, 5, 6, 7, 8}},
                      JumpCase{"signed", "GoTo: +5", false, {3, 5, 6, 7, 8}},
                      JumpCase{"fiveDigits", "GoTo: 00005", false, {3, 5, 6, 7, 8}},
                      JumpCase{"sixDigits_isIgnored", "GoTo: 000005", false, {3, 4, 6, 7, 8}},
                      JumpCase{"letters_isIgnored", "GoTo: five", false, {3, 4, 6, 7, 8}},
                      JumpCase{"signAlone_isIgnored", "GoTo: +", false, {3, 4, 6, 7, 8}},
                      JumpCase{"misplacedSign_isIgnored", "GoTo: 5-", false, {3, 4, 6, 7, 8}},
                      JumpCase{"twoSigns_isIgnored", "GoTo: +-5", false, {3, 4, 6, 7, 8}},
                      JumpCase{"empty_isIgnored", "GoTo:", false, {3, 4, 6, 7, 8}},
                      // No entry lies below 1: such a target is ignored like an invalid one.
                      JumpCase{"zero_isIgnored", "GoTo: 0", false, {3, 4, 6, 7, 8}},
                      JumpCase{"negative_isIgnored", "GoTo: -3", false, {3, 4, 6, 7, 8}},
                      JumpCase{"theEndEntry_endsAfterIt", "GoTo: 8", false, {3, 8}},
                      JumpCase{"pastTheEnd_endsTheRun", "GoTo: 9", false, {3}},
                      JumpCase{"fiveDigitsPastTheEnd_endsTheRun", "GoTo: 99999", false, {3}},
                      JumpCase{
                          "sixDigitsPastTheEnd_isIgnored", "GoTo: 100000", false, {3, 4, 6, 7, 8}},
                      JumpCase{"answeredYes_theHelpDoesNotRun", "GoTo: 7", true, {5, 6, 7, 8}}),
    [](const auto &info) { return std::string(info.param.name); });

// The MkDir line is entry 2 and its jump leads to entry 4, past the message in entry 3. The trace
// proves the jump; the success message in the log proves that the directory was made as well.
TEST(StatementJump, anArgumentThatBeginsWithAJump_runsTheStatementThenJumps) {
    InstallerRun run;
    run.folder.writeFile(QStringLiteral("Installer.cfg"), "UseDemoMode\n"
                                                          "MsgTime: 0\n"
                                                          "MkDir:GoTo: 4\n"
                                                          "ShowMessage: skipped\n"
                                                          "ShowMessage: reached\n");
    run.start();
    ASSERT_TRUE(run.waitFinished());
    EXPECT_EQ(Lines(processed(run.log())),
              Lines({QStringLiteral("MsgTime: 0"), QStringLiteral("MkDir:GoTo: 4"),
                     QStringLiteral("ShowMessage: reached"), QString()}));
    EXPECT_EQ(run.log().filter(QStringLiteral("Succesfully made directory")).size(), 1);
}

// A run-time "MsgTime:" entry takes up to 20 characters after its keyword as a
// whole number of at most two characters; the messages after it show for
// that time. The reading's value, which slow mode brings back, stays.
struct TimeCase {
    // A std::string, because some rows are put together with long runs of blanks.
    std::string entry;
    double seconds; // the message time afterwards
};

// The quotes make blanks at the ends of an entry visible in a failure.
void PrintTo(const TimeCase &c, std::ostream *os) {
    *os << '"' << c.entry << '"';
}

// The time in force before the entry runs. No row sets this value, so finding it afterwards means
// that the entry was ignored.
constexpr double kBefore = 0.7;

class RunTimeMsgTime : public ::testing::TestWithParam<TimeCase> {};

// Reuses the form of a finished run: it resets the state by hand, puts a program of three entries
// in place and calls DoActions() directly, so the entry is judged at run time and not while a
// script is read.
TEST_P(RunTimeMsgTime, setsTheTimeOfTheMessagesAfterIt) {
    InstallerRun run;
    TMainForm &f = run.start();
    ASSERT_TRUE(run.waitFinished());
    EngineState &s = f.state();
    s.CommsMode = 0;
    s.InstallFailed = false;
    s.MsgTime = kBefore;
    s.SavedMsgTime = 3;
    const QString entries[] = {QString::fromStdString(GetParam().entry),
                               QStringLiteral("ShowMessage: probe"), QString()};
    // Program lines are numbered from 1, hence the shift. The empty third entry ends the program
    // and is included in LineCount.
    for (int i = 0; i < 3; ++i)
        s.ProgramLines[size_t(i + 1)] = entries[i];
    s.LineCount = 3;
    // Attached before DoActions(), since it has to be listening when the probe message appears.
    DisplayedMessages displayed(f);

    f.DoActions();

    const double seconds = GetParam().seconds;
    EXPECT_EQ(s.MsgTime, seconds);
    EXPECT_EQ(s.SavedMsgTime, 3.0);
    EXPECT_EQ(run.log().count(QStringLiteral("probe")), 1);
    // A time of 0 keeps the message off the display, so there is no time to compare; the count
    // above has already shown that it was logged.
    if (seconds == 0) {
        EXPECT_FALSE(displayed.timeOf(QStringLiteral("probe"))); // log only
    } else {
        EXPECT_EQ(displayed.timeOf(QStringLiteral("probe")), DisplayedMessages::formulaMs(seconds));
    }
}

// Two characters at most, sign included: "-1" is taken, "100" is not. The window is cut before the
// number is read: after 18 blanks "12" just fits, after 19 only its "1" is left and the time
// becomes 1, and after 20 blanks nothing remains and the old time stays.
INSTANTIATE_TEST_SUITE_P(
    Entries, RunTimeMsgTime,
    ::testing::Values(TimeCase{"MsgTime: 5", 5}, TimeCase{"MsgTime:9", 9},
                      TimeCase{"MsgTime: +3", 3}, TimeCase{"MsgTime: -1", -1},
                      TimeCase{"MsgTime: 0", 0}, TimeCase{"MsgTime: 1.5", kBefore},
                      TimeCase{"MsgTime: 100", kBefore}, TimeCase{"MsgTime: -", kBefore},
                      TimeCase{"MsgTime: 5x", kBefore}, TimeCase{"MsgTime:", kBefore},
                      // The 20-character window after the keyword.
                      TimeCase{"MsgTime:" + std::string(19, ' ') + "5", 5},
                      TimeCase{"MsgTime:" + std::string(20, ' ') + "5", kBefore},
                      TimeCase{"MsgTime:" + std::string(18, ' ') + "12", 12},
                      TimeCase{"MsgTime:" + std::string(19, ' ') + "12", 1}));

} // namespace
