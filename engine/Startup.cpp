// Program start, the installation sequence, its end and the close rules.
#include "engine/ClickableLabel.h"
#include "engine/EventHandler.h"
#include "engine/KeyCodes.h"
#include "engine/MainForm.h"
#include "engine/RadioGroup.h"
#include "engine/RichEditWithLinks.h"
#include "ftplink/TWinInetFTPClient.h"
#include "usblink/tfdllex.h"
#include "platform/core/ErrorReport.h"
#include "platform/core/Errors.h"
#include "platform/core/LinkOpener.h"
#include "platform/core/ProcessEnd.h"
#include "platform/core/ScaledTimer.h"
#include "platform/core/Waits.h"
#include "platform/media/WavePlayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <exception>

TMainForm::TMainForm(const QString &programPath, const QStringList &arguments, QWidget *parent)
    : QWidget(parent), m_programPath(programPath), m_arguments(arguments)
{
    createControls();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // A window destroyed without being closed still frees the link it made.
    freeLinkObjects();
}

void TMainForm::FormCreate()
{
    m_state.FtpClient = new TWinInetFTPClient(this);
    Memo = createPane(QStringLiteral("Memo"), memoPanel, false);
    Memo->OnHyperlinkClicked = [this](QObject *s, int a, int b, const QString &t) {
        Memo1HyperlinkClicked(s, a, b, t);
    };
    ProgressLabel1 = createPane(QStringLiteral("ProgressLabel1"), ProgressPanel, true);
    ProgressLabel1->OnHyperlinkClicked = [this](QObject *s, int a, int b, const QString &t) {
        ProgressLabelHyperlinkClicked(s, a, b, t);
    };
    HelpLabel = createPane(QStringLiteral("HelpLabel"), HelpPanel, true);
    HelpLabel->OnHyperlinkClicked = [this](QObject *s, int a, int b, const QString &t) {
        HelpLabelHyperlinkClicked(s, a, b, t);
    };
}

void TMainForm::InitDefaults()
{
    SetOuterWidth(700);
    SetOuterHeight(480);
    keepRoomForScreens();
    m_state.CommsMode = 1;
    ArrangeControls();
    m_state.SuccessMessage = QStringLiteral("Completed satisfactorily");
    m_state.FailMessage = QStringLiteral("Sorry - not completed satisfactorily");
    m_state.LogDir = QFileInfo(m_programPath).absolutePath() + QLatin1Char('/');
    m_state.SuccessTextFile = QStringLiteral("Install Success.txt");
    m_state.ErrorTextFile = QStringLiteral("Install Error.txt");
    m_state.AllowExtraCfg = false;
    m_state.MsgTime = 2.0;
    m_state.NoConfigScreens = false;
    m_state.MessageDone = true;
    ShowMessageTimer->stop();
    m_state.SavedMsgTime = 2.0;
    m_state.SlowMode = false;
}

bool TMainForm::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    watchNativeWindow(event);
    m_activated = m_activated || event->type() == QEvent::WindowActivate;
    m_painted = m_painted || event->type() == QEvent::Paint;
    // The run starts at the first activation, once the window has been drawn
    // (so it shows before the run's own work); later activations start nothing.
    if (m_activated && m_painted && !m_installStarted) {
        m_installStarted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                try {
                    DoInstall();
                } catch (const std::exception &e) {
                    // The rest of the sequence does not run; only the abort question is left.
                    platform::ErrorReport::report(QString::fromUtf8(e.what()), this);
                }
            },
            Qt::QueuedConnection);
    }
    return handled;
}

void TMainForm::DoInstall()
{
    m_state.CloseRequested = false;
    m_state.CopyFinished = true;
    m_state.ShutdownStarted = false;
    m_state.LogCount = 1;
    m_lastLogEntryUsed = false;
    createScreenControls();
    enterInstallerFolder();
    const QString splash = pcPath(QStringLiteral("Splash.jpg"));
    if (QFileInfo(splash).isFile() && ShowSplash(splash)) {
        StartLabel->show();
        m_state.StartKey = 0;
        platform::waitUntil([this] { return m_state.StartKey != 0; });
        Image1->hide();
        StartLabel->hide();
    }
    InitDefaults();
    readScripts();
    if (!m_state.InstallFailed)
        linkAndRun();
    WrapUp();
    m_installSequenceDone = true;
}

void TMainForm::enterInstallerFolder()
{
    // The installer's folder, with its final separator, is also the current folder.
    QString appDir = QFileInfo(m_programPath).absoluteFilePath();
    while (appDir.size() > 1 && !appDir.endsWith(QLatin1Char('/')) &&
           !appDir.endsWith(QLatin1Char('\\')))
        appDir.chop(1);
    m_state.AppDir = appDir;
    QDir::setCurrent(appDir); // a failure leaves whatever folder is current
}

void TMainForm::readScripts()
{
    QString scriptName = QStringLiteral("Installer.cfg");
    if (!m_arguments.isEmpty() && QFileInfo(pcPath(m_arguments.first())).isFile())
        scriptName = m_arguments.first();
    for (QString &line : m_state.ScriptLines)
        line.clear();
    m_state.LineCount = 0;
    m_state.InstallFailed = !ReadConfigFile(scriptName);
    if (!m_state.InstallFailed && m_state.AllowExtraCfg) {
        SelectConfigFile(scriptName);
        if (!scriptName.isEmpty())
            m_state.InstallFailed = !ReadConfigFile(scriptName);
    }
    if (!CompileStatements())
        m_state.InstallFailed = true;
}

