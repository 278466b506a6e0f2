/*
 * Runs one installer window for a test, together with its temporary folder, scripted user and
 * clock. start() makes the window and hands it to the user, and waitFinished() turns the event
 * loop until the install sequence is done. The log functions then read the engine state or the log
 * file in the folder; log() needs a window, so start() must come first.
 */
#include "InstallerRun.h"

#include "engine/MainForm.h"

#include <QFile>

namespace testsupport {

InstallerRun::InstallerRun(double clockSpeed)
    : user(std::make_unique<ScriptedUser>()), m_clock(clockSpeed)
{
}

InstallerRun::~InstallerRun()
{
    // The user holds a plain pointer to the window and ticks from a timer, so it lets go before
    // the window is destroyed.
    user->attach(nullptr);
    form.reset();
}

TMainForm &InstallerRun::start(const QStringList &arguments, const QString &programPath)
{
    user->attach(nullptr);
    form = std::make_unique<TMainForm>(programPath.isEmpty() ? folder.programPath() : programPath,
                                       arguments);
    user->attach(form.get());
    form->show();
    form->activateWindow();
    return *form;
}

bool InstallerRun::waitFinished(int realTimeoutMs)
{
    return runUntil([this] { return form && form->installSequenceDone(); }, realTimeoutMs);
}

QStringList InstallerRun::log() const
{
    QStringList lines;
    const EngineState &s = form->state();
    // Entries count from 1: a LogCount of 3 gives entries 1 and 2.
    for (int i = 1; i < s.LogCount; ++i)
        lines << s.LogLines[size_t(i)];
    return lines;
}

QStringList InstallerRun::logFile(const QString &title) const
{
    QFile f(folder.filePath(title + QStringLiteral("_log.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // Without this the closing CR LF would add an empty last line: "a\r\nb\r\n" would split into
    // three parts instead of two.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

} // namespace testsupport
