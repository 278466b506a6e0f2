// Paced progress messages, the help line, the in-memory log and its file.
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/RichEditWithLinks.h"
#include "platform/core/ScaledTimer.h"
#include "platform/core/UserDateTime.h"
#include "platform/core/Waits.h"

#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <cmath>
#include <limits>

void TMainForm::AddLog(const QString &line)
{
    m_state.LogLines[size_t(m_state.LogCount)] = line;
    if (m_state.LogCount < kMaxLogLines)
        ++m_state.LogCount;
    else
        m_lastLogEntryUsed = true;
}

namespace {
int displayTimerInterval(double seconds) {
    // Rounded half to even, as the timer interval always was; a time whose
    // milliseconds a timer cannot hold gets the longest interval there is.
    const double ms = std::nearbyint(1000.0 * seconds + 50.0);
    constexpr int longest = std::numeric_limits<int>::max();
    return ms < double(longest) ? int(ms) : longest;
}
} // namespace

void TMainForm::ShowProgressMessage(const QString &text, double seconds)
{
    AddLog(text);
    m_state.LastMessage = text;
    if (seconds == 0) {
        m_state.MessageDone = true;
        return;
    }
    // The display time on screen ends with its timer's tick, or once the tick
    // is overdue should the event loop not deliver it (held back while a wait
    // runs inside the delivery of that very tick, or lost): this wait ends.
    platform::waitUntil(
        [this] {
            ShowMessageTimer->tickIfOverdue();
            return m_state.MessageDone || m_state.SlowModeRequested;
        },
        [this] { return ShowMessageTimer->overdueAtMs(); });

    ShowMessageTimer->stop();
    platform::processPendingEvents();
    m_state.MessageDone = false;
    if (seconds > 0) {
        ShowMessageTimer->setInterval(displayTimerInterval(seconds));
        ShowMessageTimer->start();
    } else {
        m_state.MessageDone = true;
    }

    ProgressPanel->show();
    m_state.PreviousMessage = ProgressLabel1->FirstLine();
    ProgressLabel1->ClearPane();
    ProgressLabel1->AddLine(text);
    ProgressLabel1->show();
    HelpPanel->hide();

    platform::processPendingEvents();
    MarkLinks(ProgressLabel1, text, QStringLiteral("http"), 1, 0);
    ProgressLabel1->ClearLinkFormatAtStart();
}

void TMainForm::ShowHelp(const QString &text)
{
    HelpPanel->show();
    HelpLabel->ClearPane();
    HelpLabel->AddLine(QString());
    HelpLabel->AddLine(text);
    HelpLabel->show();

    platform::processPendingEvents();
    MarkLinks(HelpLabel, text, QStringLiteral("http"), 1, 2);
    HelpLabel->ClearLinkFormatAtStart();
}

void TMainForm::CheckSlowMode()
{
    if (!m_state.SlowModeRequested)
        return;
    m_state.SlowMode = !m_state.SlowMode;
    if (m_state.SlowMode) {
        ShowProgressMessage(m_state.LastMessage, 2.0);
        m_state.MsgTime = 2.0;
    } else {
        m_state.MsgTime = m_state.SavedMsgTime;
        ShowProgressMessage(m_state.LastShowMessage, 0.01);
    }
    m_state.SlowModeRequested = false;
}

void TMainForm::WriteLogFile(const QString &folder)
{
    // Trimmed whether or not it ends in a separator: "SaveLog to: C:\Logs\"
    // keeps the blank after the colon, which would name another folder.
    QString dir = TrimControl(folder);
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    const QString name = pcPath(dir + Title->text() + QStringLiteral("_log.txt"));

    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return; // the log is lost without a word, as a full disk would lose it
    const QDateTime now = QDateTime::currentDateTime();
    QStringList lines;
    lines << QStringLiteral("Log file for installation of ") + Title->text()
          << platform::userShortDate(now.date()) + QStringLiteral(" @ ") +
                 platform::userLongTime(now.time())
          << QString();
    const int stored = m_lastLogEntryUsed ? kMaxLogLines : m_state.LogCount - 1;
    for (int i = 1; i <= stored; ++i)
        lines << m_state.LogLines[size_t(i)];
    QByteArray bytes;
    for (const QString &line : std::as_const(lines))
        bytes += line.toUtf8() + "\r\n";
    file.write(bytes);
}
