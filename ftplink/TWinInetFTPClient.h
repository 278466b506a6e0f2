#pragma once

#include "ftplink/TFTPClient.h"
#include "platform/ftp/FtpSession.h"

#include <QStringList>

enum TWinInetFtpTransferType : quint8 { wFtpTt_ASCII = 0, wFtpTt_BINARY = 1 };

enum TWinInetFTPInternetOpenAccessType : quint8 {
    wFtpAt_Direct = 0,
    wFtpAt_Preconfig = 1,
    wFtpAt_Preconfig_with_no_autoproxy = 2,
    wFtpAt_Proxy = 3,
};

enum TWinInetFTPClientInternetOption : quint8 {
    wFtpIo_Async = 0,
    wFtpIo_From_Cache = 1,
    wFtpIo_Offline = 2,
    wFtpIo_Passive = 3,
    wFtpIo_Hyperlink = 4,
    wFtpIo_Need_file = 5,
    wftpIo_No_cache_write = 6,
    wftpIo_Reload = 7,
    wftpIo_Resynchronize = 8,
};

// A set of TWinInetFTPClientInternetOption: bit n for option n.
using TWinInetFTPClientInternetOptionSet = quint16;
constexpr TWinInetFTPClientInternetOptionSet optionBit(TWinInetFTPClientInternetOption option) {
    return TWinInetFTPClientInternetOptionSet(1u << option);
}

using TWinInetFTPClientStatusChangeEvent =
    std::function<void(QObject *sender, quint32 InternetStatus, const void *StatusInformation,
                       quint32 StatusInformationLength)>;

// The FTP client beneath the FTP link, on the FTP layer of platform/ftp. One
// control connection per log-on; the current remote folder is the server's.
// Every operation blocks until the server has answered, within the layer's
// time limits (platform/ftp/FtpTimeLimits.h).
class TWinInetFTPClient : public TFTPClient {
    Q_OBJECT
public:
    // File attributes of listing entries and search records.
    static constexpr qint32 FILE_ATTRIBUTE_DIRECTORY = 0x10;
    static constexpr qint32 FILE_ATTRIBUTE_NORMAL = 0x80;
    static constexpr qint32 FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

    explicit TWinInetFTPClient(QObject *owner);
    ~TWinInetFTPClient() override;

    TWinInetFtpTransferType TransferType() const { return FTransferType; }
    void SetTransferType(TWinInetFtpTransferType value) { FTransferType = value; }
    TWinInetFTPInternetOpenAccessType AccessType() const { return FAccessType; }
    void SetAccessType(TWinInetFTPInternetOpenAccessType value);
    TWinInetFTPClientInternetOptionSet InternetOptions() const { return FInternetOptions; }
    void SetInternetOptions(TWinInetFTPClientInternetOptionSet value);
    TWinInetFTPClientStatusChangeEvent OnStatusChange;

    // Connection (settings that differ disconnect first).
    void SetServerName(const QString &value) override;
    void SetServerPort(qint32 value) override;
    void SetUserName(const QString &value) override;
    void SetPassword(const QString &value) override;
    bool GetConnected() override { return FConnected; }
    void SetConnected(bool value) override;
    void OnProxyParamsChange(TFTPClientProxyParams *sender, qint32 PropertyIndex) override;
    void Connect() override;
    void Disconnect() override;

    // Errors: "No error" unless the call failed; a refusal of the server is
    // its reply text, anything else the FTP layer's text.
    void CheckError(bool failed) const;
    QString GetErrorText(bool failed) const;

    // Remote operations.
    bool SetCurrentDirectory(const QString &directory);
    QString GetCurrentDirectory() override;
    bool CreateDirectory(const QString &directory);
    bool DeleteFile(const QString &fileName);
    bool RemoveDirectory(const QString &directory);
    // "D: name" for plain folders (dot folders left out), "F: name" for the
    // rest, sorted without regard to case.
    QStringList ListCurrentDirectory();
    bool PutFile(const QString &localFile, const QString &remoteFile);
    qint32 FindFirst(const QString &path, qint32 attributes, TFTPSearchRec &searchRec) override;
    qint32 FindNext(TFTPSearchRec &searchRec) override;
    void FindClose(TFTPSearchRec &searchRec) override;
    void GetFile(const QString &remoteFile, const QString &localFile, bool failIfExists) override;
    qint32 GetFileSize(const QString &fileName) override;
    void RenameFile(const QString &oldName, const QString &newName) override;

    // The layer's last error code (0 when the last call succeeded).
    qint32 lastErrorCode() const { return qint32(m_session.error()); }

private:
    void requireConnection() const;
    platform::FtpTransferType transferType() const;
    qint32 FindMatchingFile(TFTPSearchRec &searchRec);
    void applyConnectionSettings();

    TWinInetFtpTransferType FTransferType = wFtpTt_BINARY;
    TWinInetFTPInternetOpenAccessType FAccessType = wFtpAt_Preconfig;
    TWinInetFTPClientInternetOptionSet FInternetOptions = 0;
    bool FConnected = false;
    bool m_statusNotices = true; // off for the listing, whose search has no context
    platform::FtpSession m_session;
};
