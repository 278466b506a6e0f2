#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A temporary installer folder: the program "lives" here (programPath), and
// the test writes the script, sounds, sources and libraries it needs.
class TempInstallerFolder {
public:
    TempInstallerFolder();

    bool isValid() const { return m_dir.isValid(); }
    // The folder with its final '/'.
    QString path() const;
    // The program file the engine is told it was started as.
    QString programPath() const;
    QString filePath(const QString &relative) const;

    // Writes a file (folders made as needed); text is written as UTF-8 bytes.
    void writeFile(const QString &relative, const QByteArray &bytes) const;
    void writeText(const QString &relative, const QString &text) const;
    void makeDir(const QString &relative) const;
    QByteArray readFile(const QString &relative) const;
    bool exists(const QString &relative) const;

    // Copies a file built into the program's folder (XP.DLL, ...) in here.
    bool copyFromBinDir(const QString &name, const QString &as = QString()) const;

private:
    QTemporaryDir m_dir;
};

// The folder the build places the program and its libraries in.
QString binDir();

} // namespace testsupport
