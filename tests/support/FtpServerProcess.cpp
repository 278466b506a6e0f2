/*
 * Runs pyftpdlib or vsftpd as a child process on the loopback address, over a temporary folder.
 * start() checks that the server can run, lays out the folders, lets the subclass build the
 * command in prepare(), launches it and polls in waitReady(); when one of these steps reports
 * failure, it returns false and keeps the reason. prepare() has to run first because vsftpd's port
 * is chosen there, while pyftpdlib's is read back from its log once it runs. The disk helpers work
 * on raw bytes, so names that are not valid UTF-8 survive.
 */
#include "tests/support/FtpServerProcess.h"

#include <QRandomGenerator>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int startMs = 10000;
constexpr int pollMs = 20;
const QString loopback = QStringLiteral("127.0.0.1");

// The sizes are compared in UTF-8 bytes, as write() counts bytes: "é" is one character but two
// bytes.
bool writeTextFile(const QString &path, const QString &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// Listening on port 0 lets the system pick a port. The probe closes on return, so the number is
// only known to have been free at that moment.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress(loopback), 0);
    return probe.serverPort();
}

// A free port from 2000 to 9999 (a short-lived probe: another program may
// still take it before the server does, which makes the start fail visibly).
quint16 freeFourDigitPort() {
    // Starts at a random port from 2000 to 8999 and steps by 37, wrapping within 2000 to 9999:
    // after 9980 comes 2000 + (7980 + 37) % 8000 = 2017. As 37 and 8000 share no factor, the 200
    // tries are all different ports.
    for (quint16 port = quint16(2000 + QRandomGenerator::global()->bounded(7000)), tries = 0;
         tries < 200; ++tries, port = quint16(2000 + (port - 2000 + 37) % 8000)) {
        QTcpServer probe;
        if (probe.listen(QHostAddress(loopback), port))
            return port;
    }
    return 0;
}

} // namespace

FtpServerProcess::FtpServerProcess(QString user, QString password)
    : m_user(std::move(user)), m_password(std::move(password)) {}

FtpServerProcess::~FtpServerProcess() {
    // The server has to end first, or it could still write into the folder while that is being
    // removed.
    stop();
    // By the bytes of its names: a server that keeps names as sent leaves
    // some that are no UTF-8, which the temporary folder cannot remove.
    std::error_code error;
    // With the error argument, a file that cannot be removed is reported there instead of thrown
    // out of the destructor.
    std::filesystem::remove_all(QFile::encodeName(m_home.path()).toStdString(), error);
}

bool FtpServerProcess::start() {
    QString why;
    if (!isAvailable(why)) {
        m_failure = why;
        return false;
    }
    if (!m_home.isValid() || !QDir().mkpath(home() + QStringLiteral("/pub"))) {
        m_failure = QStringLiteral("no temporary folder");
        return false;
    }
    // QTemporaryDir creates its folder for the owner only. A server that works as another user, as
    // vsftpd does with "ftp", has to pass through it to reach the home folder.
    QFile::setPermissions(m_home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
    const QFileDevice::Permissions open =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    // Set explicitly because the mode mkpath() gives a folder is cut down by the umask.
    QFile::setPermissions(home() + QStringLiteral("/pub"), open);
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup;
    // vsftpd refuses an anonymous session whose chroot root is writable by that user, so its root
    // stays read-only and uploads go to "/pub".
    QFile::setPermissions(home(), rootWritable() ? open : readOnly);
    QStringList arguments;
    // Needs the work folder to exist already, as vsftpd's version writes its configuration there.
    const QString program = prepare(arguments);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The output goes to a file, so no pipe has to be drained while a test runs.
    // PyFtpdServer::waitReady() and the failure text below read it back.
    m_process.setStandardOutputFile(outputFile());
    // The server must not inherit a current folder that a test has removed.
    m_process.setWorkingDirectory(workFolder());
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(startMs)) {
        m_failure = name() + QStringLiteral(" did not start");
        return false;
    }
    if (!waitReady()) {
        QFile log(outputFile());
        log.open(QIODevice::ReadOnly);
        m_failure = name() + QStringLiteral(" is not ready: ") + QString::fromUtf8(log.readAll());
        stop();
        return false;
    }
    return true;
}

