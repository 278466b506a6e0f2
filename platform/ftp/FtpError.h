#pragma once

#include <QString>

namespace platform {

// Error codes of the FTP layer. 0 is success; every other code has a text of
// its own, except ServerRefused, whose text is the server's reply.
enum class FtpError {
    None = 0,
    NotConnected,
    InvalidArgument,
    HostNotFound,
    ConnectionRefused,
    Timeout,
    ConnectionClosed,
    MalformedReply,
    ReplyTooLong,
    ServerRefused,
    DataConnectionFailed,
    ForeignDataConnection,
    TransferStalled,
    LocalFileError,
    NoMoreFiles,
    NetworkError,
    OutOfStep,
    ListingTooLarge,
    ListingTooSlow,
    UnencodableName,
};

// The fixed text of an error code (for ServerRefused: a generic one).
QString ftpErrorText(FtpError error);

} // namespace platform
