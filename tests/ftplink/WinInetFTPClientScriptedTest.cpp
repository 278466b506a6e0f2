// TWinInetFTPClient's settings, errors and proxy choice, against the scripted
// server where a connection is needed.
#include "ftplink/DirectoryListing.h"
#include "ftplink/EFTPClientException.h"
#include "ftplink/FtpProxyChoice.h"
#include "ftplink/TWinInetFTPClient.h"
#include "tests/support/ScriptedFtpServer.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using testsupport::ScriptedFtpServer;

namespace {

// Runs a client against a scripted FTP server on localhost, so that the commands it receives can
// be counted and its replies chosen. The fixture sets up both but does not connect: a test calls
// Connect itself, or leaves it out to see the unconnected behaviour. Tests that need other replies
// swap in a new server and give the client its port. The parameterised suite makes one setting
// change between two Connect calls and counts log-ons to learn whether the connection was kept.
// Two plain tests call the listing and proxy functions directly, without a connection.
class WinInetFTPClientScripted : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<ScriptedFtpServer>(ScriptedFtpServer::Behaviour{});
        client = new TWinInetFTPClient(&owner);
        client->SetServerName(QStringLiteral("localhost"));
        client->SetServerPort(server->port());
        client->SetUserName(QStringLiteral("me"));
        client->SetPassword(QStringLiteral("pw"));
    }
    // Counts USER commands, one for each attempt to log on, so an attempt refused later at PASS
    // counts too.
    qsizetype logOns() const { return server->commands().filter(QStringLiteral("USER ")).size(); }

    std::unique_ptr<ScriptedFtpServer> server;
    // Declared after the server and so destroyed before it. The client is created with this object
    // as its owner, and the fixture has no delete of its own for it.
    QObject owner;
    TWinInetFTPClient *client = nullptr;
};

// There are two ways to fail here: some calls answer false or an empty list, the others raise
// EFTPClientException.
TEST_F(WinInetFTPClientScripted, withoutConnection_operationsFailOrRaiseNotConnected) {
    EXPECT_FALSE(client->connected());
    EXPECT_FALSE(client->SetCurrentDirectory(QStringLiteral("/")));
    EXPECT_FALSE(client->CreateDirectory(QStringLiteral("a")));
    EXPECT_FALSE(client->PutFile(QStringLiteral("/etc/hostname"), QStringLiteral("a")));
    EXPECT_TRUE(client->ListCurrentDirectory().isEmpty());
    TFTPSearchRec rec;
    // Held as callables so that one loop can ask all eight for the same exception and message; the
    // index in a failure is the place in this list, counted from 0.
    const std::vector<std::function<void()>> raising = {
        [&] { client->GetCurrentDirectory(); },
        [&] { client->DeleteFile(QStringLiteral("a")); },
        [&] { client->RemoveDirectory(QStringLiteral("a")); },
        [&] { client->GetFile(QStringLiteral("a"), QStringLiteral("/tmp/never"), true); },
        [&] { client->GetFileSize(QStringLiteral("a")); },
        [&] { client->RenameFile(QStringLiteral("a"), QStringLiteral("b")); },
        [&] { client->FindFirst(QStringLiteral("*"), 0, rec); },
        [&] { client->FindNext(rec); },
    };
    for (size_t i = 0; i < raising.size(); ++i) {
        try {
            raising[i]();
            ADD_FAILURE() << "operation " << i << " did not raise";
        } catch (const EFTPClientException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not connected")) << i;
        }
    }
    // None of the calls logged on by itself: the server has received no command at all.
    EXPECT_EQ(server->commands().size(), 0);
}

