#pragma once

#include "ftplink/TWinInetFTPClient.h"

#include <QNetworkProxy>

// The proxy of a connection to host:port for the client's access type.
// Direct: none. Preconfigured (with or without automatic discovery, which
// this platform does not have): the SOCKS5 proxy the system configuration
// names for FTP (Qt reads ftp_proxy, all_proxy and no_proxy), else none; an
// HTTP proxy cannot carry FTP's data connections and is not used.
// Proxy: ProxyServer:ProxyPort as a SOCKS5 proxy unless the host is on the
// bypass list. Proxy user name and password apply to the SOCKS proxy.
QNetworkProxy chooseFtpProxy(TWinInetFTPInternetOpenAccessType accessType,
                             const TFTPClientProxyParams &params, const QString &host,
                             quint16 port);

// Whether the host matches an entry of a bypass list (entries split by ';',
// ',' or blanks, '*' and '?' as wildcards, "<local>" for names without a dot).
bool isProxyBypassed(const QString &bypassList, const QString &host);