void TMainForm::linkAndRun()
{
    try {
        configureLink();
        if (!CreateLink()) {
            ShowProgressMessage(QStringLiteral("Driver initalisation error."), 5);
            m_state.InstallFailed = true;
            return;
        }
        m_state.AwaitingDevice = false;
        if (!CheckCommunication()) {
            m_state.InstallFailed = true;
            m_state.AwaitingDevice = true; // its message stays on screen
            return;
        }
    } catch (const std::exception &error) {
        // A refused settings write, a link that raises while it is opened or
        // checked: the run ends as failed, with its log, instead of stopping here.
        recordRunError(error);
        ShowProgressMessage(m_state.FailMessage, 5);
        return;
    }
    DoActions(); // ends a run that raises as failed itself
}

void TMainForm::recordRunError(const std::exception &error)
{
    const auto *own = dynamic_cast<const EException *>(&error);
    // A server's reply text ends with its line break; the log keeps one line.
    const QString text = (own ? own->message() : QString::fromUtf8(error.what())).trimmed();
    platform::ErrorReport::report(text, this);
    AddLog(text);
    m_state.InstallFailed = true;
}

void TMainForm::configureLink()
{
    ReadSettings();
    if (!m_state.NoConfigScreens) {
        ShowCommsScreen();
        if (CommsSeln->itemIndex() == 2)
            ShowFtpScreen();
        WriteSettings(); // a refused write ends the sequence with the error report
    }
    // A script's demonstration mode keeps the link whatever the screen says.
    if (m_state.CommsMode > 0) {
        switch (CommsSeln->itemIndex()) {
        case 0:
            m_state.UseVistaDriver = false;
            m_state.CommsMode = 1;
            break;
        case 1:
            m_state.UseVistaDriver = true;
            m_state.CommsMode = 1;
            break;
        case 2:
            m_state.CommsMode = 2;
            break;
        default:
            break; // no item: USB with the library for Windows XP
        }
    }
    tfdllex::SelectVistaDriver(m_state.UseVistaDriver);
}

void TMainForm::WrapUp()
{
    // An arrival handled below resumes a waiting run, which has its own end.
    const bool awaitingDevice = m_state.AwaitingDevice;
    CloseButton->show();
    platform::processPendingEvents();
    MediaPlayer1->SetWait(false);
    if (awaitingDevice) {
        if (m_state.AwaitingDevice && m_state.EventHandler)
            m_state.EventHandler->ResumeIfArrived();
        return;
    }
    if (m_state.InstallFailed) {
        PlayEventSound(8);
        ShowTextFile(m_state.ErrorTextFile);
    } else {
        PlayEventSound(7);
        ShowTextFile(m_state.SuccessTextFile);
    }
}

void TMainForm::CloseInstaller()
{
    // A simulated copy takes its steps in the statement's own loop, which this
    // wait interrupts; nothing is being copied, so it does not hold the close.
    if (m_state.CommsMode == 0)
        m_state.CopyFinished = true;
    platform::waitUntil([this] { return m_state.CopyFinished; });
    m_state.ShutdownStarted = true;
    close();
    platform::endProcess(1);
}

bool TMainForm::ShutDown()
{
    AYS->move((OuterWidth() - AYS->width()) / 2, (OuterHeight() - AYS->height()) / 2);
    AYS->show();
    const bool canClose = !CloseButton->isHidden();
    m_state.CloseRequested = true;
    return canClose;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (ShutDown()) {
        event->accept();
        DoWrapUp();
    } else {
        event->ignore();
    }
}

void TMainForm::DoWrapUp()
{
    CloseLink();
    WriteLogFile(m_state.LogDir);
}

void TMainForm::DoClose() { CloseInstaller(); }

void TMainForm::DoAbort()
{
    if (!m_state.ShutdownStarted)
        CloseInstaller();
}

void TMainForm::DoReturn()
{
    AYS->hide();
    m_state.CloseRequested = false;
}

void TMainForm::ClickStart() { m_state.StartKey = 1; }
void TMainForm::ChooseFile() { m_state.CfgFileChosen = true; }
void TMainForm::DoContinue() { m_state.WaitingForContinue = false; }

void TMainForm::ChooseYes() { answerQuestion(true); }
void TMainForm::ChooseNo() { answerQuestion(false); }

void TMainForm::answerQuestion(bool yes)
{
    m_state.Answered = true;
    m_state.AnswerYes = yes;
    m_state.MessageDone = true;
    // In demonstration mode the answer to a simulation question brings back
    // the message that stood before it.
    if (m_state.LastMessage.startsWith(QStringLiteral("Do you want to simulate")) &&
        m_state.CommsMode == 0)
        ShowProgressMessage(m_state.PreviousMessage, 0.01);
    else
        ShowProgressMessage(QString(), 0.01);
    HelpPanel->hide();
}

void TMainForm::ShowTimeComplete()
{
    m_state.MessageDone = true;
    ShowMessageTimer->stop();
}

void TMainForm::UseIPAddress() { ServerIDSeln->setItemIndex(0); }
void TMainForm::UseServerName() { ServerIDSeln->setItemIndex(1); }

void TMainForm::Memo1HyperlinkClicked(QObject *, int, int, const QString &text)
{
    platform::openLink(text);
}

void TMainForm::ProgressLabelHyperlinkClicked(QObject *, int, int, const QString &text)
{
    platform::openLink(text);
}

void TMainForm::HelpLabelHyperlinkClicked(QObject *, int, int, const QString &text)
{
    platform::openLink(text);
}

void TMainForm::KeyDown(int keyCode)
{
    m_state.StartKey = keyCode;
    if (keyCode == kKeyF1)
        m_state.SlowModeRequested = true;
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    // Keys are not previewed: one that a control had the focus for and passed on is not ours.
    QWidget *focus = QApplication::focusWidget();
    if (focus == nullptr || focus == this) {
        KeyDown(VirtualKeyCode(*event));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
