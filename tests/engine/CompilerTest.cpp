#include "engine/Compiler.h"

#include "tests/engine/QtPrinters.h"
#include <QStringList>

#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

QString s(const char *utf8) {
    return QString::fromUtf8(utf8);
}

struct Message {
    QString text;
    double seconds;
    // Seconds are compared exactly, which holds because the expected and reported times are plain
    // constants that no arithmetic touches.
    bool operator==(const Message &) const = default;
};

// Lets GoogleTest show the text and time of a message when two lists differ.
void PrintTo(const Message &m, std::ostream *os) {
    *os << m.text.toStdString() << " (" << m.seconds << " s)";
}

// The full table is reported for 1 second and the nesting errors for 5, so a mix-up of the times
// fails as well as a wrong text.
const Message kTooMany{s("Too many statements in configuration file"), 1.0};
const Message kNesting{s("> 10 levels of nesting of conditional statements in configuration file"),
                       5.0};
const Message kTooManyEnds{s("Too many \"EndConditional:\" statements in configuration file"), 5.0};
const Message kNotEnoughEnds{s("Not enough \"EndConditional:\" statements in configuration file"),
                             5.0};

// A fresh engine state with the given stored lines, compiled in one call.
class CompilerTest : public testing::Test {
protected:
    // Lines are stored from index 1, as the engine counts them. The default commsMode of 1 stands
    // for a real link, while 0 selects the demonstration. Messages are added to the list and not
    // cleared, so a test that compiles twice would see both sets.
    bool compile(const QStringList &lines, int commsMode = 1) {
        for (int i = 0; i < lines.size(); ++i)
            state->ScriptLines[i + 1] = lines.at(i);
        state->LineCount = int(lines.size());
        state->CommsMode = commsMode;
        return CompileStatements(*state, [this](const QString &text, double seconds) {
            messages.push_back({text, seconds});
        });
    }

    // Entries 1 to LineCount.
    QStringList program() const {
        // Uses the LineCount that the compiler left behind, so the closing empty entry is part of
        // the result. After an early stop LineCount still counts script lines, and this list would
        // not match the program.
        QStringList entries;
        for (int i = 1; i <= state->LineCount; ++i)
            entries.append(state->ProgramLines[i]);
        return entries;
    }

    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    std::vector<Message> messages;
};

const QStringList kQuestionWithFileTestAndElse = {s("CopyFile: a.tap to \\ProgramFiles"),
                                                  s("UserConditional: Install the extras?"),
                                                  s("Help: The extras need 2 MB"),
                                                  s("FileConditional: #:\\ProgramFiles\\Old.tap"),
                                                  s("DeleteFile: \\ProgramFiles\\Old.tap"),
                                                  s("EndCondition:"),
                                                  s("CopyFile: b.tap to \\ProgramFiles"),
                                                  s("Else:"),
                                                  s("ShowMessage: Extras skipped"),
                                                  s("EndCondition:"),
                                                  s("ShowMessage: Done")};

QStringList questionWithFileTestAndElseProgram(const QString &entry5) {
    return {s("CopyFile: a.tap to \\ProgramFiles"),
            s("UserConditional: Install the extras?"),
            s("The extras need 2 MB"),
            s("GoTo: 11"),
            entry5,
            QString(),
            s("GoTo: 9"),
            s("DeleteFile: \\ProgramFiles\\Old.tap"),
            s("CopyFile: b.tap to \\ProgramFiles"),
            s("GoTo: 12"),
            s("ShowMessage: Extras skipped"),
            s("ShowMessage: Done"),
            QString()};
}

