/*
 * Turns the script lines in the state into a flat table of numbered entries, in which conditionals
 * become "GoTo: n" jumps. One pass reads the lines in order and appends at m_next; a stack of open
 * conditionals remembers which entries must be filled in once their targets are known. The table
 * and the new LineCount go back into the same state. Errors are shown through the message callback
 * and make the result false; some also end the pass at once.
 */
#include "engine/Compiler.h"

#include "engine/InstallerUtil.h"

#include <algorithm>
#include <array>

namespace {

const QString kUserConditional = QStringLiteral("UserConditional:");
const QString kFileConditional = QStringLiteral("FileConditional:");
const QString kElse = QStringLiteral("Else:");
const QString kEndCondition = QStringLiteral("EndCondition:");
const QString kHelp = QStringLiteral("Help:");
const QString kRecorderPrefix = QStringLiteral("#:");

constexpr int kHelpTextLength = 500;
constexpr int kQuestionPathLength = 100;
// A group of entries may start only where three more still fit the table.
constexpr int kGroupSize = 3;

// The entries that one open conditional still has to fill.
struct OpenConditional {
    int helpSlot = 0;
    int jumpSlot = 0;
    int elseSlot = 0; // 0 while the conditional has no "Else:"
};

class StatementCompiler {
public:
    StatementCompiler(EngineState &state, const MessageFn &showMessage)
        : m_state(state), m_showMessage(showMessage) {}

    bool run() {
        // Script lines count from 1, and the clamp keeps a wrong LineCount from reading outside
        // the stored ones.
        const int stored = std::clamp(m_state.LineCount, 0, kMaxScriptLines);
        for (int i = 1; i <= stored && !m_stopped; ++i)
            compileLine(TrimControl(m_state.ScriptLines[i]));
        // After a stop LineCount still holds the number of script lines; it is replaced only when
        // the pass reaches the end.
        if (m_stopped)
            return false;
        if (m_level != 0)
            fail(QStringLiteral("Not enough \"EndConditional:\" statements in configuration file"),
                 5.0);
        // LineCount now means the next free entry, one past the last: two plain lines give 3.
        m_state.LineCount = m_next;
        return m_result;
    }

private:
    // Looks for a keyword anywhere in the line, while compileLine acts only on one at the start. A
    // keyword further in therefore keeps a line from being stored as a plain statement.
    static bool isConditionalLine(const QString &line) {
        for (const QString &keyword :
             {kUserConditional, kFileConditional, kElse, kEndCondition, kHelp}) {
            if (line.contains(keyword))
                return true;
        }
        return false;
    }

    void compileLine(const QString &line) {
        if (line.isEmpty())
            return;
        if (!isConditionalLine(line)) {
            storePlain(line);
        } else if (line.startsWith(kUserConditional)) {
            openConditional(line);
        } else if (line.startsWith(kHelp)) {
            storeHelp(line);
        } else if (line.startsWith(kFileConditional)) {
            openConditional(fileCondition(line));
        } else if (line.startsWith(kElse)) {
            reserveElse();
        } else if (line.startsWith(kEndCondition)) {
            closeConditional();
        }
        // Any other line with a conditional keyword adds nothing: the reader
        // has reported it already.
    }

    void storePlain(const QString &line) {
        // Writing before the check stays in range: each earlier step left m_next below
        // kMaxProgramLines. A line that does not fit is written but not counted.
        m_state.ProgramLines[m_next] = line;
        if (!groupFits(m_next))
            return;
        ++m_next;
    }

    // Outside any conditional there is no help entry to fill; the line adds nothing.
    void storeHelp(const QString &line) {
        if (m_level == 0)
            return;
        // Fills the entry of the innermost open conditional; a later "Help:" in the same one
        // replaces the text.
        m_state.ProgramLines[current().helpSlot] =
            TrimControl(line.mid(kHelp.size(), kHelpTextLength));
    }

    // With CommsMode 0 a condition on a "#:" path becomes a question to the user, so
    // FileConditional:#:\a.tap asks whether to simulate "#:\a.tap" being present. Other lines come
    // back unchanged.
    QString fileCondition(const QString &line) const {
        if (m_state.CommsMode != 0 || !line.contains(kRecorderPrefix))
            return line;
        return QStringLiteral("UserConditional: Do you want to simulate \"") +
               TrimControl(line.mid(kFileConditional.size(), kQuestionPathLength)) +
               QStringLiteral("\" being present (Y/N)?");
    }

    // Takes three entries: the condition, its help text (empty until a "Help:" line) and the jump
    // for the no branch, which is written when its target is known.
    void openConditional(const QString &condition) {
        const int c = m_next;
        if (!groupFits(c))
            return;
        // Checked before current() is used, as a deeper level would index past m_open.
        if (++m_level > kMaxNesting) {
            stop(QStringLiteral(
                     "> 10 levels of nesting of conditional statements in configuration file"),
                 5.0);
            return;
        }
        m_state.ProgramLines[c] = condition;
        m_state.ProgramLines[c + 1].clear();
        // Also resets elseSlot, which may be left from an earlier conditional at this level.
        current() = {c + 1, c + 2, 0};
        m_next = c + 3;
    }

    // Outside any conditional there is no jump entry to point at a no branch;
    // the line adds nothing.
    void reserveElse() {
        if (m_level == 0 || !groupFits(m_next))
            return;
        current().elseSlot = m_next;
        // The no branch starts after the entry reserved here, which will carry the yes branch past
        // it. With a condition at 1 and one statement at 4, "Else:" takes 5 and entry 3 becomes
        // "GoTo: 6".
        m_state.ProgramLines[current().jumpSlot] = jumpTo(m_next + 1);
        ++m_next;
    }

    void closeConditional() {
        if (m_level == 0) {
            stop(QStringLiteral("Too many \"EndConditional:\" statements in configuration file"),
                 5.0);
            return;
        }
        const OpenConditional &open = current();
        // Continues that example: after one statement at 6, entry 5 becomes "GoTo: 7". Without an
        // "Else:" the jump in entry 3 would itself lead to the end, "GoTo: 5". The closing line
        // takes no entry.
        m_state.ProgramLines[open.elseSlot > 0 ? open.elseSlot : open.jumpSlot] = jumpTo(m_next);
        --m_level;
    }

    // Whether a group may start at the entry; stops the compilation otherwise.
    bool groupFits(int entry) {
        if (entry + kGroupSize < kMaxProgramLines)
            return true;
        stop(QStringLiteral("Too many statements in configuration file"), 1.0);
        return false;
    }

    static QString jumpTo(int entry) { return QStringLiteral("GoTo: ") + QString::number(entry); }

    OpenConditional &current() { return m_open[m_level]; }

    void fail(const QString &message, double seconds) {
        m_showMessage(message, seconds);
        m_result = false;
    }

    // Unlike fail alone, this also ends the loop in run().
    void stop(const QString &message, double seconds) {
        fail(message, seconds);
        m_stopped = true;
    }

    EngineState &m_state;
    const MessageFn &m_showMessage;
    std::array<OpenConditional, kMaxNesting + 1> m_open{}; // levels 1..10
    int m_level = 0;
    int m_next = 1;
    bool m_result = true;
    bool m_stopped = false;
};

} // namespace

bool CompileStatements(EngineState &state, const MessageFn &showMessage) {
    return StatementCompiler(state, showMessage).run();
}
