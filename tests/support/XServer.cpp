#include "XServer.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <vector>

namespace testsupport {

namespace {
// The 32-bit values of a window's property of a type, when it holds exactly count of them.
std::vector<long> propertyValues(Display *display, Window window, const char *name, Atom type,
                                 unsigned long count) {
    const Atom property = XInternAtom(display, name, False);
    Atom typeFound = None;
    int format = 0;
    unsigned long found = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, property, 0, long(count), False, type, &typeFound,
                           &format, &found, &after, &data) == Success &&
        data && found == count && format == 32) {
        const long *v = reinterpret_cast<long *>(data);
        values.assign(v, v + count);
    }
    if (data)
        XFree(data);
    return values;
}

// The process id a window's owner put on it (_NET_WM_PID), or 0.
long windowPid(Display *display, Window window) {
    const std::vector<long> pid = propertyValues(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    return pid.empty() ? 0 : pid[0];
}

// The four numbers of _NET_FRAME_EXTENTS (left, right, top, bottom), or none.
QMargins frameExtents(Display *display, Window window) {
    const std::vector<long> v =
        propertyValues(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    return v.empty() ? QMargins() : QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// The first shown window of the process at or below window, or 0.
Window findShown(Display *display, Window window, qint64 pid) {
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        found = windowPid(display, children[i]) == pid ? children[i]
                                                        : findShown(display, children[i], pid);
    }
    if (children)
        XFree(children);
    return found;
}

bool takesDeleteMessage(Display *display, Window window, Atom deleteWindow) {
    Atom *protocols = nullptr;
    int count = 0;
    bool takes = false;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            takes = takes || protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return takes;
}

// A window that went away while it was looked at is no fault of the test:
// Xlib's own handler would end the test program.
int ignoreError(Display *, XErrorEvent *) { return 0; }

Display *openDisplay(const QString &name) {
    XSetErrorHandler(ignoreError);
    return XOpenDisplay(name.toLocal8Bit().constData());
}
} // namespace

XServer::~XServer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool XServer::installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

bool XServer::start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_failure = QStringLiteral("Xvfb is not installed (./dev installs it)");
        return false;
    }
    // -displayfd 1: the server takes a free display number and writes it to its output.
    m_process.start(program,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1024x768x24")});
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains('\n') && clock.elapsed() < 20000 &&
           m_process.state() != QProcess::NotRunning)
        if (m_process.waitForReadyRead(500))
            output += m_process.readAllStandardOutput();
    bool ok = false;
    const int number = output.trimmed().toInt(&ok);
    if (!ok) {
        m_failure = QStringLiteral("Xvfb did not start: ") +
                    QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

int XServer::clickCloseBoxes(qint64 pid) const {
    Display *display = XOpenDisplay(m_display.toLocal8Bit().constData());
    if (!display)
        return 0;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    int sent = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable || windowPid(display, children[i]) != pid ||
                !takesDeleteMessage(display, children[i], deleteWindow))
                continue;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            ++sent;
        }
        if (children)
            XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

unsigned long XServer::shownWindow(qint64 pid) const {
    Display *display = openDisplay(m_display);
    if (!display)
        return 0;
    const Window found = findShown(display, DefaultRootWindow(display), pid);
    XCloseDisplay(display);
    return found;
}

XServer::ClientWindow XServer::clientWindow(unsigned long window) const {
    ClientWindow w{false, {}, false, {}};
    Display *display = openDisplay(m_display);
    if (!display)
        return w;
    XWindowAttributes attributes;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XGetWindowAttributes(display, window, &attributes) &&
        XQueryTree(display, window, &root, &parent, &children, &count)) {
        w.shown = attributes.map_state == IsViewable;
        w.size = QSize(attributes.width, attributes.height);
        w.framed = parent != root;
        w.frame = frameExtents(display, window);
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return w;
}

namespace {
// Whether a window manager announces itself on the display's root window.
bool managed(const QString &displayName) {
    Display *display = XOpenDisplay(displayName.toLocal8Bit().constData());
    if (!display)
        return false;
    const bool found = !propertyValues(display, DefaultRootWindow(display),
                                       "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1)
                            .empty();
    XCloseDisplay(display);
    return found;
}

QString openboxProgram() { return QStandardPaths::findExecutable(QStringLiteral("openbox")); }
} // namespace

bool WindowManager::installed() { return !openboxProgram().isEmpty(); }

bool WindowManager::start(const XServer &x) {
    if (!installed()) {
        m_failure = QStringLiteral("openbox is not installed (./dev installs it)");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), x.display());
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(openboxProgram(), {QStringLiteral("--sm-disable")});
    QElapsedTimer clock;
    clock.start();
    while (m_process.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        if (managed(x.display()))
            return true;
        QThread::msleep(10);
    }
    m_failure = QStringLiteral("openbox did not take over the display");
    stop();
    return false;
}

void WindowManager::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace testsupport
