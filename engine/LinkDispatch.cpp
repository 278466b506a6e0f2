// The link to the recorder: made, checked and closed once per run, and the
// recorder operations that the statements call, dispatched by the link state
// (0 demonstration, 1 USB, 2 FTP).
#include "engine/EventHandler.h"
#include "engine/InstallerUtil.h"
#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "ftplink/TToppyFTP.h"
#include "ftplink/TWinInetFTPClient.h"
#include "platform/core/Waits.h"
#include "usblink/SearchRecords.h"
#include "usblink/TopfieldReceiver.h"
#include "usblink/tfdllex.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>

namespace {
constexpr int kDemonstration = 0;
constexpr int kUsb = 1;
constexpr int kFtp = 2;

// The busy cursor for as long as a blocking log-on runs, also when it throws.
struct BusyCursor {
    explicit BusyCursor(QWidget *w) : widget(w) { widget->setCursor(Qt::WaitCursor); }
    ~BusyCursor() { widget->unsetCursor(); }
    QWidget *widget;
};
} // namespace

bool TMainForm::CreateLink()
{
    EngineState &s = m_state;
    if (s.CommsMode == kUsb) {
        try {
            s.EventHandler = new TEventHandler(*this);
            tfdllex::SetLibraryFolder(s.AppDir);
            s.Receiver = new TTopfieldReceiver(qApp);
            TEventHandler *h = s.EventHandler;
            s.Receiver->OnBeforeNotifyDevice = [h](QObject *o) { h->BeforeNotifyDevice(o); };
            s.Receiver->OnTryNotifyDevice = [h](QObject *o) { h->TryNotifyDevice(o); };
            s.Receiver->OnAfterNotifyDevice = [h](QObject *o) { h->AfterNotifyDevice(o); };
            s.Receiver->OnAfterCopyFile = [h](QObject *o) { h->AfterCopyFile(o); };
            s.Receiver->OnCopyFileFailed = [h](QObject *o) { h->CopyFileFailed(o); };
        } catch (const std::exception &) {
            delete s.Receiver;
            delete s.EventHandler;
            s.Receiver = nullptr;
            s.EventHandler = nullptr;
            return false;
        }
        return true;
    }
    if (s.CommsMode == kFtp)
        s.FtpLink = new TToppyFTP(s.FtpClient);
    return true;
}

QString TMainForm::ftpServerText() const
{
    if (ServerIDSeln->itemIndex() != 0)
        return ServerName->text();
    QStringList parts;
    for (const QLineEdit *field : {IPA1, IPA2, IPA3, IPA4})
        parts << StripLeadingZeros(field->text());
    return parts.join(QLatin1Char('.'));
}

bool TMainForm::OpenLink()
{
    EngineState &s = m_state;
    if (s.CommsMode == kUsb) {
        s.Receiver->StartNotifyDevice(); // its start-up faults reach the error report
        return true;
    }
    if (s.CommsMode != kFtp)
        return true;
    const QString server = ftpServerText();
    // The log-on line never holds the password.
    AddLog(QStringLiteral("Trying to open FTP connection to server: \"") + server +
           QStringLiteral("\", User: \"") + UserName->text() + QStringLiteral("\", and port ") +
           port->text());
    BusyCursor busy(this);
    ShowProgressMessage(QStringLiteral("Trying to open connection to ftp server"), 0.01);
    ShowHelp(QStringLiteral("Attempts will continue for 15-20 seconds if necessary"));
    const qint32 portNumber = StrToInt(TrimControl(port->text()));
    return s.FtpLink->OpenComms(server, UserName->text(), Password->text(), portNumber);
}

bool TMainForm::CheckCommunication()
{
    EngineState &s = m_state;
    if (s.CommsMode == kUsb) {
        if (!s.Receiver->FDLLLoaded) {
            ShowProgressMessage(QStringLiteral("Cannot find TFDLL.DLL."), 5);
            return false;
        }
        ShowProgressMessage(QStringLiteral("Found TFDLL.DLL."), s.MsgTime);
        ShowProgressMessage(QStringLiteral("Checking communication with the Toppy"), s.MsgTime);
        OpenLink();
        if (!RemoteDirExists(QStringLiteral("\\ProgramFiles"))) {
            // From here on an arrival resumes the run, also during the messages below.
            s.AwaitingDevice = true;
            ShowProgressMessage(QStringLiteral("Unable to find Toppy - check Toppy is on, USB cable "
                                               "connected, and ZEPHRAN has been closed"),
                                -1);
            ShowHelp(QStringLiteral("If you correct the problem installation will proceed"));
            return false;
        }
        ShowProgressMessage(QStringLiteral("Communicating with Toppy OK"), s.MsgTime);
        PlayEventSound(1);
        return true;
    }
    if (s.CommsMode == kFtp) {
        ShowProgressMessage(QStringLiteral("Checking communication with the Toppy"), s.MsgTime);
        if (!OpenLink()) {
            ShowProgressMessage(
                QStringLiteral("Unable to log onto server - check your firewall is allowing access by "
                               "Installer, your server is on, and that you entered correct settings, "
                               "then close Installer and try again"),
                5);
            return false;
        }
        ShowProgressMessage(QStringLiteral("Successfully logged onto server"), s.MsgTime);
        PlayEventSound(0);
        if (!RemoteDirExists(QStringLiteral("#:\\ProgramFiles"))) {
            ShowProgressMessage(QStringLiteral("Unable to connect to Toppy - please check FTP settings "
                                               "and that Toppy is switched On"),
                                5);
            return false;
        }
        ShowProgressMessage(QStringLiteral("Communicating with Toppy OK"), 1);
        PlayEventSound(1);
        return true;
    }
    ShowProgressMessage(QStringLiteral("Communicating with Toppy OK"), s.MsgTime);
    return true;
}