// The bool tells both error functions whether the caller's operation failed. With false they pass
// over the stored error, with true they use it.
TEST_F(WinInetFTPClientScripted, errorText_isNoErrorUnlessACallFailed) {
    EXPECT_EQ(client->GetErrorText(false), QStringLiteral("No error"));
    EXPECT_FALSE(client->SetCurrentDirectory(QStringLiteral("/")));
    EXPECT_EQ(client->GetErrorText(false), QStringLiteral("No error"));
    EXPECT_EQ(client->GetErrorText(true), QStringLiteral("Not connected to an FTP server"));
    // Reading the text has not cleared the error, so this still throws.
    EXPECT_THROW(client->CheckError(true), EFTPClientException);
    EXPECT_NO_THROW(client->CheckError(false));
    client->Connect();
    ASSERT_TRUE(client->SetCurrentDirectory(QStringLiteral("/")));
    // The successful call has cleared the stored failure, so even true now finds nothing to
    // report.
    EXPECT_EQ(client->GetErrorText(true), QStringLiteral("No error"));
    EXPECT_NO_THROW(client->CheckError(true));
}

struct SettingCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    std::function<void(TWinInetFTPClient &)> change;
    // Also gives the expected log-ons: with true the second Connect logs on again and makes two,
    // with false it finds the connection open and the count stays at one.
    bool disconnects;
};

class WinInetFTPClientSettings : public WinInetFTPClientScripted,
                                 public ::testing::WithParamInterface<SettingCase> {};

TEST_P(WinInetFTPClientSettings, disconnectOnlyWhenTheConnectionDependsOnThem) {
    client->Connect();
    ASSERT_TRUE(client->connected());
    GetParam().change(*client);
    EXPECT_EQ(client->connected(), !GetParam().disconnects);
    client->Connect();
    EXPECT_TRUE(client->connected());
    EXPECT_EQ(logOns(), GetParam().disconnects ? 2 : 1);
}

// Setting a value that is already in place keeps the connection; server names are compared with
// case, so LOCALHOST drops it. The port case passes a different int with the same low 16 bits:
// from 40000 it makes 105536, which is 40000 again as a 16-bit port. The change therefore
// disconnects, yet the next Connect reaches the same server.
INSTANTIATE_TEST_SUITE_P(
    Setters, WinInetFTPClientSettings,
    ::testing::Values(
        SettingCase{"sameServerName",
                    [](TWinInetFTPClient &c) { c.SetServerName(QStringLiteral("localhost")); },
                    false},
        SettingCase{"serverNameInOtherCase",
                    [](TWinInetFTPClient &c) { c.SetServerName(QStringLiteral("LOCALHOST")); },
                    true},
        SettingCase{"samePort", [](TWinInetFTPClient &c) { c.SetServerPort(c.ServerPort()); },
                    false},
        SettingCase{"portPlus65536",
                    [](TWinInetFTPClient &c) { c.SetServerPort(c.ServerPort() + 65536); }, true},
        SettingCase{"password", [](TWinInetFTPClient &c) { c.SetPassword(QStringLiteral("x")); },
                    true},
        SettingCase{"userName", [](TWinInetFTPClient &c) { c.SetUserName(QStringLiteral("x")); },
                    true},
        SettingCase{"sameAccessType",
                    [](TWinInetFTPClient &c) { c.SetAccessType(wFtpAt_Preconfig); }, false},
        SettingCase{"accessType", [](TWinInetFTPClient &c) { c.SetAccessType(wFtpAt_Direct); },
                    true},
        SettingCase{"reloadOption",
                    [](TWinInetFTPClient &c) { c.SetInternetOptions(optionBit(wftpIo_Reload)); },
                    false},
        SettingCase{"passiveOption",
                    [](TWinInetFTPClient &c) { c.SetInternetOptions(optionBit(wFtpIo_Passive)); },
                    true},
        SettingCase{"proxyUserName",
                    [](TWinInetFTPClient &c) {
                        c.ProxyParams()->SetProxyUserName(QStringLiteral("u"));
                        c.ProxyParams()->SetProxyPassword(QStringLiteral("p"));
                    },
                    false},
        SettingCase{"proxyBypass",
                    [](TWinInetFTPClient &c) {
                        // Drops the connection although wFtpAt_Proxy was not chosen, unlike the
                        // proxy's user name and password above.
                        c.ProxyParams()->SetProxyBypass(QStringLiteral("<local>"));
                    },
                    true},
        SettingCase{"connectedFalse", [](TWinInetFTPClient &c) { c.SetConnected(false); }, true}),
    [](const ::testing::TestParamInfo<SettingCase> &info) { return info.param.name; });

