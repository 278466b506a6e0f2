#pragma once

#include <QProcess>
#include <QString>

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

    // Starts the server and waits (bounded) until it takes connections.
    bool start();
    // Why start() failed, or an empty text.
    QString failure() const { return m_failure; }
    // The DISPLAY value of the server (":N").
    QString display() const { return m_display; }

    // Clicks the close box of every shown top-level window of the process:
    // sends each the window manager's close message. Returns how many got it.
    int clickCloseBoxes(qint64 pid) const;

private:
    QProcess m_process;
    QString m_display;
    QString m_failure;
};

} // namespace testsupport
