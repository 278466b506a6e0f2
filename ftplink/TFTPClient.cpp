#include "ftplink/TFTPClient.h"

TFTPClient::TFTPClient(QObject *owner)
    : QObject(owner), FProxyParams(std::make_unique<TFTPClientProxyParams>()) {
    // Virtual on purpose: a derived client receives every change.
    FProxyParams->OnChange = [this](TFTPClientProxyParams *sender, qint32 index) {
        OnProxyParamsChange(sender, index);
    };
}

TFTPClient::~TFTPClient() = default;

void TFTPClient::SetUploadBufferSize(qint32 value) {
    if (value >= 0)
        FUploadBufferSize = value;
}
