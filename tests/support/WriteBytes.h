#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes the bytes as the whole file, its folders made as needed, and gives its
// path. A file that cannot be written whole is a failure of the test.
QString writeBytes(const QString &path, const QByteArray &bytes);

} // namespace testsupport