TEST_F(CompilerTest, questionWithFileTestAndElseGivesTheFlatProgram) {
    EXPECT_TRUE(compile(kQuestionWithFileTestAndElse));
    EXPECT_EQ(state->LineCount, 13);
    EXPECT_EQ(program(),
              questionWithFileTestAndElseProgram(s("FileConditional: #:\\ProgramFiles\\Old.tap")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CompilerTest, questionWithFileTestAndElseInDemonstrationModeAsksAboutTheRecorderFile) {
    EXPECT_TRUE(compile(kQuestionWithFileTestAndElse, 0));
    EXPECT_EQ(program(),
              questionWithFileTestAndElseProgram(s("UserConditional: Do you want to simulate "
                                                   "\"#:\\ProgramFiles\\Old.tap\" being present "
                                                   "(Y/N)?")));
}

TEST_F(CompilerTest, storedLinesAreNotChanged) {
    compile(kQuestionWithFileTestAndElse);
    for (int i = 0; i < kQuestionWithFileTestAndElse.size(); ++i)
        EXPECT_EQ(state->ScriptLines[i + 1], kQuestionWithFileTestAndElse.at(i));
}

struct LayoutCase {
    const char *name;
    QStringList lines;
    int commsMode;
    QStringList program; // entries 1 to LineCount
};

void PrintTo(const LayoutCase &c, std::ostream *os) {
    *os << c.name;
}

// Joins the fixture's compile() and program() with the parameter, so each row runs on a fresh
// state.
class CompilerLayouts : public CompilerTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(CompilerLayouts, giveTheExpectedProgram) {
    EXPECT_TRUE(compile(GetParam().lines, GetParam().commsMode));
    EXPECT_EQ(program(), GetParam().program);
    EXPECT_TRUE(messages.empty());
}

// The path is 123 characters long, the three of the prefix and 120 letters. The demonstration
// question keeps the prefix and 96 letters.
const QString longPath = s("FileConditional: #:\\") + QString(120, u'p');

// Help goes to the innermost conditional still open, so a line after a nested EndCondition fills
// the outer one's entry, and a later help replaces an earlier one. With two Elses the failed
// condition jumps behind the last: in that row entry 3 goes to 8, entry 7 goes to 9, and entry 5,
// reserved by the first Else, stays empty. A keyword inside another statement drops the whole
// line, but "Elsewhere" has no colon and passes. Only recorder paths with the "#:" prefix become
// questions in the demonstration.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerLayouts,
    testing::Values(
        LayoutCase{"noStatements", {}, 1, {QString()}},
        LayoutCase{"blankLinesPassedOver", {s(" \t "), QString()}, 1, {QString()}},
        LayoutCase{"statementsTrimmed",
                   {s("\t CopyFile: x to y \x01")},
                   1,
                   {s("CopyFile: x to y"), QString()}},
        LayoutCase{"noHelpKeepsAnEmptyHelpEntry",
                   {s("UserConditional: q"), s("MkDir: a"), s("EndCondition:")},
                   1,
                   {s("UserConditional: q"), QString(), s("GoTo: 5"), s("MkDir: a"), QString()}},
        LayoutCase{"laterHelpWins",
                   {s("UserConditional: q"), s("Help: one"), s("Help:  two "), s("EndCondition:")},
                   1,
                   {s("UserConditional: q"), s("two"), s("GoTo: 4"), QString()}},
        LayoutCase{"helpAfterANestedConditionalFillsTheOuter",
                   {s("UserConditional: outer"), s("UserConditional: inner"), s("EndCondition:"),
                    s("Help: outer help"), s("EndCondition:")},
                   1,
                   {s("UserConditional: outer"), s("outer help"), s("GoTo: 7"),
                    s("UserConditional: inner"), QString(), s("GoTo: 7"), QString()}},
        LayoutCase{"helpCutAt500",
                   {s("UserConditional: q"), s("Help:") + QString(600, u'h'), s("EndCondition:")},
                   1,
                   {s("UserConditional: q"), QString(500, u'h'), s("GoTo: 4"), QString()}},
        LayoutCase{"twoElsesLeaveTheFirstReservedEntryEmpty",
                   {s("UserConditional: q"), s("MkDir: a"), s("Else:"), s("MkDir: b"), s("Else:"),
                    s("MkDir: c"), s("EndCondition:")},
                   1,
                   {s("UserConditional: q"), QString(), s("GoTo: 8"), s("MkDir: a"), QString(),
                    s("MkDir: b"), s("GoTo: 9"), s("MkDir: c"), QString()}},
        LayoutCase{"elseWithItsColonOnly",
                   {s("ShowMessage: Elsewhere")},
                   1,
                   {s("ShowMessage: Elsewhere"), QString()}},
        LayoutCase{"keywordNotAtTheStartAddsNothing",
                   {s("ShowMessage: See the Help: page"), s("MkDir: a")},
                   1,
                   {s("MkDir: a"), QString()}},
        LayoutCase{"helpAndElseOutsideAConditionalAddNothing",
                   {s("Help: stray"), s("Else:"), s("MkDir: a"), s("UserConditional: q"),
                    s("EndCondition:"), s("Else:"), s("Help: late")},
                   1,
                   {s("MkDir: a"), s("UserConditional: q"), QString(), s("GoTo: 5"), QString()}},
        LayoutCase{
            "demoKeepsAPcFileTest",
            {s("FileConditional: C:\\Windows\\notepad.exe"), s("EndCondition:")},
            0,
            {s("FileConditional: C:\\Windows\\notepad.exe"), QString(), s("GoTo: 4"), QString()}},
        LayoutCase{
            "demoKeepsARecorderTestWithoutPrefix",
            {s("FileConditional: \\ProgramFiles\\Old.tap"), s("EndCondition:")},
            0,
            {s("FileConditional: \\ProgramFiles\\Old.tap"), QString(), s("GoTo: 4"), QString()}},
        LayoutCase{"demoQuestionCutsThePathAt100",
                   {longPath, s("EndCondition:")},
                   0,
                   {s("UserConditional: Do you want to simulate \"") + s("#:\\") +
                        QString(96, u'p') + s("\" being present (Y/N)?"),
                    QString(), s("GoTo: 4"), QString()}},
        LayoutCase{
            "endConditionLastPointsAtTheEndEntry",
            {s("UserConditional: q"), s("MkDir: a"), s("Else:"), s("MkDir: b"), s("EndCondition:")},
            1,
            {s("UserConditional: q"), QString(), s("GoTo: 6"), s("MkDir: a"), s("GoTo: 7"),
             s("MkDir: b"), QString()}}));

// Opens all the levels before closing any, so the depth reached equals the argument.
QStringList nested(int levels) {
    QStringList lines;
    for (int i = 0; i < levels; ++i)
        lines.append(s("UserConditional: level %1").arg(i + 1));
    for (int i = 0; i < levels; ++i)
        lines.append(s("EndCondition:"));
    return lines;
}

struct NestingCase {
    const char *name;
    QStringList lines;
    bool compiles;
    std::vector<Message> messages;
    int lineCount;
    std::vector<std::pair<int, QString>> entries; // entry number and its text
};

void PrintTo(const NestingCase &c, std::ostream *os) {
    *os << c.name;
}

class CompilerNesting : public CompilerTest, public testing::WithParamInterface<NestingCase> {};

TEST_P(CompilerNesting, countsTheLevelsAndTheEnds) {
    EXPECT_EQ(compile(GetParam().lines), GetParam().compiles);
    EXPECT_EQ(messages, GetParam().messages);
    EXPECT_EQ(state->LineCount, GetParam().lineCount);
    for (const auto &[entry, text] : GetParam().entries)
        EXPECT_EQ(state->ProgramLines[entry], text) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerNesting,
    testing::Values(
        NestingCase{"tenNestedConditionalsCompile",
                    nested(10),
                    true,
                    {},
                    31,
                    {{30, s("GoTo: 31")}, {3, s("GoTo: 31")}}}, // innermost and outermost jump
        NestingCase{"anEleventhNestedConditionalStops",
                    nested(11),
                    false,
                    {kNesting},
                    22,
                    {{31, QString()}}},
        NestingCase{"oneEndConditionTooManyStopsThere",
                    {s("MkDir: a"), s("EndCondition:"), s("MkDir: b"), s("EndCondition:")},
                    false,
                    {kTooManyEnds},
                    4,
                    {{1, s("MkDir: a")}, {2, QString()}}},
        NestingCase{"openConditionalsAtTheEndFailButKeepTheProgram",
                    {s("UserConditional: q"), s("UserConditional: r"), s("EndCondition:")},
                    false,
                    {kNotEnoughEnds},
                    7,
                    {}}));

// Filling the table: pairs of an empty conditional take three entries for two lines.
QStringList emptyConditionals(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << s("UserConditional: q") << s("EndCondition:");
    return lines;
}

// Each row goes on from entry 1195, the first one free after 398 times 3 entries.
struct LimitCase {
    const char *name;
    QStringList tail; // after 398 empty conditionals (entries 1 to 1194)
    bool compiles;
    int lastWritten; // highest entry that holds a text
};

void PrintTo(const LimitCase &c, std::ostream *os) {
    *os << c.name;
}

class CompilerLimits : public CompilerTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(CompilerLimits, stopAtTheTableEnd) {
    const QStringList lines = emptyConditionals(398) + GetParam().tail;
    EXPECT_EQ(compile(lines), GetParam().compiles);
    if (GetParam().compiles) {
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(state->LineCount, GetParam().lastWritten + 1);
    } else {
        EXPECT_EQ(messages, std::vector<Message>{kTooMany});
        // The script's own count, for example 796 lines and a tail of 4 giving 800.
        EXPECT_EQ(state->LineCount, lines.size());
    }
    EXPECT_FALSE(state->ProgramLines[GetParam().lastWritten].isEmpty());
    // Shows that nothing was written beyond the stop, not even a part of the refused statement.
    for (int i = GetParam().lastWritten + 1; i <= kMaxProgramLines; ++i)
        EXPECT_TRUE(state->ProgramLines[i].isEmpty()) << i;
}

// Two plain statements fill 1195 and 1196 and leave 1197 for the closing entry. A third is still
// stored in 1197 but ends the compiling, so the fourth is lost. A conditional needs three entries
// and is refused at 1197 without writing its text. In the last row the conditional takes 1195 to
// 1197 and Else would need 1198; its help is empty and its jump not yet filled in, which leaves
// 1195 as the highest entry with a text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerLimits,
    testing::Values(
        LimitCase{"plainIn1196IsTheLastThatGoesOn", {s("MkDir: a"), s("MkDir: b")}, true, 1196},
        LimitCase{"plainIn1197StaysButStops",
                  {s("MkDir: a"), s("MkDir: b"), s("MkDir: c"), s("MkDir: d")},
                  false,
                  1197},
        LimitCase{"conditionalMayNotStartIn1197",
                  {s("MkDir: a"), s("MkDir: b"), s("UserConditional: q"), s("EndCondition:")},
                  false,
                  1196},
        LimitCase{"elseMayNotReserve1198",
                  {s("UserConditional: q"), s("Else:"), s("EndCondition:")},
                  false,
                  1195}));

// Only the last slot of the script table holds a statement, so the result proves that reading goes
// right up to the end, while the count of 5 more must not lead past it. The blank lines before it
// add nothing, which leaves one statement and the closing entry.
TEST_F(CompilerTest, aLineCountBeyondTheTableReadsOnlyTheTable) {
    state->ScriptLines[kMaxScriptLines] = s("MkDir: last");
    state->LineCount = kMaxScriptLines + 5;
    EXPECT_TRUE(CompileStatements(*state, [](const QString &, double) {}));
    EXPECT_EQ(state->LineCount, 2);
    EXPECT_EQ(state->ProgramLines[1], s("MkDir: last"));
}

} // namespace
