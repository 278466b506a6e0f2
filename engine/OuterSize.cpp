// The window's outer size: its client area and the frame a window manager puts
// around it. The frame may become known, or change, after the program set an
// outer size; the window then takes that outer size again.
#include "engine/MainForm.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWindow>
#include <algorithm>

QSize TMainForm::frameExtra() const
{
    // Asked of the window each time: the widget's own copy of the frame is
    // renewed only when the window moves or resizes.
    const QWindow *window = windowHandle();
    if (!window)
        return {0, 0};
    // A window manager still framing the window may report a frame window of
    // 1 x 1, smaller than the client: a side counts as none until it is known.
    const QMargins m = window->frameMargins();
    return {std::max(0, m.left()) + std::max(0, m.right()),
            std::max(0, m.top()) + std::max(0, m.bottom())};
}

int TMainForm::OuterWidth() const { return width() + frameExtra().width(); }
int TMainForm::OuterHeight() const { return height() + frameExtra().height(); }

void TMainForm::SetOuterWidth(int width)
{
    followFrame();
    setOuterSize({width, m_outerSize.value_or(size() + m_frame).height()});
}

void TMainForm::SetOuterHeight(int height)
{
    followFrame();
    setOuterSize({m_outerSize.value_or(size() + m_frame).width(), height});
}

void TMainForm::setOuterSize(QSize outer)
{
    m_outerSize = outer;
    const QSize client(std::max(0, outer.width() - m_frame.width()),
                       std::max(0, outer.height() - m_frame.height()));
    if (client == size())
        return;
    m_sizeAsked = client;
    resize(client);
    if (m_sizeAsked)
        m_sizeAsked = size(); // as far as the window's smallest and largest allow
}

void TMainForm::followFrame()
{
    m_frameCheckQueued = false;
    const QSize frame = frameExtra();
    if (frame == m_frame)
        return;
    m_frame = frame;
    // Before the program set an outer size the client keeps its design size.
    if (m_outerSize)
        setOuterSize(*m_outerSize);
    ArrangeControls(); // the places follow the outer size, also when the client's stays
}

void TMainForm::keepRoomForScreens()
{
    if (!m_keepsRunHeight)
        return;
    const int smallest = smallestRunHeight();
    if (minimumHeight() == smallest)
        return;
    // Only while the window is that high, also in the size the window system
    // gave last: Qt makes a window lower than its smallest higher at once,
    // from that older size, after the size the program asked for.
    const QWindow *window = windowHandle();
    if (height() >= smallest && (!window || window->height() >= smallest))
        setMinimumHeight(smallest);
}

void TMainForm::followWindowEvent(const QEvent *event)
{
    // A new native window: its own events are watched too (a second install
    // of the filter only moves it).
    if (event->type() == QEvent::WinIdChange && windowHandle())
        windowHandle()->installEventFilter(this);
    // No event says that the frame changed: any one may be the first after it.
    // The new size is set later, not inside the event that showed it.
    if (!m_frameCheckQueued && frameExtra() != m_frame) {
        m_frameCheckQueued = true;
        QMetaObject::invokeMethod(this, [this] { followFrame(); }, Qt::QueuedConnection);
    }
    keepRoomForScreens();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own events: an expose after a window manager framed the
    // window reaches it even when no control needs a new paint.
    if (watched == windowHandle()) {
        // The window system reports the size last asked for: nothing older is on its way.
        if (event->type() == QEvent::Resize && event->spontaneous() && m_sizeAsked &&
            static_cast<const QResizeEvent *>(event)->size() == *m_sizeAsked)
            m_sizeAsked.reset();
        followWindowEvent(event);
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    DoResize();
}
