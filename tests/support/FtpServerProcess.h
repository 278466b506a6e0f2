#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A real FTP server run by a test on 127.0.0.1 over a temporary home folder,
// stopped when the object goes. The remote folder "/pub" is writable on
// every server (vsftpd keeps its root folder read-only).
class FtpServerProcess {
public:
    virtual ~FtpServerProcess();
    FtpServerProcess(const FtpServerProcess &) = delete;
    FtpServerProcess &operator=(const FtpServerProcess &) = delete;

    // Starts the server and waits (bounded) until it takes connections.
    bool start();
    void stop();
    // Why start() failed, or an empty text.
    QString failure() const { return m_failure; }
    // Whether this machine can run the server at all (a test skips otherwise).
    virtual bool isAvailable(QString &why) const = 0;
    virtual QString name() const = 0;

    quint16 port() const { return m_port; }
    // Listen on a port of at most four digits, as the installer's port field takes.
    void useFourDigitPort() { m_fourDigitPort = true; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The local folder behind the remote path ("/pub/a" is home() + "/pub/a").
    QString home() const { return m_home.path() + QStringLiteral("/root"); }
    QString localPath(const QString &remotePath) const { return home() + remotePath; }
    // The names in a remote folder as the bytes on disk (a server such as
    // vsftpd keeps the bytes of names as they came), sorted.
    QList<QByteArray> diskNames(const QByteArray &remoteFolder) const;
    // Makes a folder, open for every user, whose path is given as bytes.
    bool makeDiskFolder(const QByteArray &remotePath) const;
    // Whether the root folder itself is writable.
    virtual bool rootWritable() const = 0;

protected:
    FtpServerProcess(QString user, QString password);
    // Prepares the arguments of the server; returns its program.
    virtual QString prepare(QStringList &arguments) = 0;
    // Waits until the server is ready and sets m_port.
    virtual bool waitReady() = 0;
    QString workFolder() const { return m_home.path(); }
    QString outputFile() const { return m_home.path() + QStringLiteral("/server.log"); }

    QProcess m_process;
    quint16 m_port = 0;
    bool m_fourDigitPort = false;
    QString m_failure;

private:
    QTemporaryDir m_home;
    QString m_user;
    QString m_password;
};

// pyftpdlib with one user, a password and write access to its home.
class PyFtpdServer : public FtpServerProcess {
public:
    explicit PyFtpdServer(QString password = QStringLiteral("s3cr3t-Pw"));
    bool isAvailable(QString &why) const override;
    QString name() const override { return QStringLiteral("pyftpdlib"); }
    bool rootWritable() const override { return true; }

protected:
    QString prepare(QStringList &arguments) override;
    bool waitReady() override;
};

// pyftpdlib with one fault of the tests' own, named as tests/support/faulty_ftpd.py
// names them ("double-226", "endless-listing", ...), on a four-digit port.
class FaultyPyFtpdServer : public PyFtpdServer {
public:
    explicit FaultyPyFtpdServer(QString fault, QString password = QStringLiteral("s3cr3t-Pw"));
    QString name() const override { return QStringLiteral("pyftpdlib with ") + m_fault; }

protected:
    QString prepare(QStringList &arguments) override;

private:
    QString m_fault;
};

// vsftpd in the foreground, anonymous log-on with upload rights, chrooted in
// its home. It needs root (chroot), which CI has.
class VsftpdServer : public FtpServerProcess {
public:
    VsftpdServer();
    bool isAvailable(QString &why) const override;
    QString name() const override { return QStringLiteral("vsftpd"); }
    bool rootWritable() const override { return false; }

protected:
    QString prepare(QStringList &arguments) override;
    bool waitReady() override;
};

// Makes the server whose name is given: "pyftpdlib", "vsftpd", or
// "pyftpdlib_cp1252", whose names cross the wire in Windows-1252.
std::unique_ptr<FtpServerProcess> makeFtpServer(const QString &name);

} // namespace testsupport