bool TMainForm::CloseLink()
{
    EngineState &s = m_state;
    if (s.EventHandler && s.EventHandler->handling()) {
        s.EventHandler->closeWhenIdle(s.Receiver); // closed from inside a receiver event
        s.Receiver = nullptr;
        s.EventHandler = nullptr;
    }
    const bool closed = s.CommsMode != kFtp || !s.FtpLink || s.FtpLink->CloseComms();
    freeLinkObjects();
    return closed;
}

void TMainForm::freeLinkObjects()
{
    EngineState &s = m_state;
    delete s.Receiver; // ends device detection and its polling
    delete s.EventHandler;
    delete s.FtpLink; // the FTP client it uses stays the window's
    s.Receiver = nullptr;
    s.EventHandler = nullptr;
    s.FtpLink = nullptr;
}

namespace {
// One recorder operation, by the link state: the USB receiver's or the FTP
// link's; demonstration (and a link that was not made) answers False.
bool onRecorder(const EngineState &s, const QString &path,
                bool (TTopfieldReceiver::*usb)(const QString &), bool (TToppyFTP::*ftp)(const QString &))
{
    if (s.CommsMode == kUsb && s.Receiver)
        return (s.Receiver->*usb)(path);
    if (s.CommsMode == kFtp && s.FtpLink)
        return (s.FtpLink->*ftp)(path);
    return false;
}
} // namespace

bool TMainForm::RemoteDirExists(const QString &path)
{
    QString folder = path;
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return onRecorder(m_state, folder, &TTopfieldReceiver::DirectoryExists, &TToppyFTP::DirectoryExists);
}

bool TMainForm::RemoteFileExists(const QString &path)
{
    return onRecorder(m_state, path, &TTopfieldReceiver::FileExists, &TToppyFTP::FileExists);
}

bool TMainForm::RemoteDeleteFile(const QString &path)
{
    return onRecorder(m_state, path, &TTopfieldReceiver::DeleteFile, &TToppyFTP::DeleteFile);
}

bool TMainForm::RemoteMkDir(const QString &path)
{
    return onRecorder(m_state, path, &TTopfieldReceiver::MkDir, &TToppyFTP::MkDir);
}

bool TMainForm::RemoteRmDir(const QString &path)
{
    return onRecorder(m_state, path, &TTopfieldReceiver::RmDir, &TToppyFTP::RmDir);
}

bool TMainForm::RemoteCopyFile(const QString &source, const QString &destination)
{
    EngineState &s = m_state;
    if (s.CommsMode == kDemonstration) {
        s.DemoCopyPercent = 0;
        return true;
    }
    // The PC side of a copy as the file system knows it.
    const auto pcForm = [this](const QString &path) {
        return path.startsWith(QLatin1Char('#')) ? path : pcPath(path);
    };
    if (s.CommsMode == kUsb && s.Receiver &&
        s.Receiver->CopyFile(pcForm(source), pcForm(destination)))
        return true; // its end comes as a receiver event
    if (s.CommsMode == kFtp && s.FtpLink) {
        // The upload blocks: it is over when it returns, and also when it raises.
        const auto uploadOver = qScopeGuard([&s] { s.CopyFinished = true; });
        return s.FtpLink->CopyFile(pcForm(source), pcForm(destination));
    }
    s.CopyFinished = true; // refused: no copy runs
    return false;
}

int TMainForm::RemoteCopyProgress()
{
    EngineState &s = m_state;
    if (s.CommsMode == kDemonstration) {
        s.DemoCopyPercent += 10;
        Pause(0.2, true);
        if (s.DemoCopyPercent >= 100)
            s.CopyFinished = true;
        return s.DemoCopyPercent;
    }
    if (s.CommsMode == kUsb && s.Receiver)
        return s.Receiver->GetCopyPercent();
    return 100;
}

void TMainForm::waitForCopyProgress()
{
    // A USB transfer runs in the library: wait for its end event, polling the
    // percentage a few times a second instead of spinning.
    if (m_state.CommsMode == kUsb)
        platform::waitUntilOrTimeout([this] { return m_state.CopyFinished; }, 0.1);
}

QStringList TMainForm::RemoteFindFiles(const QString &folderAndMask, int max)
{
    // Only the USB link can search the recorder.
    QStringList names;
    if (m_state.CommsMode != kUsb || !m_state.Receiver)
        return names;
    TTopfieldSearchRec found;
    int result = m_state.Receiver->FindFirst(folderAndMask, 0, found);
    while (result == 0 && names.size() < max) {
        names << found.Name;
        result = m_state.Receiver->FindNext(found);
    }
    m_state.Receiver->FindClose(found);
    return names;
}

bool TMainForm::FileExistsAnywhere(const QString &path)
{
    if (path.startsWith(QLatin1Char('#')))
        return RemoteFileExists(path);
    return !path.isEmpty() && QFileInfo(pcPath(path)).isFile();
}
