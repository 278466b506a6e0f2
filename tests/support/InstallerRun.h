#pragma once

#include "FastClock.h"
#include "ScriptedUser.h"
#include "TempInstallerFolder.h"

#include <QStringList>
#include <memory>

class TMainForm;

namespace testsupport {

// One installer started on a temporary installer folder with a scripted user
// and a fast clock: write the folder's files, start(), then look at the window,
// the engine state and the files.
class InstallerRun {
public:
    explicit InstallerRun(double clockSpeed = 50.0);
    ~InstallerRun();

    TempInstallerFolder folder;
    // The user exists from the start (set its answers before start()); the
    // window is made by start().
    std::unique_ptr<ScriptedUser> user;
    std::unique_ptr<TMainForm> form;

    // Makes and shows the window; the run starts at its activation. The
    // program lies in the folder unless another path is given.
    TMainForm &start(const QStringList &arguments = {}, const QString &programPath = {});
    // Waits until DoInstall has returned (false on a real-time timeout).
    bool waitFinished(int realTimeoutMs = 30000);
    // The log lines stored in memory, in order.
    QStringList log() const;
    // The log file's lines (CR LF split), empty when there is none.
    QStringList logFile(const QString &title = QStringLiteral("Unknown TAP")) const;

private:
    FastClock m_clock;
};

} // namespace testsupport
