#include "tests/support/StartOrSkip.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

bool startOrSkip(FtpServerProcess &server, const QStringList &openFolders) {
    // The skip and the fatal failure return from a void function; they count for the test.
    QString why;
    if (!server.isAvailable(why)) {
        [&] { GTEST_SKIP() << why.toStdString(); }();
        return false;
    }
    if (!server.start()) {
        [&] { FAIL() << server.name().toStdString() << ": " << server.failure().toStdString(); }();
        return false;
    }
    for (const QString &folder : openFolders) {
        const QString local = server.localPath(folder);
        if (!QDir().mkpath(local)) {
            [&] { FAIL() << "cannot make " << local.toStdString(); }();
            return false;
        }
        QFile::setPermissions(local, QFileDevice::Permissions(0x7777));
    }
    return true;
}

} // namespace testsupport
