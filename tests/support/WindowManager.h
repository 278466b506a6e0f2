#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class XServer;

// A window manager on an X server, with a home and configuration folder of its
// own; stopped when this ends. Each draws a frame of its own around a window.
class WindowManager {
public:
    enum class Kind { Openbox, Fluxbox, Icewm };

    explicit WindowManager(Kind kind = Kind::Openbox) : m_kind(kind) {}
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    static QString name(Kind kind);
    // Whether its program is installed (./dev installs each).
    static bool installed(Kind kind);
    // Starts it and waits (bounded) until it manages the display's windows.
    bool start(const XServer &x);
    void stop();
    QString failure() const { return m_failure; }

private:
    Kind m_kind;
    QProcess m_process;
    QTemporaryDir m_home;
    QString m_failure;
};

} // namespace testsupport
