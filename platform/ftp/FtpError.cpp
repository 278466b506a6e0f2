/*
 * Maps each error code to a fixed English sentence through one switch. FtpSession::errorText falls
 * back on it whenever it has no server reply to show.
 */
#include "platform/ftp/FtpError.h"

namespace platform {

QString ftpErrorText(FtpError error) {
    // There is no default branch, so a compiler that checks enum switches can point out a code
    // added to FtpError without a text here.
    switch (error) {
    case FtpError::None:
        return QStringLiteral("No error");
    case FtpError::NotConnected:
        return QStringLiteral("Not connected to an FTP server");
    // FtpSession::commandLine raises this before any byte of the command is sent.
    case FtpError::InvalidArgument:
        return QStringLiteral("A name or path holds a line break and cannot be sent");
    case FtpError::HostNotFound:
        return QStringLiteral("The server name could not be resolved");
    case FtpError::ConnectionRefused:
        return QStringLiteral("The server refused the connection");
    case FtpError::Timeout:
        return QStringLiteral("The operation timed out");
    case FtpError::ConnectionClosed:
        return QStringLiteral("The connection with the server was terminated");
    case FtpError::MalformedReply:
        return QStringLiteral("The server's reply could not be read");
    case FtpError::ReplyTooLong:
        return QStringLiteral("The server's reply is too long");
    // Shown when the session holds no reply lines; otherwise errorText returns the server's own
    // words.
    case FtpError::ServerRefused:
        return QStringLiteral("The server refused the request");
    case FtpError::DataConnectionFailed:
        return QStringLiteral("The data connection with the server failed");
    case FtpError::ForeignDataConnection:
        return QStringLiteral("A data connection came from an address other than the server's");
    // The data socket stayed silent past the stall limit, in contrast to DataConnectionFailed,
    // where the connection could not be made or broke.
    case FtpError::TransferStalled:
        return QStringLiteral("The transfer stalled");
    case FtpError::LocalFileError:
        return QStringLiteral("The local file could not be read or written");
    case FtpError::NoMoreFiles:
        return QStringLiteral("No more files");
    case FtpError::NetworkError:
        return QStringLiteral("A network error occurred");
    case FtpError::OutOfStep:
        return QStringLiteral("The server's replies are out of step with the commands");
    case FtpError::ListingTooLarge:
        return QStringLiteral("The folder's listing is too large");
    case FtpError::ListingTooSlow:
        return QStringLiteral("The folder's listing did not end in time");
    case FtpError::UnencodableName:
        return QStringLiteral("A name or path holds a character that the server's code page "
                              "cannot carry");
    }
    // Reached by a value outside the enumerators, such as an integer cast to FtpError.
    return QStringLiteral("Unknown error");
}

} // namespace platform
