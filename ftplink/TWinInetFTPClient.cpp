// TWinInetFTPClient: settings, connection, errors and status notices.
#include "ftplink/TWinInetFTPClient.h"

#include "ftplink/EFTPClientException.h"
#include "ftplink/FtpProxyChoice.h"

namespace {

// Options whose change ends the connection. Going from 0 to the passive bit (0x08) disconnects;
// going from 0 to the reload bit (0x80) is merely stored.
constexpr TWinInetFTPClientInternetOptionSet disconnectingOptions =
    optionBit(wFtpIo_From_Cache) | optionBit(wFtpIo_Offline) | optionBit(wFtpIo_Passive);

// Success is recognised by comparing with this text, also in the operations' source file, whose
// own copy must stay identical.
const QString noError = QStringLiteral("No error");

} // namespace

TWinInetFTPClient::TWinInetFTPClient(QObject *owner) : TFTPClient(owner) {
    m_session.setStatusListener([this](platform::FtpStatus status, const QString &information) {
        if (!OnStatusChange || !m_statusNotices)
            return;
        // The handler gets a pointer into this local buffer, valid only during the call. The
        // length counts UTF-8 bytes, not characters, and an empty text arrives as null with length
        // 0.
        const QByteArray bytes = information.toUtf8();
        OnStatusChange(this, quint32(status), bytes.isEmpty() ? nullptr : bytes.constData(),
                       quint32(bytes.size()));
    });
}

TWinInetFTPClient::~TWinInetFTPClient() {
    // Cleared first, so that closing the session cannot call a handler while the client is being
    // destroyed.
    OnStatusChange = nullptr;
    Disconnect();
}

// ---- settings ---------------------------------------------------------------

void TWinInetFTPClient::SetServerName(const QString &value) {
    // The old connection belongs to the old server, so it ends before the new name is stored; an
    // equal name keeps it open. The port, user name and password setters follow the same rule.
    if (value != FServerName)
        Disconnect();
    FServerName = value;
}

void TWinInetFTPClient::SetServerPort(qint32 value) {
    if (value != FServerPort)
        Disconnect();
    FServerPort = value;
}

void TWinInetFTPClient::SetUserName(const QString &value) {
    if (value != FUserName)
        Disconnect();
    FUserName = value;
}

void TWinInetFTPClient::SetPassword(const QString &value) {
    if (value != FPassword)
        Disconnect();
    FPassword = value;
}

void TWinInetFTPClient::SetAccessType(TWinInetFTPInternetOpenAccessType value) {
    if (value == FAccessType)
        return;
    Disconnect();
    FAccessType = value;
}

void TWinInetFTPClient::SetInternetOptions(TWinInetFTPClientInternetOptionSet value) {
    if (value == FInternetOptions)
        return;
    // Compares just the connection-relevant bits; the other options change without a disconnect.
    if ((value & disconnectingOptions) != (FInternetOptions & disconnectingOptions))
        Disconnect();
    FInternetOptions = value;
}

void TWinInetFTPClient::SetConnected(bool value) {
    if (value == FConnected)
        return;
    if (value)
        Connect();
    else
        Disconnect();
}

void TWinInetFTPClient::OnProxyParamsChange(TFTPClientProxyParams *, qint32 PropertyIndex) {
    // Bypass list, server and port (0 to 2) decide the route, so their change disconnects. User
    // name and password (3 and 4) leave the connection alone and count from the next Connect.
    if (PropertyIndex >= -1 && PropertyIndex <= TFTPClientProxyParams::ProxyPortIndex)
        Disconnect();
}

// ---- connection -------------------------------------------------------------

void TWinInetFTPClient::Connect() {
    if (FConnected)
        return;
    // Port 0 means FTP's own; a larger value counts by its low 16 bits.
    quint16 port = quint16(FServerPort & 0xFFFF);
    // Tested after the masking, so 65536, whose low 16 bits are 0, also ends up as 21.
    if (port == 0)
        port = 21;
    // Proxy and passive mode must be set before logOn, which opens the connection with them.
    m_session.setProxy(chooseFtpProxy(FAccessType, *FProxyParams, FServerName, port));
    m_session.setPassive((FInternetOptions & optionBit(wFtpIo_Passive)) != 0);
    const bool loggedOn = m_session.logOn(FServerName, port, FUserName, FPassword);
    FConnected = GetErrorText(!loggedOn) == noError;
    // Leaves no half-made session behind after a failed log-on.
    if (!FConnected)
        m_session.close();
    // Runs after logOn, so the limits do not bound the log-on just made.
    applyConnectionSettings();
}

// The time-outs above 0 replace the layer's own bounds from now on; proxy
// credentials were given to the proxy before the connection was made.
void TWinInetFTPClient::applyConnectionSettings() {
    // Starts from the layer's defaults each time, so a time-out set back to 0 returns to its
    // default. A connect time-out of 5000 sets both logOnMs and dataConnectMs to 5000.
    platform::FtpTimeLimits limits;
    if (FConnectTimeout > 0)
        limits.logOnMs = limits.dataConnectMs = FConnectTimeout;
    if (FSendTimeout > 0)
        limits.stallMs = FSendTimeout;
    if (FReceiveTimeout > 0)
        limits.replyMs = FReceiveTimeout;
    m_session.setTimeLimits(limits);
}

void TWinInetFTPClient::Disconnect() {
    // Done without testing FConnected, since the setters and the destructor call this in either
    // state.
    m_session.close();
    FConnected = false;
}

// ---- errors -----------------------------------------------------------------

QString TWinInetFTPClient::GetErrorText(bool failed) const {
    // A failed call counts as an error only when the session also holds an error code.
    if (!failed || m_session.error() == platform::FtpError::None)
        return noError;
    return m_session.errorText();
}

void TWinInetFTPClient::CheckError(bool failed) const {
    // Reads the session's latest error, so it has to follow the judged call before any other
    // session call.
    if (failed && m_session.error() != platform::FtpError::None)
        throw EFTPClientException(m_session.errorText());
}

void TWinInetFTPClient::requireConnection() const {
    // Tests the flag that only Connect and Disconnect change. A connection the server has dropped
    // still passes and shows up as the operation's own error.
    if (!FConnected)
        throw EFTPClientException(QStringLiteral("Not connected"));
}

platform::FtpTransferType TWinInetFTPClient::transferType() const {
    return FTransferType == wFtpTt_ASCII ? platform::FtpTransferType::Ascii
                                         : platform::FtpTransferType::Image;
}
