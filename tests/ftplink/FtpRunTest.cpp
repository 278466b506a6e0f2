// Whole installer runs over FTP servers that misbehave in one ordinary way
// each: every run ends with the Close button and its log, and its result says
// what happened on the server.
#include "engine/MainForm.h"
#include "platform/core/ErrorReport.h"
#include "platform/ftp/FtpHostLookup.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/StartOrSkip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

using testsupport::FaultyPyFtpdServer;
using testsupport::FtpServerProcess;
using testsupport::InstallerRun;
using testsupport::startOrSkip;

namespace {

// A returning user's installer: the settings file names the server and
// switches the configuration screens off.
struct FtpInstallerRun : InstallerRun {
    FtpInstallerRun(const QByteArray &script, double clockSpeed, const FtpServerProcess &server,
                    const QString &host = QStringLiteral("127.0.0.1"))
        : InstallerRun(clockSpeed) {
        folder.writeFile(QStringLiteral("Installer.cfg"), script);
        folder.writeFile(QStringLiteral("Source/a.tap"), QByteArray(30000, 'a'));
        useServer(host, server.port(), server.user(), server.password());
    }

    // An IPv4 address goes into the address fields, anything else is a host name.
    void useServer(const QString &host, quint16 port, const QString &user,
                   const QString &password) {
        const QStringList parts = host.split(QLatin1Char('.'));
        const bool address = QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
        QString ini = QStringLiteral("[Comms Settings]\r\nMode=2\r\n[FTP Settings]\r\n");
        for (int i = 0; address && i < 4; ++i)
            ini += QStringLiteral("IP Field %1=%2\r\n").arg(i + 1).arg(parts[i]);
        ini += QStringLiteral("Server Name=%1\r\nIDType=%2\r\nPort=%3\r\nUsername=%4\r\n"
                              "Password=%5\r\n[Application Settings]\r\nNoConfigScreens=1\r\n")
                   .arg(host)
                   .arg(address ? 0 : 1)
                   .arg(port)
                   .arg(user, password);
        folder.writeText(QStringLiteral("Pellwick.ini"), ini);
    }

    // Starts the run with no error report yet; whether DoInstall came to its end.
    bool runToItsEnd() {
        platform::ErrorReport::clearRecorded();
        start();
        return waitFinished(120000);
    }
    std::string shownLog() const { return log().join(QLatin1Char('\n')).toStdString(); }
};

// What the user meets at the end: the result in the log, the error reports
// expected and no other, the Close button on top, and the log file once the
// close box is clicked.
void expectEndedRun(InstallerRun &run, bool failed, const QStringList &lines,
                    const QString &title = QStringLiteral("Unknown TAP"),
                    const QStringList &reports = {}) {
    TMainForm &f = *run.form;
    const QStringList log = run.log();
    const std::string shown = log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.state().InstallFailed, failed) << shown;
    EXPECT_TRUE(log.contains(failed ? QStringLiteral("Sorry - not completed satisfactorily")
                                    : QStringLiteral("Completed satisfactorily")))
        << shown;
    for (const QString &line : lines)
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\nin\n" << shown;
    EXPECT_EQ(platform::ErrorReport::recorded(), reports);
    ASSERT_FALSE(f.CloseButton->isHidden());
    const QPoint middle = f.CloseButton->mapTo(&f, f.CloseButton->rect().center());
    EXPECT_EQ(f.childAt(middle), f.CloseButton);
    EXPECT_TRUE(f.close());
    const QStringList written = run.logFile(title);
    EXPECT_EQ(written.value(0), QStringLiteral("Log file for installation of ") + title);
    for (const QString &line : lines)
        EXPECT_TRUE(written.contains(line)) << line.toStdString();
}

const char *const copyAndCheckScript = "MsgTime: 0\n"
                                       "CopyFile: a.tap to \\ProgramFiles\\\n"
                                       "MkDir: \\ProgramFiles\\New\\\n"
                                       "CopyFile: a.tap to \\ProgramFiles\\New\\\n"
                                       "FileConditional: #:\\ProgramFiles\\New\\a.tap\n"
                                       "ShowMessage: both copies are there\n"
                                       "EndCondition:\n";

