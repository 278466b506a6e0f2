#pragma once

#include <QString>
#include <array>

class TTopfieldReceiver;
class TEventHandler;
class TToppyFTP;
class TWinInetFTPClient;

// Sizes of the engine's fixed tables.
inline constexpr int kMaxScriptLines = 1000;  // stored statements, 1..1000
inline constexpr int kMaxProgramLines = 1200; // compiled program, 1..1200
inline constexpr int kMaxFileList = 50;       // wildcard matches / extra scripts, 0..49
inline constexpr int kMaxExtraScripts = 10;
inline constexpr int kMaxLogLines = 1500;     // in-memory log, 1..1500
inline constexpr int kMaxNesting = 10;        // conditional levels

// The engine's shared state: one set per main window. Tables keep their
// 1-based numbering; entry 0 of the 1-based tables is unused.
struct EngineState {
    // Window and link objects (the window itself is the owner of this struct).
    TWinInetFTPClient *FtpClient = nullptr;
    TTopfieldReceiver *Receiver = nullptr;
    TEventHandler *EventHandler = nullptr;
    TToppyFTP *FtpLink = nullptr;

    // Tables.
    std::array<QString, kMaxScriptLines + 1> ScriptLines{};
    int LineCount = 0;
    std::array<QString, kMaxProgramLines + 1> ProgramLines{};
    std::array<QString, kMaxFileList> FileList{};
    std::array<QString, kMaxLogLines + 1> LogLines{};
    int LogCount = 1;

    // Settings of the run.
    QString SuccessMessage;
    QString FailMessage;
    QString SuccessTextFile;
    QString ErrorTextFile;
    QString LogDir;
    double MsgTime = 0.0;
    double SavedMsgTime = 0.0;
    bool AllowExtraCfg = false;
    int CommsMode = 0;
    bool UseVistaDriver = false;
    bool NoConfigScreens = false;

    // Run state.
    bool InstallFailed = false;
    bool AwaitingDevice = false;
    bool CopyFinished = false;
    bool CopyFailed = false;
    bool ShutdownStarted = false;
    bool CloseRequested = false;
    QString AppDir;
    int DemoCopyPercent = 0;

    // Flags that end waits.
    int StartKey = 0;
    bool CfgFileChosen = false;
    bool WaitingForContinue = false;
    bool Answered = false;
    bool AnswerYes = false;
    bool MessageDone = false;
    bool SlowModeRequested = false;

    // Message state.
    QString LastMessage;
    QString PreviousMessage;
    QString LastShowMessage;
    bool SlowMode = false;
};
