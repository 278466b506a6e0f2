#pragma once

// TTopfieldReceiver: the USB link to the recorder. It binds the USB library
// at construction, watches for the recorder through a hidden message window,
// exchanges request and reply packets, searches the recorder's directories,
// makes and removes folders, deletes files and runs copies in both directions.

#include "platform/win/MessageWindow.h"
#include "platform/win/RecursiveLock.h"
#include "usblink/PvrError.h"
#include "usblink/SearchRecords.h"
#include "usblink/tfdllex.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Commands that reach the hidden window as WM_COMMAND, the id in the low word of WParam.
namespace ReceiverCommand {
constexpr int DeviceArrived = 3000;
constexpr int DeviceRemoved = 3001;
constexpr int UploadEnded = 4000;
constexpr int DownloadEnded = 4001;
// A transfer started while one given up before still owes its end notice
// under its direction's id takes the next id of the same parity that no such
// transfer holds (4002, 4004, ... or 4003, 4005, ...), so that each notice
// names its own transfer. At most this many given-up transfers are remembered.
constexpr int MostGivenUpTasks = 16;
constexpr int LastTaskEnded = DownloadEnded + 2 * MostGivenUpTasks;
} // namespace ReceiverCommand

// Request and reply codes of the packet exchange.
namespace PacketCode {
constexpr uint32_t Success = 0x0002; // a reply, and the PC's acknowledgement
constexpr uint32_t TurboMode = 0x0102;
constexpr uint32_t ReadDirectory = 0x1002;
constexpr uint32_t DirectoryData = 0x1003;
constexpr uint32_t DirectoryEnd = 0x1004;
constexpr uint32_t Delete = 0x1005;
constexpr uint32_t MakeDirectory = 0x1007;
} // namespace PacketCode

class TTopfieldReceiver : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TTopfieldReceiver(QObject *owner);
    ~TTopfieldReceiver() override;
    TTopfieldReceiver(const TTopfieldReceiver &) = delete;
    TTopfieldReceiver &operator=(const TTopfieldReceiver &) = delete;

    // Events, fired only when assigned.
    TNotifyEvent OnBeforeNotifyDevice;
    TNotifyEvent OnTryNotifyDevice;
    TNotifyEvent OnAfterNotifyDevice;
    TNotifyEvent OnDeviceRemoved;
    TNotifyEvent OnBeforeCopyFile;
    TNotifyEvent OnAfterCopyFile;
    TNotifyEvent OnCopyFileFailed;

    uint8_t AttemptRetry() const { return FAttemptRetry; }
    void SetAttemptRetry(uint8_t Value);
    bool TurboMode() const { return FTurboMode; }
    void SetTurboMode(bool Value);

    // Starts the detection of the recorder, once; raises EPvrError for a
    // missing library, a missing window or a second start.
    void StartNotifyDevice();

    // Request and reply exchange; each makes exactly one exchange.
    static int ProtocolError(int n) { return n == 0 ? 0 : 0xF0000 + n; }
    bool CheckPacket(const uint8_t *Buffer, int Count, int &Code, int &Error,
                     const uint8_t *&Payload, int &PayloadLength) const;
    bool ReadDirectory(const QString &Path, const QString &Mask, int ExcludeAttr,
                       TDirEntryNode *&List, int &ErrorCode);
    bool SendMakeDir(const QString &Path, int &ErrorCode);
    bool SendDelete(const QString &Path, int &ErrorCode);

    // Copies: the side written with "#:" is the recorder.
    bool CopyFile(const QString &Source, const QString &Dest);
    uint16_t GetCopyPercent() const;

    // Paths and masks.
    QString NormalizePath(const QString &Path) const;
    QString ExpandPath(const QString &Path) const;
    QString AddDrivePrefix(const QString &Path) const;
    QString PvrExtractFilePath(const QString &Path) const;
    QString PvrExtractFileName(const QString &Path) const;
    QString PvrExtractFileExt(const QString &Path) const;
    QString DirectoryMask(const QString &Mask) const;

    // Directory search.
    int FindFirst(const QString &Path, int Attr, TTopfieldSearchRec &F);
    int FindNext(TTopfieldSearchRec &F);
    void FindClose(TTopfieldSearchRec &F);
    bool FindMatchingEntry(TDirEntryNode *Node, TTopfieldSearchRec &F, int &Code) const;

    // File and directory operations.
    bool DirectoryExists(const QString &Path);
    bool DirExists(const QString &P);
    bool FileExists(const QString &Path);
    bool GetFileInfo(const QString &Path, TTopfieldFileInfo &Info);
    bool IsDirectoryEmpty(const QString &P);
    QString GetCurrentDir();
    void DoMkDir(const QString &Path);
    bool MkDir(const QString &Path);
    void DoRmDir(const QString &Path);
    bool RmDir(const QString &Path);
    bool DeleteFile(const QString &Path);

    // Window procedure and message handlers.
    void MainWndProc(platform::WindowMessage &Message);
    void WndProc(platform::WindowMessage &Message);
    void DefaultHandler(platform::WindowMessage &Message);
    void WMDeviceChange(platform::WindowMessage &Message);
    void WMCommand(platform::WindowMessage &Message);
    void WMTimer(platform::WindowMessage &Message);

    // The receiver's state. The engine reads FDLLLoaded directly.
    int FTimerID = 0;
    int FTimerInterval = 1000;
    bool FNotifyStarted = false;
    platform::RecursiveLock FCommandLock;
    platform::RecursiveLock FDirLock;
    platform::RecursiveLock FDeleteLock;
    platform::RecursiveLock FCopyLock;
    bool FCopying = false;
    QChar FDrive = QLatin1Char('#');
    QString FCurrentDir = QStringLiteral("\\");
    bool FDLLLoaded = false;
    tfdllex::TWindowHandle FHandle = nullptr;
    uint32_t FVid = 0;
    uint32_t FPid = 0;
    uint16_t FVersion = 0;
    bool FConnected = false;
    bool FTurboMode = false;
    uint8_t FAttemptRetry = 3;

    // The hidden window behind FHandle (for tests: its timers).
    platform::MessageWindow *window() const { return FWindow.get(); }

