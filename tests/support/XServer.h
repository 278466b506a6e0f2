#pragma once

#include <QList>
#include <QMargins>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A private X server (Xvfb, on a display number it picks itself) for a test
// of the real program's window, and what a window manager's close box sends
// to a window: the WM_DELETE_WINDOW message.
class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Whether Xvfb is installed (./dev installs it).
    static bool installed();
    // Starts the server and waits (bounded) until it takes connections.
    bool start();
    // Why start() failed, or an empty text.
    QString failure() const { return m_failure; }
    // The DISPLAY value of the server (":N").
    QString display() const { return m_display; }

    // Clicks the close box of every shown top-level window of the process:
    // sends each the window manager's close message. Returns how many got it.
    int clickCloseBoxes(qint64 pid) const;

    // The first shown window of the process, wherever it lies in the window
    // tree (a window manager puts each into a frame window of its own), or 0.
    unsigned long shownWindow(qint64 pid) const;
    // A top-level window as the X server has it.
    struct ClientWindow {
        bool shown;
        QSize size;     // the client area
        bool framed;    // a window manager put it into a frame window
        QMargins frame; // the frame the window manager announces (_NET_FRAME_EXTENTS), or none
    };
    ClientWindow clientWindow(unsigned long window) const;

private:
    QProcess m_process;
    QString m_display;
    QString m_failure;
};

// The window manager openbox on an X server, with a configuration folder of
// its own; stopped when this ends.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Whether openbox is installed (./dev installs it).
    static bool installed();
    // Starts it and waits (bounded) until it manages the display's windows.
    bool start(const XServer &x);
    void stop();
    QString failure() const { return m_failure; }

private:
    QProcess m_process;
    QTemporaryDir m_home;
    QString m_failure;
};

} // namespace testsupport
