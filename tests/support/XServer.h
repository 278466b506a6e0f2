#pragma once

#include <QList>
#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QSize>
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

    // Whether Xvfb is installed (./dev installs it).
    static bool installed();
    // Starts the server and waits (bounded) until it takes connections.
    bool start();
    // Why start() failed, or an empty text.
    QString failure() const { return m_failure; }
    // The DISPLAY value of the server (":N").
    QString display() const { return m_display; }

    // Whether a window manager announces itself on the root window.
    bool managed() const;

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
        QSize minimumSize; // the smallest client the window allows (WM_NORMAL_HINTS), or none
    };
    ClientWindow clientWindow(unsigned long window) const;

    // What a user does to a window through the window manager, or another
    // program through the X server: ask the window manager for states of
    // _NET_WM_STATE ("_NET_WM_STATE_FULLSCREEN", ...) on or off; ask for a
    // client size; drop or bring back the decorations (_MOTIF_WM_HINTS).
    void requestStates(unsigned long window, bool on, const QList<QByteArray> &states) const;
    void requestSize(unsigned long window, QSize size) const;
    void setDecorated(unsigned long window, bool decorated) const;
    // The states the window manager put on the window (_NET_WM_STATE).
    QList<QByteArray> states(unsigned long window) const;
    // A click of the left button at a point of the window's client area, made
    // through the X server's test extension as a user's mouse makes it.
    bool click(unsigned long window, QPoint at) const;

private:
    QProcess m_process;
    QString m_display;
    QString m_failure;
};

} // namespace testsupport
