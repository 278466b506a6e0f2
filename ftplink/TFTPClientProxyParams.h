#pragma once

#include <QString>

#include <functional>

class TFTPClientProxyParams;

// A change of one proxy setting: the settings object and the setting's index.
using TFTPPropertyChangeEvent =
    std::function<void(TFTPClientProxyParams *sender, qint32 PropertyIndex)>;

// The proxy settings of an FTP client. Every setter that changes a value
// reports it through OnChange with the setting's index.
class TFTPClientProxyParams {
public:
    enum PropertyIndex : qint32 {
        ProxyBypassIndex = 0,
        ProxyServerIndex = 1,
        ProxyPortIndex = 2,
        ProxyUserNameIndex = 3,
        ProxyPasswordIndex = 4,
    };

    TFTPClientProxyParams() = default;
    virtual ~TFTPClientProxyParams() = default;

    QString ProxyBypass() const { return FProxyBypass; }
    QString ProxyServer() const { return FProxyServer; }
    qint32 ProxyPort() const { return FProxyPort; }
    QString ProxyUserName() const { return FProxyUserName; }
    QString ProxyPassword() const { return FProxyPassword; }
    void SetProxyBypass(const QString &value);
    void SetProxyServer(const QString &value);
    void SetProxyPort(qint32 value);
    void SetProxyUserName(const QString &value);
    void SetProxyPassword(const QString &value);

    TFTPPropertyChangeEvent OnChange;

    // Copies the five settings into the target's fields: the target's
    // OnChange is neither called nor replaced.
    virtual void AssignTo(TFTPClientProxyParams &target) const;

private:
    template <typename T> void change(T &field, const T &value, PropertyIndex index);

    QString FProxyBypass;
    QString FProxyServer;
    QString FProxyUserName;
    QString FProxyPassword;
    qint32 FProxyPort = 0;
};
