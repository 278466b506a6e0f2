#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace platform {

// Protecting was impossible: the user's key file exists but cannot be read or
// is damaged, or a new one cannot be made. what() is UTF-8 text naming the file.
class DataProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Per-user protection of short secrets (the FTP password): a value is sealed
// with libsodium's secret box under a random 32-byte key that is kept for the
// user in a file only the user may read (mode 0600) in the user's configuration
// folder. The sealed form is Prefix followed by base64(nonce || box).
//
// The key file is made on the first protect(). A key file that exists but
// cannot be read or has the wrong size is never replaced: replacing it would
// make every value sealed under it unreadable for good. protect() then fails
// (DataProtectionError) and unprotect() gives no value, until the user mends
// or removes the file.
class DataProtection {
public:
    static constexpr const char *Prefix = "sealed:v1:";

    // Whether a stored value is in the sealed form (as opposed to clear text).
    static bool isProtected(const QString &stored);
    // The sealed form of clear. Throws DataProtectionError.
    static QString protect(const QString &clear);
    // The clear text of a sealed value; nothing when it is not sealed, was sealed
    // under another key (another user or machine), is damaged, or there is no key.
    static std::optional<QString> unprotect(const QString &stored);

    // The user's key file.
    static QString keyFilePath();
};

} // namespace platform
