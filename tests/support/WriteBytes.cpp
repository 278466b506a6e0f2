/*
 * Creates the folders first, then replaces the file's content.
 */
#include "tests/support/WriteBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

QString writeBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // flush() empties QFile's buffer, so a failing disk shows in written and not first at closing.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(bytes) == bytes.size() && file.flush();
    EXPECT_TRUE(written) << path.toStdString() << ": " << file.errorString().toStdString();
    return path;
}

} // namespace testsupport
