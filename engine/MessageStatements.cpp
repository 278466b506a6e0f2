// "ShowMessage:", "ShowErrorMessage:", the question of "UserConditional:" and
// the test of "FileConditional:".
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/MessageText.h"
#include "engine/ScriptPaths.h"
#include "platform/core/Waits.h"

#include <QFileInfo>
#include <QFrame>
#include <QPushButton>

// The argument reads "text && help [seconds]", with help and time both optional: "Copying &&
// Please wait [2.5]" shows "Copying" for 2.5 seconds with "Please wait" in the help line. The
// first '[' ends the message even when no usable number follows, and the time is then MsgTime.
void TMainForm::ShowMessageStatement(const QString &argument)
{
    double seconds = m_state.MsgTime;
    QString message;
    const int bracket = argument.indexOf(QLatin1Char('['));
    if (bracket >= 0) {
        message = TrimControl(argument.left(bracket));
        QString time = argument.mid(bracket + 1);
        const int close = time.indexOf(QLatin1Char(']'));
        if (close >= 0)
            time.truncate(close);
        time = TrimControl(time);
        if (IsDecimalString(time)) {
            try {
                seconds = StrToReal(time);
            } catch (const EConvertError &) {
                seconds = m_state.MsgTime; // a whole part that is too large is ignored
            }
        }
    } else {
        message = TrimControl(argument);
    }
    QString help;
    const int split = message.indexOf(QStringLiteral("&&"));
    const bool hasHelp = split >= 0;
    if (hasHelp) {
        help = message.mid(split + 2);
        message.truncate(split);
    }
    ShowProgressMessage(TrimControl(message), seconds);
    // Help has to come after the message, because ShowProgressMessage() hides the help panel
    // whenever it displays something.
    if (hasHelp)
        ShowHelp(TrimControl(help));
    // Kept without its help text for CheckSlowMode(), which shows it again when slow mode is
    // switched off.
    m_state.LastShowMessage = message;
}

bool TMainForm::AskUserQuestion(const QString &question, const QString &help)
{
    // A fixed second instead of MsgTime: with a time of 0 the question would be logged but not
    // displayed.
    ShowProgressMessage(question, 1);
    if (!help.isEmpty())
        ShowHelp(help);
    // Cleared before the wait, or the answer to an earlier question would end it at once.
    m_state.Answered = false;
    YesButton->show();
    NoButton->show();
    platform::waitUntil([this] { return m_state.Answered; });
    HelpPanel->hide();
    YesButton->hide();
    NoButton->hide();
    ShowProgressMessage(question + (m_state.AnswerYes ? QStringLiteral(": Yes") : QStringLiteral(": No")),
                        m_state.MsgTime);
    return m_state.AnswerYes;
}

bool TMainForm::CheckFileCondition(const QString &argument, const QString &help)
{
    // Resolved as a destination, so "\Data\a.txt" means the recorder and becomes "#:\Data\a.txt",
    // while "C:\a.txt" stays on the PC.
    const QString path = TrimControl(ResolvePath(argument, true, m_state.AppDir));
    ShowProgressMessage(QStringLiteral("Checking to see if ") + Quoted(path) + QStringLiteral(" exists"),
                        m_state.MsgTime);
    if (!help.isEmpty())
        ShowHelp(help);
    const bool onRecorder = path.startsWith(QStringLiteral("#:"));
    bool exists = false;
    // A trailing separator asks for a folder, anything else for a file. On the recorder '/' does
    // not separate, so a path ending in it is tested as a file.
    if (path.endsWith(QLatin1Char('\\')) || (!onRecorder && path.endsWith(QLatin1Char('/'))))
        exists = onRecorder ? RemoteDirExists(path) : QFileInfo(pcPath(path)).isDir();
    else
        exists = onRecorder ? RemoteFileExists(path) : QFileInfo(pcPath(path)).isFile();
    // At a MsgTime of 0 the result below is only logged, and the help text stays up.
    if (m_state.MsgTime > 0)
        HelpPanel->hide();
    ShowProgressMessage((exists ? QStringLiteral("Found ") : QStringLiteral("Not Found: ")) + path,
                        m_state.MsgTime);
    return exists;
}
