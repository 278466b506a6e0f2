/*
 * Hands m_state to the free compiler, whose messages go to ShowProgressMessage.
 */
#include "engine/Compiler.h"
#include "engine/MainForm.h"

bool TMainForm::CompileStatements()
{
    // Without the :: this call would find the member itself.
    return ::CompileStatements(m_state, [this](const QString &text, double seconds) {
        ShowProgressMessage(text, seconds);
    });
}
