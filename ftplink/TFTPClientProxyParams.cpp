/*
 * Stores proxy settings and reports real changes through one shared helper, while AssignTo copies
 * them without a report.
 */
#include "ftplink/TFTPClientProxyParams.h"

template <typename T>
void TFTPClientProxyParams::change(T &field, const T &value, PropertyIndex index) {
    // An equal value stays silent; otherwise TWinInetFTPClient would drop its connection for
    // nothing.
    if (field == value)
        return;
    // Stored before the report, so that a listener reading the settings sees the new value.
    field = value;
    if (OnChange)
        OnChange(this, index);
}

void TFTPClientProxyParams::SetProxyBypass(const QString &value) {
    change(FProxyBypass, value, ProxyBypassIndex);
}

void TFTPClientProxyParams::SetProxyServer(const QString &value) {
    change(FProxyServer, value, ProxyServerIndex);
}

void TFTPClientProxyParams::SetProxyPort(qint32 value) {
    change(FProxyPort, value, ProxyPortIndex);
}

void TFTPClientProxyParams::SetProxyUserName(const QString &value) {
    change(FProxyUserName, value, ProxyUserNameIndex);
}

void TFTPClientProxyParams::SetProxyPassword(const QString &value) {
    change(FProxyPassword, value, ProxyPasswordIndex);
}

void TFTPClientProxyParams::AssignTo(TFTPClientProxyParams &target) const {
    // Writing the fields directly leaves the connection of a client that owns the target
    // untouched.
    target.FProxyBypass = FProxyBypass;
    target.FProxyServer = FProxyServer;
    target.FProxyUserName = FProxyUserName;
    target.FProxyPassword = FProxyPassword;
    target.FProxyPort = FProxyPort;
}