const char *const unlistableFolderScript = "MsgTime: 0\n"
                                           "FileConditional: #:\\ProgramFiles\\%1\\a.tap\n"
                                           "ShowMessage: never shown\n"
                                           "EndCondition:\n"
                                           "MkDir: \\ProgramFiles\\After\\\n";

struct FaultCase {
    const char *name;
    const char *fault; // of tests/support/faulty_ftpd.py
    QByteArray script;
    QStringList folders; // made on the server first
    bool failed;
    QStringList lines;    // in the log
    QStringList uploaded; // remote files that must exist afterwards
};

void PrintTo(const FaultCase &c, std::ostream *out) {
    *out << c.name;
}

class FtpFaultRun : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FtpFaultRun, endsWithTheCloseButtonTheLogAndWhatHappened) {
    const FaultCase &c = GetParam();
    FaultyPyFtpdServer server(QString::fromLatin1(c.fault));
    if (!startOrSkip(server, c.folders))
        return;
    FtpInstallerRun run(c.script, 20.0, server);
    ASSERT_TRUE(run.runToItsEnd()) << run.shownLog();
    expectEndedRun(run, c.failed, c.lines);
    for (const QString &file : c.uploaded)
        EXPECT_EQ(QFileInfo(server.localPath(file)).size(), 30000) << file.toStdString();
}

// A fault the client must ride out: the whole script succeeds.
FaultCase riddenOut(const char *name, const char *fault) {
    return {name,
            fault,
            copyAndCheckScript,
            {QStringLiteral("/ProgramFiles")},
            false,
            {QStringLiteral("Successfully copied \"a.tap\" to \"#:\\ProgramFiles\\a.tap\""),
             QStringLiteral("Successfully copied \"a.tap\" to \"#:\\ProgramFiles\\New\\a.tap\""),
             QStringLiteral("both copies are there")},
            {QStringLiteral("/ProgramFiles/a.tap"), QStringLiteral("/ProgramFiles/New/a.tap")}};
}

// A folder whose listing never ends cannot be listed, and the connection ends.
FaultCase unlistable(const char *name, const char *fault, const QString &folder) {
    return {name,
            fault,
            QString::fromLatin1(unlistableFolderScript).arg(folder).toLatin1(),
            {QStringLiteral("/ProgramFiles/") + folder},
            true,
            {QStringLiteral("Not Found: #:\\ProgramFiles\\%1\\a.tap").arg(folder),
             QStringLiteral("Error: Failed to make directory \"#:\\ProgramFiles\\After\"")},
            {}};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FtpFaultRun,
    ::testing::Values(
        riddenOut("transferEndSentTwice", "double-226"),
        riddenOut("multiLineCurrentFolder", "multiline-257"),
        unlistable("endlessListing", "endless-listing", QStringLiteral("Endless")),
        unlistable("tricklingListing", "trickle-listing", QStringLiteral("Trickle")),
        FaultCase{
            "uploadRefusedAfterItsData",
            "stor-552",
            "MsgTime: 0\nCopyFile: a.tap to \\ProgramFiles\\\nMkDir: \\ProgramFiles\\New\\\n",
            {QStringLiteral("/ProgramFiles")},
            true,
            {QStringLiteral("Error: Failed to copy \"a.tap\" to \"#:\\ProgramFiles\\a.tap\"")},
            {}}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return info.param.name; });

// Puts a name service of the test's own in place for its lifetime.
class NameService {
public:
    NameService(const QString &host, QList<QHostAddress> addresses) {
        platform::setFtpNameService([host, addresses](const QString &name) {
            return name == host ? addresses : QList<QHostAddress>();
        });
    }
    ~NameService() { platform::setFtpNameService({}); }
    NameService(const NameService &) = delete;
    NameService &operator=(const NameService &) = delete;
};

