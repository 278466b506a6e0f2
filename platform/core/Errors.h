#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The exception family the installer's parts share: a message text.
class EException : public std::exception {
public:
    explicit EException(const QString &message) : m_message(message), m_what(message.toUtf8()) {}
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A text that is no valid number, or a date or time that does not exist.
class EConvertError : public EException {
public:
    using EException::EException;
};
