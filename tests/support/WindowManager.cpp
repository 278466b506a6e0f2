/*
 * Runs one of three window managers as a child process on a test's X server. The kind given at
 * construction decides the program and its arguments. start() launches it with a private
 * environment and polls the server until a manager has announced itself, or leaves the reason in
 * m_failure. stop() ends the child and also runs from the destructor.
 */
#include "WindowManager.h"

#include "XServer.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

namespace testsupport {

namespace {
QString program(WindowManager::Kind kind) {
    return QStandardPaths::findExecutable(WindowManager::name(kind));
}

// Openbox would ask a session manager for its state; the others have none.
QStringList arguments(WindowManager::Kind kind) {
    if (kind == WindowManager::Kind::Openbox)
        return {QStringLiteral("--sm-disable")};
    return {};
}
} // namespace

QString WindowManager::name(Kind kind) {
    switch (kind) {
    case Kind::Openbox:
        return QStringLiteral("openbox");
    case Kind::Fluxbox:
        return QStringLiteral("fluxbox");
    case Kind::Icewm:
        return QStringLiteral("icewm");
    }
    return {};
}

bool WindowManager::installed(Kind kind) { return !program(kind).isEmpty(); }

bool WindowManager::start(const XServer &x) {
    if (!installed(m_kind)) {
        m_failure = name(m_kind) + QStringLiteral(" is not installed (./dev installs it)");
        return false;
    }
    // The rest of the system environment is kept, but home and configuration point at m_home, so
    // the user's own settings stay out of the run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    environment.insert(QStringLiteral("ICEWM_PRIVCFG"), m_home.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_home.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program(m_kind), arguments(m_kind));
    QElapsedTimer clock;
    clock.start();
    // managed() opens a fresh connection on each round, so a display still without a manager costs
    // another 10 ms, up to 20 s in all.
    while (m_process.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        if (x.managed())
            return true;
        QThread::msleep(10);
    }
    // Read before stop(), after which both outcomes would look like an ended process.
    const bool ended = m_process.state() == QProcess::NotRunning;
    stop();
    m_failure = name(m_kind) + QStringLiteral(" did not take over the display") +
                (ended ? QStringLiteral(" (it ended with code %1)").arg(m_process.exitCode())
                       : QStringLiteral(" in 20 s")) +
                QStringLiteral(": ") + QString::fromLocal8Bit(m_process.readAll());
    return false;
}

void WindowManager::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    // Lets QProcess collect a killed child; returns at once if it has already finished.
    m_process.waitForFinished(5000);
}

} // namespace testsupport
