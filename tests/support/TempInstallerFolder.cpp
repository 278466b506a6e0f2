/*
 * Gives a test its own installer folder under the system's temporary path, removed together with
 * the object. Relative names go through filePath(), so the helpers share one root, and
 * copyFromBinDir() brings in built files from binDir().
 */
#include "TempInstallerFolder.h"

#include "tests/support/WriteBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

TempInstallerFolder::TempInstallerFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/pellwick-inst-XXXXXX"))
{
}

QString TempInstallerFolder::path() const { return m_dir.path() + QLatin1Char('/'); }

QString TempInstallerFolder::programPath() const { return path() + QStringLiteral("Pellwix"); }

QString TempInstallerFolder::filePath(const QString &relative) const { return path() + relative; }

void TempInstallerFolder::writeFile(const QString &relative, const QByteArray &bytes) const
{
    writeBytes(filePath(relative), bytes);
}

void TempInstallerFolder::writeText(const QString &relative, const QString &text) const
{
    writeFile(relative, text.toUtf8());
}

void TempInstallerFolder::makeDir(const QString &relative) const { QDir().mkpath(filePath(relative)); }

QByteArray TempInstallerFolder::readFile(const QString &relative) const
{
    QFile f(filePath(relative));
    // A file that cannot be opened reads as empty, so exists() is needed to tell a missing file
    // from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TempInstallerFolder::exists(const QString &relative) const
{
    return QFileInfo::exists(filePath(relative));
}

bool TempInstallerFolder::copyFromBinDir(const QString &name, const QString &as) const
{
    const QString target = filePath(as.isEmpty() ? name : as);
    // QFile::copy() never overwrites. The old target is gone even if the copy then fails.
    QFile::remove(target);
    return QFile::copy(binDir() + QLatin1Char('/') + name, target);
}

QString binDir()
{
    // A value in the environment wins; otherwise a test program in /b/tests gets /b/tests/../bin.
    const QString fromEnv = qEnvironmentVariable("PELLWICK_BIN_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin"));
}

} // namespace testsupport
