#pragma once

#include "engine/EngineState.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <optional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TClickableLabel;
class TMaskEdit;
class TRadioGroup;
class TRichEditWithLinks;
namespace platform {
class ScaledTimer;
class WavePlayer;
} // namespace platform

// The installer's one window. Every screen is a set of its controls, shown and
// hidden in place; the whole installation runs on its thread, started at the
// window's first activation.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    // programPath: the program file the installer was started as (its folder is
    // the installer's folder); arguments: the command-line arguments after it.
    TMainForm(const QString &programPath, const QStringList &arguments, QWidget *parent = nullptr);
    ~TMainForm() override;

    EngineState &state() { return m_state; }
    const EngineState &state() const { return m_state; }
    QString programPath() const { return m_programPath; }
    // Whether the installation sequence has been started (first activation, once drawn).
    bool installStarted() const { return m_installStarted; }
    // Whether DoInstall has returned to the event loop.
    bool installSequenceDone() const { return m_installSequenceDone; }

    // Window geometry in outer pixels: the client area and a fixed design
    // frame (a sizeable frame and its caption), whatever frame a window manager
    // draws around the client.
    static constexpr QSize DesignFrame{4, 25};
    int OuterWidth() const;
    int OuterHeight() const;
    void SetOuterWidth(int width);
    void SetOuterHeight(int height);

    // Start and run.
    void FormCreate();
    void InitDefaults();
    void DoInstall();
    void WrapUp();
    [[noreturn]] void CloseInstaller();
    void ArrangeControls();
    void DoResize();

    // Messages, help line and log.
    void ShowProgressMessage(const QString &text, double seconds);
    void ShowHelp(const QString &text);
    void AddLog(const QString &line);
    void WriteLogFile(const QString &folder);
    void CheckSlowMode();

    // The script.
    bool ReadConfigFile(const QString &fileName);
    bool CompileStatements();
    void SelectConfigFile(QString &fileName);

    // The settings file and the configuration screens.
    void ReadSettings();
    void WriteSettings();
    void ShowCommsScreen();
    void ShowFtpScreen();

    // The program run and its statements.
    void DoActions();
    // One program entry (its working line); current names the next entry.
    void runEntry(QString line, const QString &helpText, int &current, bool &stop);
    void CopyFileStatement(const QString &argument);
    int ListSourceFiles(const QString &path);
    void CopyOneFile(const QString &source, const QString &destination, bool noOverwrite);
    void DeleteFileStatement(const QString &argument);
    void MkDirStatement(const QString &argument);
    void RmDirStatement(const QString &argument);
    void ShowMessageStatement(const QString &argument);
    bool AskUserQuestion(const QString &question, const QString &help);
    bool CheckFileCondition(const QString &path, const QString &help);

    // The link to the recorder.
    bool CreateLink();
    bool OpenLink();
    bool CheckCommunication();
    bool CloseLink();
    bool RemoteDirExists(const QString &path);
    bool RemoteFileExists(const QString &path);
    bool RemoteDeleteFile(const QString &path);
    bool RemoteMkDir(const QString &path);
    bool RemoteRmDir(const QString &path);
    bool RemoteCopyFile(const QString &source, const QString &destination);
    int RemoteCopyProgress();
    bool FileExistsAnywhere(const QString &path);
    // The path the file system knows for a PC path ('\' as '/', names found
    // without regard to case); a name met in several case variants is logged,
    // once per run.
    QString pcPath(const QString &path);
    // The FTP server as the settings name it: the IP fields or the host name.
    QString ftpServerText() const;

    // Sounds, result text, splash.
    void PlayEventSound(int number);
    void ShowTextFile(const QString &fileName);
    // The picture in file, as found on the disk.
    bool ShowSplash(const QString &file);

    // Handlers of the window and its controls.
    bool ShutDown();
    void DoWrapUp();
    void DoClose();
    void DoAbort();
    void DoReturn();
    void ClickStart();
    void ChooseFile();
    void DoContinue();
    void ChooseYes();
    void ChooseNo();
    void ShowTimeComplete();
    void UseIPAddress();
    void UseServerName();
    void Memo1HyperlinkClicked(QObject *sender, int cpMin, int cpMax, const QString &text);
    void ProgressLabelHyperlinkClicked(QObject *sender, int cpMin, int cpMax, const QString &text);
    void HelpLabelHyperlinkClicked(QObject *sender, int cpMin, int cpMax, const QString &text);
    void KeyDown(int keyCode);

    // Controls, in the window's stacking order.
    QLabel *Title = nullptr;
    QLabel *DemoLabel = nullptr;
    QLabel *Image1 = nullptr;
    TClickableLabel *StartLabel = nullptr;
    QLabel *FtpLabel = nullptr;
    QPushButton *CloseButton = nullptr;
    TRadioGroup *CommsSeln = nullptr;
    QPushButton *ContinueButton = nullptr;
    QGroupBox *FtpSettings = nullptr;
    QFrame *memoPanel = nullptr;
    QFrame *ProgressPanel = nullptr;
    QFrame *HelpPanel = nullptr;
    QPushButton *YesButton = nullptr;
    QPushButton *NoButton = nullptr;
    platform::WavePlayer *MediaPlayer1 = nullptr;
    QGroupBox *CfgSeln = nullptr;
    QFrame *AYS = nullptr;
    QFrame *InstProgressBarPanel = nullptr;
    QProgressBar *InstProgressBar = nullptr;
    platform::ScaledTimer *ShowMessageTimer = nullptr;

    // Inside FtpSettings, made when the run starts (createScreenControls).
    TRadioGroup *ServerIDSeln = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label9 = nullptr,
           *Label10 = nullptr;
    TMaskEdit *IPA1 = nullptr, *IPA2 = nullptr, *IPA3 = nullptr, *IPA4 = nullptr;
    QLineEdit *ServerName = nullptr;
    TMaskEdit *port = nullptr;
    QLineEdit *Password = nullptr;
    QLineEdit *UserName = nullptr;

    // Inside CfgSeln, made when the run starts.
    QLabel *CfgFileHelp = nullptr;
    QPushButton *CfgButton = nullptr;
    TRadioGroup *FileSelect = nullptr;

    // Inside AYS.
    QLabel *Label8 = nullptr;
    QPushButton *AYS_Yes = nullptr;
    QPushButton *AYS_No = nullptr;

    // The three text panes made by FormCreate.
    TRichEditWithLinks *Memo = nullptr;
    TRichEditWithLinks *ProgressLabel1 = nullptr;
    TRichEditWithLinks *HelpLabel = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    // The captions of the group boxes and the controls inside FtpSettings and
    // CfgSeln, screens that are never the first shown: made once, when the run
    // starts, not before the window shows.
    void createScreenControls();
    void createFtpFields();
    void createConfigChoice();
    void createAbortQuestion();
    TRichEditWithLinks *createPane(const QString &name, QFrame *panel, bool line);
    void placeFtpLabel();
    // The lowest client area in which the configuration screens' help line,
    // error line and Continue button lie apart.
    int smallestRunHeight() const;
    void arrangeConfigChoice();
    void answerQuestion(bool yes);
    bool applySettingsLine(const QString &line, bool &failed);
    void storeStatementLine(const QString &line, bool &failed);
    bool folderExists(const QString &path);
    void failStatement(const QString &message, int sound);
    // The names of the plain files matching folderAndMask on the recorder, at most max.
    QStringList RemoteFindFiles(const QString &folderAndMask, int max);
    // Frees the link objects that exist (the receiver before its event holder).
    void freeLinkObjects();
    // Between two polls of a running copy's percentage.
    void waitForCopyProgress();
    // Shows the Continue button and waits for its click.
    void waitForContinue();
    // The steps of DoInstall.
    void enterInstallerFolder();
    void readScripts();
    void linkAndRun();
    // Settings, screens and the link choice, before the link is made.
    void configureLink();
    // An error raised during the run: the platform's report, its text in the
    // log, and the installation marked failed.
    void recordRunError(const std::exception &error);
    // Sets the client size; the outer size is that plus the design frame.
    void setClientSize(QSize client);
    // Centres the window on the screen, unless it is maximised or full screen;
    // after a size the window system gave, once the events already there are handled.
    void centreOnScreen();
    // Past the splash, the window allows no client lower than smallestRunHeight.
    void keepRoomForScreens();
    // Watches the events of each native window the window gets.
    void watchNativeWindow(const QEvent *event);

    EngineState m_state;
    QString m_programPath;
    QStringList m_arguments;
    bool m_installStarted = false;
    bool m_activated = false; // the window has been activated once
    bool m_painted = false;   // and drawn once
    bool m_installSequenceDone = false;
    bool m_lastLogEntryUsed = false; // the log is full and its last entry holds a line
    QSet<QString> m_loggedNameChoices; // case variants already named in the log
    // The client size last asked of the window system, until it reports it:
    // it may still confirm an earlier size after it.
    std::optional<QSize> m_sizeAsked;
    bool m_centringDeferred = false; // a centring move now waits for the events already there
    bool m_centringQueued = false;
};
