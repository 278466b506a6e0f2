#pragma once

// Whole runs over the USB link (the recorder stand-in) and the FTP link (a
// real FTP server), chosen and filled in on the configuration screens.
#include "engine/MainForm.h"
#include "engine/MaskEdit.h"
#include "engine/RadioGroup.h"
#include "tests/support/FtpServerProcess.h"
#include "tests/support/InstallerRun.h"
#include "tests/support/RecorderControl.h"
#include "tests/support/StartOrSkip.h"
#include "tests/support/UsbRun.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// The user picks a link item on the comms screen, and fills the FTP screen: a
// hook for ScriptedUser, which a test may call from a hook of its own.
inline std::function<bool(TMainForm &)> linkChoice(int item, const QStringList &ftpFields = {}) {
    return [item, ftpFields](TMainForm &f) {
        if (!f.CommsSeln->isHidden() && !f.ContinueButton->isHidden()) {
            f.CommsSeln->setItemIndex(item);
            return false; // the user then clicks Continue
        }
        if (!f.FtpSettings->isHidden() && !f.ContinueButton->isHidden() && !ftpFields.isEmpty()) {
            QLineEdit *fields[] = {f.IPA1, f.IPA2, f.IPA3, f.IPA4, f.port, f.UserName, f.Password};
            for (int i = 0; i < ftpFields.size(); ++i)
                fields[i]->setText(ftpFields.at(i));
        }
        return false;
    };
}

inline void chooseLink(ScriptedUser &user, int item, const QStringList &ftpFields = {}) {
    user.setHook(linkChoice(item, ftpFields));
}

// A pyftpdlib server on a port the port field takes; none when the test is
// skipped or failed by startOrSkip, and the test then returns.
inline std::unique_ptr<FtpServerProcess> startPyFtpd() {
    auto server = makeFtpServer(QStringLiteral("pyftpdlib"));
    server->useFourDigitPort();
    if (!startOrSkip(*server))
        return nullptr;
    return server;
}

// The FTP screen's fields for the server: 127.0.0.1, its port, its user and a password.
inline QStringList ftpFields(const FtpServerProcess &server, const QString &password) {
    return {QStringLiteral("127"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("1"),
            QString::number(server.port()),
            server.user(),
            password};
}

// The sounds a run played, in order, when every sound file of the installer's
// folder holds no wave data (writeBrokenSounds): each play leaves its error
// line in the log.
inline QStringList playedSounds(const QStringList &log) {
    QStringList sounds;
    for (const QString &line : log.filter(QStringLiteral("Sound generation error message: "))) {
        const qsizetype at = line.indexOf(QStringLiteral(" with file \""));
        sounds << line.mid(at + 12).chopped(1);
    }
    return sounds;
}

inline void writeBrokenSounds(const TempInstallerFolder &folder) {
    for (const char *sound : {"Log On.wav", "Comms OK.wav", "Copy_Delete Ok.wav",
                              "Copy_Delete Fail.wav", "MkDir_DelDir Ok.wav",
                              "MkDir_DelDir Fail.wav", "Install Success.wav", "Install Error.wav"})
        folder.writeFile(QString::fromLatin1(sound), "no wave");
}

} // namespace testsupport
