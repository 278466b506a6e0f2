#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

// Another user, as far as per-user files go: HOME points to a fresh folder
// (with Qt's test paths the user's configuration folder lies under it) until
// the object goes.
class ScopedHome {
public:
    ScopedHome() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.path().toLocal8Bit()); }
    ~ScopedHome() { qputenv("HOME", m_old); }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

    QString path() const { return m_dir.path(); }

private:
    QByteArray m_old;
    QTemporaryDir m_dir;
};

} // namespace testsupport
