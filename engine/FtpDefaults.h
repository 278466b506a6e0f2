#pragma once

#include <QString>

// The FTP settings offered on a fresh installation: the controls start with
// them and the settings file falls back to them.

#ifndef PELLWICK_DEFAULT_FTP_PASSWORD
#error "PELLWICK_DEFAULT_FTP_PASSWORD comes from the build (engine/CMakeLists.txt)"
#endif

// The recorder's host name on the local network.
inline QString DefaultFtpHostName() {
    return QStringLiteral("Toppy");
}

// The password of the FTP device as it ships. It is a build setting, not a
// value of the code, so that a build for other devices can change it.
inline QString DefaultFtpPassword() {
    return QStringLiteral(PELLWICK_DEFAULT_FTP_PASSWORD);
}
