#pragma once

#include "platform/core/Errors.h"

#include <QString>

// Error codes of the USB link: EPvrError's ErrorCode and the error results
// of the exchanges, the search and the file operations. The small ones are
// the platform's system error numbers.
namespace PvrErrorCode {
constexpr int Success = 0;
constexpr int FileNotFound = 2;  // no (further) matching entry; no name part
constexpr int PathNotFound = 3;  // no directory part
constexpr int InvalidHandle = 6; // the hidden window does not exist
constexpr int BadPathname = 161; // path too long for a make-directory request
constexpr int ChecksumError = 0xF0001;
constexpr int UnexpectedCode = 0xF0003;
constexpr int NothingReceived = 0xF0004;
constexpr int BadLength = 0xF0005;
constexpr int NotConnected = 0xFFFFFF;
constexpr int MatchFailed = 0xF00001;
constexpr int NotifyStarted = 0xF00002;
constexpr int DirectoryFailed = 0xF00003;
constexpr int NoLibrary = 0xF00004;
} // namespace PvrErrorCode

// The USB link's exception: a message with an integer error code.
class EPvrError : public EException {
public:
    EPvrError(int ErrorCode, const QString &message) : EException(message), m_code(ErrorCode) {}
    int errorCode() const { return m_code; }

private:
    int m_code;
};

// A timer the platform refused.
class EOutOfResources : public EException {
public:
    using EException::EException;
};
