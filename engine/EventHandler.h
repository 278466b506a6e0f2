#pragma once

#include <QObject>

class TMainForm;
class TTopfieldReceiver;

// The handlers of the USB receiver's events: detection becomes progress
// messages, the end of a transfer becomes the copy flags, and the recorder's
// arrival resumes a run that waits for it.
class TEventHandler : public QObject {
public:
    explicit TEventHandler(TMainForm &form) : m_form(form) {}

    void BeforeNotifyDevice(QObject *sender);
    void TryNotifyDevice(QObject *sender);
    void AfterNotifyDevice(QObject *sender);
    void AfterCopyFile(QObject *sender);
    void CopyFileFailed(QObject *sender);

    // Called by the end of a run that waits for the recorder: resumes it when
    // the recorder arrived while the failed communication check was ending.
    void ResumeIfArrived();

    // Whether one of the handlers is running (the receiver is then on the stack).
    bool handling() const { return m_depth > 0; }
    // The link closed while a handler runs (a resumed run pumps events): the
    // receiver and this holder go once the outermost handler has returned and
    // the receiver's own event is over.
    void closeWhenIdle(TTopfieldReceiver *receiver);

private:
    friend struct HandlerScope;
    void resumeRun();
    TMainForm &m_form;
    int m_depth = 0;
    TTopfieldReceiver *m_closing = nullptr;
    bool m_closePending = false;
    bool m_arrivalPending = false; // arrived after the check failed, before its end
};