TEST_F(WinInetFTPClientScripted, refusedCommand_givesTheServersReplyWithItsLineEnds) {
    ScriptedFtpServer::Behaviour behaviour;
    // Refuses CWD in two lines and echoes its argument; the nullopt for other verbs still lets the
    // log-on succeed.
    behaviour.reply = [](const QByteArray &verb,
                         const QByteArray &argument) -> std::optional<QByteArray> {
        if (verb == "CWD")
            return QByteArray("550-No folder\r\n550 " + argument + " missing\r\n");
        return std::nullopt;
    };
    // The new server is built before the old one is destroyed, so the two have different ports and
    // the client must be given the new one before it connects.
    server = std::make_unique<ScriptedFtpServer>(behaviour);
    client->SetServerPort(server->port());
    client->Connect();
    ASSERT_TRUE(client->connected());
    EXPECT_FALSE(client->SetCurrentDirectory(QStringLiteral("/x")));
    EXPECT_EQ(client->GetErrorText(true), QStringLiteral("550-No folder\r\n550 /x missing\r\n"));
}

TEST_F(WinInetFTPClientScripted, logOnReplyEchoingThePassword_neverShowsIt) {
    ScriptedFtpServer::Behaviour behaviour;
    behaviour.reply = [](const QByteArray &verb,
                         const QByteArray &argument) -> std::optional<QByteArray> {
        if (verb == "PASS")
            return QByteArray("530 Login with " + argument + " refused\r\n");
        return std::nullopt;
    };
    server = std::make_unique<ScriptedFtpServer>(behaviour);
    client->SetServerPort(server->port());
    client->SetPassword(QStringLiteral("Top-Secret-9"));
    client->Connect();
    EXPECT_FALSE(client->connected());
    // Shows that the password reached the server and so was in the refusal; without this the last
    // check could pass for want of an echo.
    EXPECT_TRUE(server->commands().contains(QStringLiteral("PASS Top-Secret-9")));
    // The refusal is gone with the failed log-on; the layer kept its reply without the password.
    EXPECT_FALSE(client->GetErrorText(true).contains(QStringLiteral("Top-Secret-9")));
}

// The listing's search has no context, so it reports no stage; the search of
// FindFirst and the other operations have the client as context and do.
TEST_F(WinInetFTPClientScripted, listing_sendsNoStatusNotices_otherOperationsDo) {
    client->Connect();
    ASSERT_TRUE(client->connected());
    int notices = 0;
    // Set only after Connect, so the stages of the log-on are not counted.
    client->OnStatusChange = [&notices](QObject *, quint32, const void *, quint32) { ++notices; };
    client->ListCurrentDirectory();
    EXPECT_EQ(notices, 0);
    ASSERT_TRUE(client->SetCurrentDirectory(QStringLiteral("/")));
    EXPECT_GT(notices, 0);
    // Back to zero, or the notices of SetCurrentDirectory would satisfy the check on FindFirst.
    notices = 0;
    TFTPSearchRec rec;
    client->FindFirst(QStringLiteral("*"), 0, rec);
    EXPECT_GT(notices, 0);
}

