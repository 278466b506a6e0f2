#pragma once

#include "platform/ftp/FtpReply.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace platform {

// The port of a 227 (PASV) or, extended, 229 (EPSV) reply. The address of a
// 227 reply is ignored: data goes to the control connection's peer.
bool ftpPassivePort(const FtpReply &reply, bool extended, quint16 &port);
// The argument of PORT (IPv4: "h1,h2,h3,h4,p1,p2") or EPRT (IPv6: "|2|addr|port|").
QString ftpPortArgument(const QHostAddress &address, quint16 port);
// The path of a 257 reply: between the first quote and the next single quote,
// doubled quotes standing for one, in the last line that holds a quote (a
// multi-line reply may put text before it). Without quotes, the first word of
// the last line.
QString ftpQuotedPath(const FtpReply &reply);
// Type A: LF becomes CR LF on the wire; `previous` is the byte before the chunk.
QByteArray ftpToNetworkLineEnds(const QByteArray &bytes, char &previous);
// Type A: CR LF becomes LF; a CR at the end of a chunk waits for the next byte.
QByteArray ftpFromNetworkLineEnds(const QByteArray &wire, bool &pendingCr);

} // namespace platform
