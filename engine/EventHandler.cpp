#include "engine/EventHandler.h"

#include "engine/MainForm.h"

#include <QFrame>
#include <QPushButton>

namespace {
struct Depth {
    explicit Depth(int &d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
    int &depth;
};
} // namespace

void TEventHandler::BeforeNotifyDevice(QObject *)
{
    Depth d(m_depth);
    m_form.ShowProgressMessage(QStringLiteral("Trying to detect Topfield device..."),
                               m_form.state().MsgTime);
}

void TEventHandler::TryNotifyDevice(QObject *)
{
    Depth d(m_depth);
    m_form.ShowProgressMessage(QStringLiteral("Waiting for Topfield device..."), m_form.state().MsgTime);
}

void TEventHandler::AfterNotifyDevice(QObject *)
{
    Depth d(m_depth);
    EngineState &s = m_form.state();
    m_form.ShowProgressMessage(QStringLiteral("Topfield device found. Ready to copy file."), s.MsgTime);
    if (m_form.CloseButton->isHidden() || !s.AwaitingDevice)
        return;
    // The run ended at a failed communication check and waits for the recorder.
    if (s.MsgTime > 0)
        m_form.HelpPanel->hide();
    m_form.CloseButton->hide();
    s.AwaitingDevice = false;
    s.InstallFailed = false;
    m_form.DoActions();
    m_form.WrapUp();
}

void TEventHandler::AfterCopyFile(QObject *) { m_form.state().CopyFinished = true; }

void TEventHandler::CopyFileFailed(QObject *)
{
    m_form.state().CopyFinished = true;
    m_form.state().CopyFailed = true;
}