private:
    void AllocateWindow();
    void DeallocateWindow();
    void InitializeDevice();
    bool QueryVidPid(uint32_t &Vid, uint32_t &Pid);
    bool QueryVersion(uint16_t &Version);
    void StartPollingTimer();
    void Fire(const TNotifyEvent &event);
    void EndTransfer(bool Success);
    void AbandonTransfer();
    void ReleaseCopyLocks();
    // Whether an end command is the late end of a transfer given up before; it is then forgotten.
    bool TakeGivenUpEnd(int id);
    // The end command id for a new transfer of a direction: one no given-up transfer holds.
    int FreeEndCommand(int DirectionId) const;
    // An end command: true when it ended the running transfer.
    bool HandleEndCommand(platform::WindowMessage &Message, int id);

    // One request and its reply of at most 16 bytes, answered with $0002 on success.
    // A payload without a value (a path the recorder's code page cannot
    // carry) is not sent: the exchange fails as an unsent request.
    bool SimpleExchange(uint32_t Code, const std::optional<QByteArray> &Payload, int &ErrorCode);
    bool SendRequest(uint32_t Code, const std::optional<QByteArray> &Payload);
    int ReadReply(uint8_t *Buffer, int Most);
    int RetryCount() const { return int(FAttemptRetry) + 1; }
    // Tries a request AttemptRetry + 1 times while connected, until one succeeds.
    bool Retried(const std::function<bool()> &request) const;

    // Full: the canonical path; Parent: its folder without a closing '\'
    // (the root stays "\"); Name: its last component.
    struct PathPieces {
        QString full, parent, name;
    };
    PathPieces SplitPath(const QString &Path, bool dropTrailingSeparator) const;

    std::unique_ptr<platform::MessageWindow> FWindow;
    // The end command id of the transfer that runs, and of those given up
    // before their end (oldest first), whose end notices are still due.
    int m_taskEndCommand = 0;
    std::deque<int> m_givenUpTasks;
};

bool MatchFileMask(const QString &Name, const QString &Mask);
bool MatchMaskPart(const QString &N, const QString &M);

// Packs a date and time into the MS-DOS form; 0 outside the years 1980 to 2107.
int32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);
