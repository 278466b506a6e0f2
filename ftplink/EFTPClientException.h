#pragma once

#include <QString>

#include <stdexcept>

// The FTP client's one exception: a message text and nothing else
// ("Not connected", or the server's or the system's error text).
class EFTPClientException : public std::runtime_error {
public:
    explicit EFTPClientException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
