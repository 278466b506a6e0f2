#include "engine/EventHandler.h"

#include "engine/MainForm.h"
#include "usblink/TopfieldReceiver.h"

#include <QFrame>
#include <QPushButton>

// Counts the handlers on the stack; the last one out finishes a pending close.
struct HandlerScope {
    explicit HandlerScope(TEventHandler &h) : handler(h) { ++handler.m_depth; }
    ~HandlerScope()
    {
        if (--handler.m_depth > 0 || !handler.m_closePending)
            return;
        // Posted now, after every nested event loop of the handler has ended,
        // so they are deleted only once the receiver's event has returned.
        if (handler.m_closing)
            handler.m_closing->deleteLater();
        handler.deleteLater();
    }
    TEventHandler &handler;
};

void TEventHandler::closeWhenIdle(TTopfieldReceiver *receiver)
{
    m_closing = receiver;
    m_closePending = true;
}

void TEventHandler::BeforeNotifyDevice(QObject *)
{
    HandlerScope scope(*this);
    m_form.ShowProgressMessage(QStringLiteral("Trying to detect Topfield device..."),
                               m_form.state().MsgTime);
}

void TEventHandler::TryNotifyDevice(QObject *)
{
    HandlerScope scope(*this);
    m_form.ShowProgressMessage(QStringLiteral("Waiting for Topfield device..."), m_form.state().MsgTime);
}

void TEventHandler::AfterNotifyDevice(QObject *)
{
    HandlerScope scope(*this);
    EngineState &s = m_form.state();
    m_form.ShowProgressMessage(QStringLiteral("Topfield device found. Ready to copy file."), s.MsgTime);
    if (!s.AwaitingDevice)
        return;
    // The communication check has failed and the run waits for the recorder.
    m_arrivalPending = true;
    if (m_form.CloseButton->isHidden())
        return; // the failed check is still ending: its WrapUp resumes the run
    resumeRun();
}

void TEventHandler::ResumeIfArrived()
{
    HandlerScope scope(*this);
    if (m_arrivalPending && m_form.state().AwaitingDevice)
        resumeRun();
}

void TEventHandler::resumeRun()
{
    EngineState &s = m_form.state();
    m_arrivalPending = false;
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