// The recorder's name has two addresses; the first takes the connection and
// never greets. The second gets its turn within the log-on bound.
TEST(FtpRun, hostNameWithASilentFirstAddress_logsOnAtTheNext) {
    auto server = testsupport::makeFtpServer(QStringLiteral("pyftpdlib"));
    server->useFourDigitPort();
    if (!startOrSkip(*server, {QStringLiteral("/ProgramFiles")}))
        return;
    testsupport::ScriptedFtpServer::Behaviour silent;
    silent.greet = false;
    testsupport::ScriptedFtpServer mute(silent, QHostAddress(QStringLiteral("127.0.0.2")),
                                        server->port());
    const NameService names(
        QStringLiteral("toppy.test"),
        {QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.1"))});
    // Slow enough that the half of the log-on bound left for the second
    // address is ample for a log-on on a busy machine.
    FtpInstallerRun run("MsgTime: 0\nCopyFile: a.tap to \\ProgramFiles\\\n", 5.0, *server,
                        QStringLiteral("toppy.test"));
    ASSERT_TRUE(run.runToItsEnd()) << run.shownLog();
    expectEndedRun(
        run, false,
        {QStringLiteral(
             "Trying to open FTP connection to server: \"toppy.test\", User: \"tester\", "
             "and port %1")
             .arg(server->port()),
         QStringLiteral("Successfully copied \"a.tap\" to \"#:\\ProgramFiles\\a.tap\"")});
    EXPECT_EQ(mute.connections(), 1);
    EXPECT_EQ(QFileInfo(server->localPath(QStringLiteral("/ProgramFiles/a.tap"))).size(), 30000);
}

// With the password "p", a server's error text keeps every "p" of its own:
// the run ends as failed with the server's reply as it came.
TEST(FtpRun, unreadableFolderWithAOneLetterPassword_reportsTheServersTextUnchanged) {
    FaultyPyFtpdServer server(QStringLiteral("pwd-451"), QStringLiteral("p"));
    if (!startOrSkip(server, {QStringLiteral("/ProgramFiles/Locked")}))
        return;
    FtpInstallerRun run("MsgTime: 0\nMkDir: \\ProgramFiles\\Locked\\New\\\n", 20.0, server);
    ASSERT_TRUE(run.runToItsEnd()) << run.shownLog();
    const QString reply = QStringLiteral("451 Local error in processing");
    expectEndedRun(run, true, {QStringLiteral("Communicating with Toppy OK"), reply},
                   QStringLiteral("Unknown TAP"), {reply});
}

// vsftpd keeps the bytes of names as they came: the recorder's disk holds
// the Windows-1252 form of the script's names, and a name that has none is
// refused with its statement's failure message instead of arriving with a '?'.
TEST(FtpRun, namesReachTheRecorderInWindows1252_orAreRefused) {
    auto server = testsupport::makeFtpServer(QStringLiteral("vsftpd"));
    server->useFourDigitPort();
    if (!startOrSkip(*server, {QStringLiteral("/ProgramFiles")}))
        return;
    FtpInstallerRun run("Title: Code page\n"
                        "MsgTime: 0\n"
                        "CopyFile: Grüße €.tap to \\ProgramFiles\\\n"
                        "MkDir: \\ProgramFiles\\Café\\\n"
                        "CopyFile: Grüße €.tap to \\ProgramFiles\\Café\\\n"
                        "FileConditional: #:\\ProgramFiles\\Café\\Grüße €.tap\n"
                        "ShowMessage: found again\n"
                        "EndCondition:\n"
                        "CopyFile: Grüße €.tap to \\ProgramFiles\\Ωmega.tap\n"
                        "MkDir: \\ProgramFiles\\Ω\\\n",
                        20.0, *server);
    run.folder.writeFile(QStringLiteral("Source/Grüße €.tap"), QByteArray(30000, 'g'));
    ASSERT_TRUE(run.runToItsEnd()) << run.shownLog();
    expectEndedRun(
        run, true,
        {QStringLiteral("Successfully copied \"Grüße €.tap\" to \"#:\\ProgramFiles\\Grüße €.tap\""),
         QStringLiteral(
             "Successfully copied \"Grüße €.tap\" to \"#:\\ProgramFiles\\Café\\Grüße €.tap\""),
         QStringLiteral("found again"),
         QStringLiteral("Error: Failed to copy \"Grüße €.tap\" to \"#:\\ProgramFiles\\Ωmega.tap\""),
         QStringLiteral("Error: Failed to make directory \"#:\\ProgramFiles\\Ω\"")},
        QStringLiteral("Code page"));
    const QByteArray uploaded = "Gr\xFC\xDF"
                                "e \x80.tap";
    EXPECT_EQ(server->diskNames("/ProgramFiles"), QList<QByteArray>({"Caf\xE9", uploaded}));
    EXPECT_EQ(server->diskNames("/ProgramFiles/Caf\xE9"), QList<QByteArray>({uploaded}));
}

} // namespace
