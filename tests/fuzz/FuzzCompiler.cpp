// The compiler over arbitrary stored lines (up to the table's 1000): it never
// writes outside the program table, reports exactly one message when it
// fails, and every jump it writes points forward into the program.
#include "engine/Compiler.h"
#include "tests/fuzz/FuzzInput.h"

#include <QStringList>
#include <memory>

namespace {

// Turns fuzz input into a script, compiles it and checks the finished tables. The first byte sets
// the communication mode and the rest becomes the stored lines, from entry 1 on. The callback
// checks and counts messages during the compilation; the checks on both tables follow it.
const QString kJump = QStringLiteral("GoTo: ");

// Text and display time must fit together: 1 second for too many statements, 5 for the other
// three.
bool isKnownMessage(const QString &text, double seconds) {
    static const QString tooMany = QStringLiteral("Too many statements in configuration file");
    static const QString fiveSeconds[] = {
        QStringLiteral("> 10 levels of nesting of conditional statements in configuration file"),
        QStringLiteral("Too many \"EndConditional:\" statements in configuration file"),
        QStringLiteral("Not enough \"EndConditional:\" statements in configuration file")};
    if (text == tooMany)
        return seconds == 1.0;
    for (const QString &message : fiveSeconds) {
        if (text == message)
            return seconds == 5.0;
    }
    return false;
}

// Jumps come only from the compiler once no stored line holds "GoTo".
void checkJump(const QString &entry, int index, int highest) {
    if (!entry.startsWith(kJump))
        return;
    const QString number = entry.mid(kJump.size());
    bool ok = false;
    const int target = number.toInt(&ok);
    // Converting back rejects forms such as "+7" or "07", which toInt accepts.
    FUZZ_CHECK(ok && QString::number(target) == number);
    FUZZ_CHECK(target > index && target <= highest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    auto state = std::make_unique<EngineState>();
    state->CommsMode = data[0] & 1;
    QStringList lines = fuzz::textFrom(data + 1, size - 1).split(u'\n');
    if (lines.size() > kMaxScriptLines)
        lines.resize(kMaxScriptLines);
    for (QString &line : lines)
        line.replace(QStringLiteral("GoTo"), QStringLiteral("GoTx"));
    // Entry 0 stays unused, so line i goes to i + 1.
    for (qsizetype i = 0; i < lines.size(); ++i)
        state->ScriptLines[i + 1] = lines.at(i);
    state->LineCount = int(lines.size());

    int messages = 0;
    const bool compiled =
        CompileStatements(*state, [&messages](const QString &text, double seconds) {
            FUZZ_CHECK(isKnownMessage(text, seconds));
            ++messages;
        });

    FUZZ_CHECK(messages == (compiled ? 0 : 1));
    FUZZ_CHECK(state->LineCount >= (compiled ? 1 : 0) && state->LineCount <= kMaxProgramLines - 1);
    // The compiler must leave its source lines as they were.
    for (qsizetype i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(state->ScriptLines[i + 1] == lines.at(i));
    FUZZ_CHECK(state->ProgramLines[0].isEmpty());
    FUZZ_CHECK(state->ProgramLines[kMaxProgramLines].isEmpty());
    // After a success LineCount is the first empty entry, so a jump may land just behind the last
    // statement but no further. After a failure only the table's limit holds.
    const int highest = compiled ? state->LineCount : kMaxProgramLines - 1;
    for (int i = 1; i < kMaxProgramLines; ++i) {
        if (compiled && i >= state->LineCount)
            FUZZ_CHECK(state->ProgramLines[i].isEmpty());
        checkJump(state->ProgramLines[i], i, highest);
    }
    return 0;
}
