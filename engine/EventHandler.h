#pragma once

class QObject;
class TMainForm;

// The handlers of the USB receiver's events: detection becomes progress
// messages, the end of a transfer becomes the copy flags, and the recorder's
// arrival resumes a run that waits for it.
class TEventHandler {
public:
    explicit TEventHandler(TMainForm &form) : m_form(form) {}

    void BeforeNotifyDevice(QObject *sender);
    void TryNotifyDevice(QObject *sender);
    void AfterNotifyDevice(QObject *sender);
    void AfterCopyFile(QObject *sender);
    void CopyFileFailed(QObject *sender);

    // Whether one of the handlers is running (the receiver is then on the stack).
    bool handling() const { return m_depth > 0; }

private:
    TMainForm &m_form;
    int m_depth = 0;
};
