/*
 * Runs a private Xvfb and looks at, or acts on, the windows that other processes show on it.
 * start() must succeed first, because it fills m_display, the name under which the other methods
 * connect. Each of those opens its own short connection, does one job and closes it, so no Xlib
 * state lives between calls. Window ids belong to the server, so an id from shownWindow() can be
 * handed to later calls on new connections. A window may vanish at any moment, hence X errors are
 * ignored and results are checked instead.
 */
#include "XServer.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <vector>

namespace testsupport {

namespace {
// The 32-bit values of a window's property of a type, at most max of them.
std::vector<long> propertyValuesUpTo(Display *display, Window window, const char *name, Atom type,
                                     unsigned long max) {
    const Atom property = XInternAtom(display, name, False);
    Atom typeFound = None;
    int format = 0;
    unsigned long found = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<long> values;
    // The length is counted in 32-bit units, so max is the number of values. A property that is
    // absent leaves data null, and one of another type yields no items; both end as an empty
    // vector.
    if (XGetWindowProperty(display, window, property, 0, long(max), False, type, &typeFound,
                           &format, &found, &after, &data) == Success &&
        data && format == 32) {
        // For format 32 Xlib hands the items over as C longs, even where a long has 64 bits.
        // Reading them as a 32-bit type would mix up the values there.
        const long *v = reinterpret_cast<long *>(data);
        values.assign(v, v + found);
    }
    if (data)
        XFree(data);
    return values;
}

// The same, when the property holds exactly count of them; else none.
std::vector<long> propertyValues(Display *display, Window window, const char *name, Atom type,
                                 unsigned long count) {
    std::vector<long> values = propertyValuesUpTo(display, window, name, type, count);
    // Fewer values than asked for become none at all, so after an empty() check callers may index
    // up to count - 1.
    if (values.size() != count)
        values.clear();
    return values;
}

// The process id a window's owner put on it (_NET_WM_PID), or 0.
long windowPid(Display *display, Window window) {
    const std::vector<long> pid = propertyValues(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    // Since 0 stands for a window without the property, callers must search for a real process id;
    // 0 would match such windows.
    return pid.empty() ? 0 : pid[0];
}

// The four numbers of _NET_FRAME_EXTENTS (left, right, top, bottom), or none.
QMargins frameExtents(Display *display, Window window) {
    const std::vector<long> v =
        propertyValues(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    // The property's order differs from that of QMargins, which takes left, top, right, bottom:
    // the values 1, 2, 20, 3 become QMargins(1, 20, 2, 3).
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
    // Depth first: a child is tested itself before its own children are searched, and the loop
    // ends at the first hit. A child that is not viewable is skipped with all below it, since
    // nothing under it can be on the screen.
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
    // A window without WM_PROTOCOLS gives 0 here and counts as not taking the message.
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
    // The handler holds for the whole process and is set before connecting, so it covers every
    // request made through a Connection. Failed requests then show only in their return values.
    XSetErrorHandler(ignoreError);
    return XOpenDisplay(name.toLocal8Bit().constData());
}

// A connection of its own for one look or one request, closed (and so
// flushed) when it ends.
struct Connection {
    explicit Connection(const QString &name) : display(openDisplay(name)) {}
    ~Connection() {
        if (display)
            XCloseDisplay(display);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    // Creates the atom if the server lacks it. Needs an open display, so callers test display for
    // null first.
    Atom atom(const char *name) const { return XInternAtom(display, name, False); }
    Display *display;
};

// A client message of a type about a window, sent to a destination with an event mask.
void sendClientMessage(const Connection &c, Window destination, long mask, Window about,
                       const char *type, const std::vector<long> &data) {
    // Zeroed at the start, so data slots the caller leaves out go out as 0. A message of format 32
    // has five slots; further values are dropped.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = c.atom(type);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(c.display, destination, False, mask, &event);
}

// What a pager or a user's window-menu sends: a request to the window
// manager about a client window, through the root window.
void sendToWindowManager(const Connection &c, Window window, const char *type,
                         const std::vector<long> &data) {
    sendClientMessage(c, DefaultRootWindow(c.display), SubstructureRedirectMask | SubstructureNotifyMask,
                      window, type, data);
}

} // namespace

XServer::~XServer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        // Waits again after kill(), so that the child is gone before QProcess is destroyed. Ending
        // the server takes about 10 s at worst.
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
    // -noreset: the tests' short connections come and go, and a server that
    // resets each time its last client leaves refuses a client arriving then.
    m_process.start(program,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24")});
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // The number may arrive in pieces, so reading goes on until its line end. Waiting in steps of
    // 500 ms lets the loop notice a server that ended early or the 20 s limit.
    while (!output.contains('\n') && clock.elapsed() < 20000 &&
           m_process.state() != QProcess::NotRunning)
        if (m_process.waitForReadyRead(500))
            output += m_process.readAllStandardOutput();
    bool ok = false;
    // Output "7\n" gives 7 and the display ":7". Empty or other text leaves ok false and is
    // reported with the server's error output.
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
    const Connection c(m_display);
    if (!c.display)
        return 0;
    const Atom deleteWindow = c.atom("WM_DELETE_WINDOW");
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    int sent = 0;
    // Covers the root's direct children; unlike findShown(), it does not descend into frames.
    if (XQueryTree(c.display, DefaultRootWindow(c.display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(c.display, children[i], &attributes) ||
                attributes.map_state != IsViewable || windowPid(c.display, children[i]) != pid ||
                !takesDeleteMessage(c.display, children[i], deleteWindow))
                continue;
            // With an empty event mask the X server delivers the message to the client that
            // created the window. The data are the protocol's atom and a time stamp.
            sendClientMessage(c, children[i], NoEventMask, children[i], "WM_PROTOCOLS",
                              {long(deleteWindow), CurrentTime});
            ++sent;
        }
        if (children)
            XFree(children);
    }
    return sent;
}

unsigned long XServer::shownWindow(qint64 pid) const {
    const Connection c(m_display);
    return c.display ? findShown(c.display, DefaultRootWindow(c.display), pid) : 0;
}

XServer::ClientWindow XServer::clientWindow(unsigned long window) const {
    // These defaults, not shown and without sizes, are also the answer when the display cannot be
    // opened or the window is gone.
    ClientWindow w{false, {}, false, {}, {}};
    const Connection c(m_display);
    if (!c.display)
        return w;
    XWindowAttributes attributes;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XGetWindowAttributes(c.display, window, &attributes) &&
        XQueryTree(c.display, window, &root, &parent, &children, &count)) {
        w.shown = attributes.map_state == IsViewable;
        w.size = QSize(attributes.width, attributes.height);
        // A managed window is usually reparented into a frame, so its parent is then no longer the
        // root. Without a window manager it stays a direct child.
        w.framed = parent != root;
        w.frame = frameExtents(c.display, window);
        XSizeHints hints{};
        long supplied = 0;
        // The minimum counts only when the PMinSize flag is set; otherwise minimumSize keeps its
        // invalid default.
        if (XGetWMNormalHints(c.display, window, &hints, &supplied) && (hints.flags & PMinSize))
            w.minimumSize = QSize(hints.min_width, hints.min_height);
    }
    if (children)
        XFree(children);
    return w;
}

bool XServer::managed() const {
    const Connection c(m_display);
    // Window managers following EWMH set this property on the root window, so its presence is the
    // sign that one has taken over.
    return c.display && !propertyValues(c.display, DefaultRootWindow(c.display),
                                        "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1)
                             .empty();
}

void XServer::requestStates(unsigned long window, bool on, const QList<QByteArray> &states) const {
    const Connection c(m_display);
    if (!c.display)
        return;
    constexpr long kRemove = 0, kAdd = 1, kFromAPager = 2;
    // Layout of the message: action, first state, second state, source. Switching one state on
    // sends 1, its atom, 0, 2.
    std::vector<long> data{on ? kAdd : kRemove, 0, 0, kFromAPager};
    // One message has room for two states, so entries after the second are not sent.
    for (int i = 0; i < states.size() && i < 2; ++i)
        data[std::size_t(1 + i)] = long(c.atom(states.at(i).constData()));
    sendToWindowManager(c, window, "_NET_WM_STATE", data);
}

void XServer::requestSize(unsigned long window, QSize size) const {
    const Connection c(m_display);
    // Under a window manager this reaches the manager as a request, which it may change or refuse,
    // so the resulting size has to be read back with clientWindow().
    if (c.display)
        XResizeWindow(c.display, window, unsigned(size.width()), unsigned(size.height()));
}

void XServer::setDecorated(unsigned long window, bool decorated) const {
    const Connection c(m_display);
    if (!c.display)
        return;
    // Flags (decorations given), functions, decorations, input mode, status.
    const long hints[5] = {2, 0, decorated ? 1 : 0, 0, 0};
    // The same atom serves as the property's name and its type. The five values are longs because
    // Xlib expects that for format 32.
    const Atom property = c.atom("_MOTIF_WM_HINTS");
    XChangeProperty(c.display, window, property, property, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(hints), 5);
}

QList<QByteArray> XServer::states(unsigned long window) const {
    QList<QByteArray> names;
    const Connection c(m_display);
    if (!c.display)
        return names;
    // Reads up to 64 states; an atom whose name cannot be fetched is left out.
    for (const long atom : propertyValuesUpTo(c.display, window, "_NET_WM_STATE", XA_ATOM, 64))
        if (char *name = XGetAtomName(c.display, Atom(atom))) {
            names << QByteArray(name);
            XFree(name);
        }
    return names;
}

bool XServer::click(unsigned long window, QPoint at) const {
    const Connection c(m_display);
    // The pointer is moved in root coordinates, so the point is translated first: (10, 5) in a
    // window whose client area starts at (100, 50) becomes (110, 55).
    int x = 0, y = 0;
    Window child = 0;
    if (!c.display || !XTranslateCoordinates(c.display, window, DefaultRootWindow(c.display),
                                             at.x(), at.y(), &x, &y, &child))
        return false;
    // Motion comes first because the button events carry no position and act where the pointer is.
    // CurrentTime is 0, here meaning no delay. True means the events were queued, not that the
    // program has handled them.
    XTestFakeMotionEvent(c.display, DefaultScreen(c.display), x, y, CurrentTime);
    XTestFakeButtonEvent(c.display, 1, True, CurrentTime);
    XTestFakeButtonEvent(c.display, 1, False, CurrentTime);
    return true;
}

} // namespace testsupport
