#pragma once

#include "ftplink/TFTPClientProxyParams.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
struct TFTPSearchState;

using TFTPClientUploadProgressEvent =
    std::function<void(QObject *sender, qint32 Sent, qint32 Total)>;
using TFTPClientDownloadProgressEvent =
    std::function<void(QObject *sender, qint32 Read, qint32 Total)>;

// The search record of FindFirst, FindNext and FindClose.
struct TFTPSearchRec {
    qint32 Time = 0; // DOS date (high 16 bits) and time (low 16 bits), local time
    qint32 Size = 0; // low 32 bits of the size
    qint32 Attr = 0;
    QString Name;
    qint32 ExcludeAttr = 0;
    std::shared_ptr<TFTPSearchState> FindHandle; // the open search, empty when none
};

// What every FTP client of the installer has: the connection settings, the
// proxy settings and the operations, whose base versions do nothing. The
// owner (a QObject parent) frees the client.
//
// The concrete client has Boolean operations named CreateDirectory,
// DeleteFile, PutFile, RemoveDirectory and SetCurrentDirectory; the base's
// do-nothing virtual operations of those names carry the prefix "Virtual" so
// that both can stand side by side.
class TFTPClient : public QObject {
    Q_OBJECT
public:
    explicit TFTPClient(QObject *owner);
    ~TFTPClient() override;

    bool connected() { return GetConnected(); }
    QString ServerName() const { return FServerName; }
    qint32 ServerPort() const { return FServerPort; }
    QString UserName() const { return FUserName; }
    QString Password() const { return FPassword; }
    qint32 ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(qint32 value) { FConnectTimeout = value; }
    qint32 SendTimeout() const { return FSendTimeout; }
    void SetSendTimeout(qint32 value) { FSendTimeout = value; }
    qint32 ReceiveTimeout() const { return FReceiveTimeout; }
    void SetReceiveTimeout(qint32 value) { FReceiveTimeout = value; }
    qint32 UploadBufferSize() const { return FUploadBufferSize; }
    TFTPClientProxyParams *ProxyParams() const { return FProxyParams.get(); }

    TFTPClientUploadProgressEvent OnUploadProgress;
    TFTPClientDownloadProgressEvent OnDownloadProgress;

    virtual void SetServerName(const QString &value) { FServerName = value; }
    virtual void SetServerPort(qint32 value) { FServerPort = value; }
    virtual void SetUserName(const QString &value) { FUserName = value; }
    virtual void SetPassword(const QString &value) { FPassword = value; }
    virtual bool GetConnected() { return false; }
    virtual void SetConnected(bool) {}
    virtual void OnProxyParamsChange(TFTPClientProxyParams *, qint32) {}
    virtual void SetUploadBufferSize(qint32 value);
    virtual void VirtualCreateDirectory(const QString &) {}
    virtual void VirtualDeleteFile(const QString &) {}
    virtual qint32 FindFirst(const QString &, qint32, TFTPSearchRec &) { return 0; }
    virtual qint32 FindNext(TFTPSearchRec &) { return 0; }
    virtual void FindClose(TFTPSearchRec &) {}
    virtual QString GetCurrentDirectory() { return {}; }
    virtual void GetFile(const QString &, const QString &, bool) {}
    virtual void GetFileToStream(const QString &, QIODevice *) {}
    virtual qint32 GetFileSize(const QString &) { return 0; }
    virtual void VirtualPutFile(const QString &, const QString &) {}
    virtual void PutFileFromStream(QIODevice *, const QString &) {}
    virtual void VirtualRemoveDirectory(const QString &) {}
    virtual void RenameFile(const QString &, const QString &) {}
    virtual void VirtualSetCurrentDirectory(const QString &) {}
    virtual void Connect() {}
    virtual void Disconnect() {}

protected:
    std::unique_ptr<TFTPClientProxyParams> FProxyParams;
    QString FServerName;
    qint32 FServerPort = 21;
    QString FUserName;
    QString FPassword;
    qint32 FConnectTimeout = 0;
    qint32 FSendTimeout = 0;
    qint32 FReceiveTimeout = 0;
    qint32 FUploadBufferSize = 0x8000;
};