QList<QByteArray> FtpServerProcess::diskNames(const QByteArray &remoteFolder) const {
    QList<QByteArray> names;
    const QByteArray folder = QFile::encodeName(home()) + remoteFolder;
    // A folder that cannot be opened gives an empty list, just as an empty one does.
    if (DIR *dir = opendir(folder.constData())) {
        while (const dirent *entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        closedir(dir);
    }
    // readdir() promises no order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

bool FtpServerProcess::makeDiskFolder(const QByteArray &remotePath) const {
    const QByteArray path = QFile::encodeName(home()) + remotePath;
    // mkdir() applies the umask, so 0777 under 022 would become 0755; chmod() restores the full
    // mode. A folder that already exists makes this return false, with its mode untouched.
    return mkdir(path.constData(), 0777) == 0 && chmod(path.constData(), 0777) == 0;
}

void FtpServerProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills after 3 s, so a stubborn server costs about 6 s at most.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// ---- pyftpdlib ------------------------------------------------------------

PyFtpdServer::PyFtpdServer(QString password)
    : FtpServerProcess(QStringLiteral("tester"), std::move(password)) {}

bool PyFtpdServer::isAvailable(QString &why) const {
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    if (probe.waitForFinished(startMs) && probe.exitCode() == 0)
        return true;
    why = QStringLiteral("pyftpdlib is not installed for /usr/bin/python3");
    return false;
}

QString PyFtpdServer::prepare(QStringList &arguments) {
    // With port 0 the system picks the port, and waitReady() learns it from the server's start
    // line.
    arguments = {QStringLiteral("-m"),
                 QStringLiteral("pyftpdlib"),
                 QStringLiteral("-i"),
                 loopback,
                 QStringLiteral("-p"),
                 QString::number(m_fourDigitPort ? freeFourDigitPort() : 0),
                 QStringLiteral("-w"),
                 QStringLiteral("-d"),
                 home(),
                 QStringLiteral("-u"),
                 user(),
                 QStringLiteral("-P"),
                 password()};
    return QStringLiteral("/usr/bin/python3");
}

bool PyFtpdServer::waitReady() {
    static const QRegularExpression started(
        QStringLiteral(R"(starting FTP server on 127\.0\.0\.1:(\d+))"));
    const QDeadlineTimer deadline(startMs);
    QFile log(outputFile());
    // A server that exits early ends the wait at once instead of using up the whole time limit.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (log.isOpen() || log.open(QIODevice::ReadOnly)) {
            // Each round reads the log again from its beginning, as the start line may follow
            // other output.
            log.seek(0);
            const QRegularExpressionMatch m = started.match(QString::fromUtf8(log.readAll()));
            if (m.hasMatch()) {
                m_port = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        QThread::msleep(pollMs);
    }
    return false;
}

FaultyPyFtpdServer::FaultyPyFtpdServer(QString fault, QString password)
    : PyFtpdServer(std::move(password)), m_fault(std::move(fault)) {}

// Replaces the whole command but keeps the inherited waitReady(), so the script has to print the
// same start line as pyftpdlib. The port has four digits here whether or not useFourDigitPort()
// was called.
QString FaultyPyFtpdServer::prepare(QStringList &arguments) {
    arguments = {QStringLiteral(PELLWICK_SOURCE_DIR "/tests/support/faulty_ftpd.py"),
                 m_fault,
                 home(),
                 user(),
                 password(),
                 QString::number(freeFourDigitPort())};
    return QStringLiteral("/usr/bin/python3");
}

// ---- vsftpd ---------------------------------------------------------------

VsftpdServer::VsftpdServer()
    : FtpServerProcess(QStringLiteral("anonymous"), QStringLiteral("guest")) {}

bool VsftpdServer::isAvailable(QString &why) const {
    if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
        why = QStringLiteral("vsftpd is not installed");
        return false;
    }
    if (geteuid() != 0) {
        why = QStringLiteral("vsftpd needs root to chroot its anonymous user");
        return false;
    }
    return true;
}

QString VsftpdServer::prepare(QStringList &arguments) {
    // Chosen before the launch, because the configuration needs it and waitReady() connects to it
    // rather than reading it from a log.
    m_port = m_fourDigitPort ? freeFourDigitPort() : freePort();
    const QString emptyDir = workFolder() + QStringLiteral("/empty");
    QDir().mkpath(emptyDir);
    const QString config = workFolder() + QStringLiteral("/vsftpd.conf");
    // vsftpd accepts no spaces around the equals sign. background=NO keeps the server as the very
    // process m_process watches; if it detached, waitReady() would see its child end and give up.
    // max_per_ip=0 lifts the limit per address, which matters as every client here comes from
    // 127.0.0.1.
    const QStringList lines = {
        QStringLiteral("listen=YES"),
        QStringLiteral("listen_ipv6=NO"),
        QStringLiteral("listen_address=127.0.0.1"),
        QStringLiteral("listen_port=%1").arg(m_port),
        QStringLiteral("background=NO"),
        QStringLiteral("anonymous_enable=YES"),
        QStringLiteral("no_anon_password=NO"),
        QStringLiteral("anon_root=") + home(),
        QStringLiteral("ftp_username=ftp"),
        QStringLiteral("nopriv_user=nobody"),
        QStringLiteral("local_enable=NO"),
        QStringLiteral("write_enable=YES"),
        QStringLiteral("anon_upload_enable=YES"),
        QStringLiteral("anon_mkdir_write_enable=YES"),
        QStringLiteral("anon_other_write_enable=YES"),
        QStringLiteral("anon_world_readable_only=NO"),
        QStringLiteral("anon_umask=022"),
        QStringLiteral("secure_chroot_dir=") + emptyDir,
        QStringLiteral("seccomp_sandbox=NO"),
        QStringLiteral("port_enable=YES"),
        QStringLiteral("pasv_enable=YES"),
        QStringLiteral("pasv_address=127.0.0.1"),
        QStringLiteral("connect_from_port_20=NO"),
        QStringLiteral("xferlog_enable=NO"),
        QStringLiteral("syslog_enable=NO"),
        QStringLiteral("dual_log_enable=NO"),
        QStringLiteral("vsftpd_log_file=") + workFolder() + QStringLiteral("/vsftpd.log"),
        QStringLiteral("max_per_ip=0"),
        QStringLiteral("force_dot_files=YES"),
    };
    writeTextFile(config, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    arguments = {config};
    return QStringLiteral("/usr/sbin/vsftpd");
}

bool VsftpdServer::waitReady() {
    const QDeadlineTimer deadline(startMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(loopback), m_port);
        // Waits for the 220 greeting, since an accepted connection alone does not show that the
        // server is ready to talk. The deadline is checked between rounds only, so the last probe
        // may overrun it by about 1.5 s.
        if (probe.waitForConnected(500) && probe.waitForReadyRead(1000) &&
            probe.readLine().startsWith("220"))
            return true;
        QThread::msleep(pollMs);
    }
    return false;
}

std::unique_ptr<FtpServerProcess> makeFtpServer(const QString &name) {
    if (name == QStringLiteral("vsftpd"))
        return std::make_unique<VsftpdServer>();
    if (name == QStringLiteral("pyftpdlib_cp1252"))
        return std::make_unique<FaultyPyFtpdServer>(QStringLiteral("windows-1252"));
    // Every other name, a misspelled one included, gets the plain pyftpdlib server.
    return std::make_unique<PyFtpdServer>();
}

} // namespace testsupport
