// The window's outer size: its client area plus a fixed design frame, as a
// Windows program's window is mapped onto X11. Whatever frame a window
// manager draws, or none, comes on top of the client and is never read for
// sizes, so the layout is the same under every window manager.
#include "engine/MainForm.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

int TMainForm::OuterWidth() const { return width() + DesignFrame.width(); }
int TMainForm::OuterHeight() const { return height() + DesignFrame.height(); }

void TMainForm::SetOuterWidth(int width)
{
    setClientSize({width - DesignFrame.width(), m_sizeAsked.value_or(size()).height()});
}

void TMainForm::SetOuterHeight(int height)
{
    setClientSize({m_sizeAsked.value_or(size()).width(), height - DesignFrame.height()});
}

void TMainForm::setClientSize(QSize client)
{
    client = client.expandedTo({0, 0});
    if (client == size())
        return;
    m_sizeAsked = client;
    resize(client);
    if (m_sizeAsked)
        m_sizeAsked = size(); // as far as the window's smallest and largest allow
}

void TMainForm::centreOnScreen()
{
    if (m_centringDeferred) {
        if (!m_centringQueued) {
            m_centringQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_centringQueued = false;
                    centreOnScreen();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // A move asks for the window's present size again: not while that is an
    // older one that the window system reports after the size last asked for.
    if (m_sizeAsked && size() != *m_sizeAsked)
        return;
    // A window system that gave a lower size than the smallest (another
    // program's request) gets the smallest asked back, as a move would ask
    // it, also when Qt missed the end of a maximised or full-screen state.
    if (height() < minimumHeight())
        resize(width(), minimumHeight());
    // A maximised or full-screen window stays where its window manager put it.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (const QScreen *s = screen()) {
        const QSize screenSize = s->size();
        // Halving that truncates toward zero, also for negative values.
        move(std::max(0, (screenSize.width() - OuterWidth()) / 2),
             std::max(0, (screenSize.height() - OuterHeight()) / 2));
    }
}

void TMainForm::keepRoomForScreens()
{
    // Qt makes the window higher at once when it is lower than this.
    setMinimumHeight(smallestRunHeight());
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The window system reports the size last asked for: nothing older is on its way.
    if (watched == windowHandle() && event->type() == QEvent::Resize && event->spontaneous() &&
        m_sizeAsked && static_cast<const QResizeEvent *>(event)->size() == *m_sizeAsked)
        m_sizeAsked.reset();
    return QWidget::eventFilter(watched, event);
}

void TMainForm::watchNativeWindow(const QEvent *event)
{
    // A new native window: its own events are watched too (a second install
    // of the filter only moves it).
    if (event->type() == QEvent::WinIdChange && windowHandle())
        windowHandle()->installEventFilter(this);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A size the window system gives (a drag on the frame, a maximise) may
    // come before the window state that goes with it: the centring move waits
    // until the events already there are handled, so that it never moves a
    // window that its window manager has just maximised (which would restore it).
    m_centringDeferred = event->spontaneous();
    DoResize();
    m_centringDeferred = false;
}
