#pragma once

#include "engine/EngineState.h"

#include <QString>
#include <functional>

// Shows a progress message for the given time (0 logs only, negative stays).
using MessageFn = std::function<void(const QString &text, double seconds)>;

// Compiles the stored statements ScriptLines[1..LineCount] into the flat
// program ProgramLines: conditionals become a condition, a help and a jump
// entry, "Else:" and "EndCondition:" fill in the jump targets. In
// demonstration mode (CommsMode 0) a test for a recorder file becomes a
// question. On success LineCount is the program's empty end entry. Returns
// false after reporting an error through showMessage.
bool CompileStatements(EngineState &state, const MessageFn &showMessage);
