#pragma once

#include <QtGlobal>

namespace platform {

// Bounds on every wait of an FTP session, in logical milliseconds of the
// TimeSource. The log-on bound covers name lookup, connection, greeting, USER
// and PASS together, so a server that never answers fails within the 15 to 20
// seconds the installer announces. A listing that trickles in never stalls, so
// the whole of it has a bound as well.
struct FtpTimeLimits {
    qint64 logOnMs = 15000;       // from the start of the log-on to its last reply
    qint64 replyMs = 15000;       // each later reply, from the command sent
    qint64 dataConnectMs = 15000; // opening or accepting a data connection
    qint64 stallMs = 15000;       // a transfer moving no byte
    qint64 listingMs = 120000;    // a whole listing, from its LIST sent
};

} // namespace platform
