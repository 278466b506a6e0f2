/*
 * Picks the proxy for one connection from the access type, the proxy settings and the target host.
 * Whichever way a SOCKS5 proxy is found, withCredentials completes it; every other path ends in an
 * explicit "no proxy".
 */
#include "ftplink/FtpProxyChoice.h"

#include <QNetworkProxyFactory>
#include <QRegularExpression>

// The first matching entry decides, and an empty list bypasses nothing. With "<local>;*.lan",
// "nas" matches the first entry and "box.lan" the second.
bool isProxyBypassed(const QString &bypassList, const QString &host) {
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    for (const QString &entry : bypassList.split(separators, Qt::SkipEmptyParts)) {
        if (entry.compare(QStringLiteral("<local>"), Qt::CaseInsensitive) == 0) {
            if (!host.contains(QLatin1Char('.')))
                return true;
            // Keeps "<local>" from being tried as a wildcard pattern as well.
            continue;
        }
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(entry),
                                         QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(host).hasMatch())
            return true;
    }
    return false;
}

namespace {

QNetworkProxy withCredentials(QNetworkProxy proxy, const TFTPClientProxyParams &params) {
    // An empty setting leaves the proxy's own user name or password, which a system proxy may
    // bring along.
    if (!params.ProxyUserName().isEmpty())
        proxy.setUser(params.ProxyUserName());
    if (!params.ProxyPassword().isEmpty())
        proxy.setPassword(params.ProxyPassword());
    return proxy;
}

} // namespace

QNetworkProxy chooseFtpProxy(TWinInetFTPInternetOpenAccessType accessType,
                             const TFTPClientProxyParams &params, const QString &host,
                             quint16 port) {
    switch (accessType) {
    case wFtpAt_Direct:
        break;
    case wFtpAt_Preconfig:
    case wFtpAt_Preconfig_with_no_autoproxy: {
        const QNetworkProxyQuery query(host, port, QStringLiteral("ftp"),
                                       QNetworkProxyQuery::TcpSocket);
        // Qt returns the proxies in order of preference, so the first SOCKS5 one wins.
        for (const QNetworkProxy &proxy : QNetworkProxyFactory::systemProxyForQuery(query)) {
            if (proxy.type() == QNetworkProxy::Socks5Proxy)
                return withCredentials(proxy, params);
        }
        break;
    }
    case wFtpAt_Proxy:
        if (params.ProxyServer().isEmpty() || isProxyBypassed(params.ProxyBypass(), host))
            break;
        return withCredentials(QNetworkProxy(QNetworkProxy::Socks5Proxy, params.ProxyServer(),
                                             quint16(params.ProxyPort())),
                               params);
    }
    // NoProxy is stated because a default-constructed QNetworkProxy means the application-wide
    // proxy.
    return QNetworkProxy(QNetworkProxy::NoProxy);
}
