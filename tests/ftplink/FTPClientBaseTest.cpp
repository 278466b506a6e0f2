/*
 * Checks the settings an FTP client starts with and keeps, and how changes to its proxy settings
 * are announced. A changed proxy value calls OnChange with the index of that setting, and for the
 * client's own settings object this ends in the virtual OnProxyParamsChange. No test here connects
 * to a server.
 */
#include "ftplink/TFTPClient.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TFTPClient, newClient_hasTheDefaults) {
    QObject owner;
    auto *client = new TFTPClient(&owner);
    EXPECT_EQ(client->ServerPort(), 21);
    EXPECT_EQ(client->UploadBufferSize(), 32768);
    EXPECT_EQ(client->ConnectTimeout(), 0);
    EXPECT_EQ(client->SendTimeout(), 0);
    EXPECT_EQ(client->ReceiveTimeout(), 0);
    EXPECT_TRUE(client->ServerName().isEmpty());
    EXPECT_TRUE(client->UserName().isEmpty());
    EXPECT_TRUE(client->Password().isEmpty());
    EXPECT_FALSE(client->connected());
    // An ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(client->ProxyParams(), nullptr);
    EXPECT_EQ(client->ProxyParams()->ProxyPort(), 0);
}

TEST(TFTPClient, negativeUploadBufferSize_isIgnoredAndZeroKept) {
    TFTPClient client(nullptr);
    client.SetUploadBufferSize(-1);
    EXPECT_EQ(client.UploadBufferSize(), 32768);
    // Zero is a value of its own and is stored, whereas the negative size before it left 32768 in
    // place.
    client.SetUploadBufferSize(0);
    EXPECT_EQ(client.UploadBufferSize(), 0);
}

TEST(TFTPClientProxyParams, onlyChangedValues_reportTheirIndex) {
    TFTPClientProxyParams params;
    std::vector<qint32> reported;
    params.OnChange = [&](TFTPClientProxyParams *sender, qint32 index) {
        EXPECT_EQ(sender, &params);
        reported.push_back(index);
    };
    // Of these nine calls six report. The null string equals the empty default, the second "proxy"
    // changes nothing, and port 0 is already set. "Proxy" does report, as letter case counts. The
    // indexes are 0 bypass, 1 server, 2 port, 3 user name and 4 password.
    params.SetProxyServer(QString());
    params.SetProxyServer(QStringLiteral("proxy"));
    params.SetProxyServer(QStringLiteral("proxy"));
    params.SetProxyServer(QStringLiteral("Proxy"));
    params.SetProxyPort(0);
    params.SetProxyPort(81);
    params.SetProxyBypass(QStringLiteral("<local>"));
    params.SetProxyUserName(QStringLiteral("u"));
    params.SetProxyPassword(QStringLiteral("p"));
    EXPECT_EQ(reported, (std::vector<qint32>{1, 1, 2, 0, 3, 4}));
}

TEST(TFTPClientProxyParams, assignTo_copiesTheSettingsWithoutTheTargetsOnChange) {
    TFTPClientProxyParams source;
    source.SetProxyBypass(QStringLiteral("b"));
    source.SetProxyServer(QStringLiteral("s"));
    source.SetProxyPort(1080);
    source.SetProxyUserName(QStringLiteral("u"));
    source.SetProxyPassword(QStringLiteral("p"));
    TFTPClientProxyParams target;
    int calls = 0;
    target.OnChange = [&](TFTPClientProxyParams *, qint32) { ++calls; };
    source.AssignTo(target);
    EXPECT_EQ(calls, 0);
    // The source has no handler, so this shows that the target's own was not overwritten by the
    // copy.
    EXPECT_TRUE(target.OnChange);
    EXPECT_EQ(target.ProxyBypass(), QStringLiteral("b"));
    EXPECT_EQ(target.ProxyServer(), QStringLiteral("s"));
    EXPECT_EQ(target.ProxyPort(), 1080);
    EXPECT_EQ(target.ProxyUserName(), QStringLiteral("u"));
    EXPECT_EQ(target.ProxyPassword(), QStringLiteral("p"));
}

// The proxy settings reach the client's virtual OnProxyParamsChange.
class RecordingClient : public TFTPClient {
public:
    using TFTPClient::TFTPClient;
    void OnProxyParamsChange(TFTPClientProxyParams *, qint32 index) override { last = index; }
    // Starts outside the indexes 0 to 4, so a call that never came cannot pass for a reported
    // setting.
    qint32 last = -99;
};

TEST(TFTPClient, proxyChanges_reachTheDerivedClient) {
    RecordingClient client(nullptr);
    client.ProxyParams()->SetProxyPort(8080);
    EXPECT_EQ(client.last, 2);
}

} // namespace
