// Running the compiled program with its progress bar.
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "platform/core/Waits.h"

#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace {
// The text after a keyword when the working line begins with it.
bool takeKeyword(QString &line, const QString &keyword)
{
    if (!line.startsWith(keyword))
        return false;
    line.remove(0, keyword.size());
    return true;
}
} // namespace

void TMainForm::DoActions()
{
    const EngineState &s = m_state;
    InstProgressBarPanel->show();
    int current = 1;
    bool stop = false;
    while (current <= s.LineCount && !stop) {
        // Rounded half to even.
        InstProgressBar->setValue(int(std::nearbyint(double(current) * 100.0 / s.LineCount)));
        platform::processPendingEvents();
        CheckSlowMode();

        QString line = TrimControl(s.ProgramLines[size_t(current)]);
        ++current; // from here on: the entry after the one being run
        AddLog(QStringLiteral("About to process line: ") + line);
        const QString helpText = current <= kMaxProgramLines ? s.ProgramLines[size_t(current)] : QString();

        try {
            runEntry(line, helpText, current, stop);
        } catch (const std::exception &error) {
            // A statement or link operation that raises ends the run as failed.
            recordRunError(error);
            stop = true;
        }
        platform::processPendingEvents();
    }
    InstProgressBarPanel->hide();
    ShowProgressMessage(s.InstallFailed ? s.FailMessage : s.SuccessMessage, 5);
    CloseButton->show();
}

void TMainForm::runEntry(QString line, const QString &helpText, int &current, bool &stop)
{
    // Ten tests in this order, each on the line as the ones before left it:
    // the first five take their keyword off, the others leave it.
    if (takeKeyword(line, QStringLiteral("CopyFile:")))
        CopyFileStatement(TrimControl(line));
    if (takeKeyword(line, QStringLiteral("DeleteFile:")))
        DeleteFileStatement(TrimControl(line));
    if (takeKeyword(line, QStringLiteral("MkDir:")))
        MkDirStatement(TrimControl(line));
    if (takeKeyword(line, QStringLiteral("RmDir:")))
        RmDirStatement(TrimControl(line));
    if (takeKeyword(line, QStringLiteral("GoTo:"))) {
        line = TrimControl(line);
        // A target below 1 names no entry: the jump is ignored.
        if (const auto target = WholeNumber(line, 5); target && *target >= 1)
            current = *target;
    }
    if (line.startsWith(QStringLiteral("UserConditional:"))) {
        if (AskUserQuestion(TrimControl(line.mid(16, 300)), helpText))
            current += 2;
    }
    if (line.startsWith(QStringLiteral("FileConditional:"))) {
        if (CheckFileCondition(TrimControl(line.mid(16, 300)), helpText))
            current += 2;
    }
    if (line.startsWith(QStringLiteral("MsgTime:"))) {
        if (const auto seconds = WholeNumber(TrimControl(line.mid(8, 20)), 2))
            m_state.MsgTime = *seconds;
    }
    if (line.startsWith(QStringLiteral("ShowMessage:")))
        ShowMessageStatement(line.mid(12, 255));
    if (line.startsWith(QStringLiteral("ShowErrorMessage:"))) {
        ShowMessageStatement(line.mid(17, 255));
        stop = true;
    }
}