TEST(DirectoryListingLines, followTheAttributeAndOrderRules) {
    const qint32 dir = TWinInetFTPClient::FILE_ATTRIBUTE_DIRECTORY;
    const qint32 file = TWinInetFTPClient::FILE_ATTRIBUTE_NORMAL;
    // Nine entries give six lines. The three folders whose names start with a dot are left out,
    // while the file .rc stays. Both zz and .hiddenLink carry another bit beside the directory bit
    // and come out as F, so the dot rule for folders does not touch .hiddenLink.
    const QStringList lines = directoryListingLines({
        {QStringLiteral("beta"), file},
        {QStringLiteral("."), dir},
        {QStringLiteral(".."), dir},
        {QStringLiteral(".config"), dir},
        {QStringLiteral(".rc"), file},
        {QStringLiteral("alpha.txt"), file},
        {QStringLiteral("Alpha"), dir},
        {QStringLiteral("zz"), dir | TWinInetFTPClient::FILE_ATTRIBUTE_REPARSE_POINT},
        {QStringLiteral(".hiddenLink"), dir | 0x2},
    });
    EXPECT_EQ(lines, QStringList({QStringLiteral("D: Alpha"), QStringLiteral("F: .hiddenLink"),
                                  QStringLiteral("F: .rc"), QStringLiteral("F: alpha.txt"),
                                  QStringLiteral("F: beta"), QStringLiteral("F: zz")}));
}

TEST(FtpProxyChoice, accessTypesPickTheProxy) {
    TFTPClientProxyParams params;
    params.SetProxyServer(QStringLiteral("socks.example"));
    // Differs from the 1081 used in the environment below, so the port shows which of the two
    // sources was taken.
    params.SetProxyPort(1080);
    params.SetProxyBypass(QStringLiteral("10.*; <local>"));
    const QString host = QStringLiteral("recorder.example");
    // The environment belongs to the whole process; left set, the variable would steer later tests
    // that use the system's proxy, so it is removed again below.
    qputenv("http_proxy", "socks5://127.0.0.1:1081");
    EXPECT_EQ(chooseFtpProxy(wFtpAt_Direct, params, host, 21).type(), QNetworkProxy::NoProxy);
    const QNetworkProxy system = chooseFtpProxy(wFtpAt_Preconfig, params, host, 21);
    EXPECT_EQ(system.type(), QNetworkProxy::Socks5Proxy);
    EXPECT_EQ(system.port(), 1081);
    qputenv("http_proxy", "http://127.0.0.1:3128");
    EXPECT_EQ(chooseFtpProxy(wFtpAt_Preconfig_with_no_autoproxy, params, host, 21).type(),
              QNetworkProxy::NoProxy);
    qunsetenv("http_proxy");
    const QNetworkProxy named = chooseFtpProxy(wFtpAt_Proxy, params, host, 21);
    EXPECT_EQ(named.type(), QNetworkProxy::Socks5Proxy);
    EXPECT_EQ(named.hostName(), QStringLiteral("socks.example"));
    EXPECT_EQ(named.port(), 1080);
    EXPECT_EQ(chooseFtpProxy(wFtpAt_Proxy, params, QStringLiteral("10.0.0.5"), 21).type(),
              QNetworkProxy::NoProxy);
    EXPECT_EQ(chooseFtpProxy(wFtpAt_Proxy, params, QStringLiteral("toppy"), 21).type(),
              QNetworkProxy::NoProxy);
}

TEST_F(WinInetFTPClientScripted, systemSocksProxy_carriesTheConnection) {
    QTcpServer deadProxy; // listens, never speaks SOCKS: the connection cannot be made
    deadProxy.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    // Read while the server still listens, because serverPort() gives 0 after close(). Once
    // closed, it takes no connection on this port.
    const quint16 closedPort = deadProxy.serverPort();
    deadProxy.close();
    qputenv("http_proxy", "socks5://127.0.0.1:" + QByteArray::number(closedPort));
    client->Connect();
    EXPECT_FALSE(client->connected());
    // No USER arrived, so the client did not fall back to a direct connection when the proxy
    // failed.
    EXPECT_EQ(logOns(), 0);
    // Direct access passes over the variable, which is still set during the next Connect.
    client->SetAccessType(wFtpAt_Direct);
    client->Connect();
    // The checks before this are EXPECT and not ASSERT, so a failure there still gets here and the
    // variable does not outlive the test.
    qunsetenv("http_proxy");
    EXPECT_TRUE(client->connected());
}

} // namespace
