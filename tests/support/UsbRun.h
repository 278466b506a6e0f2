#pragma once

#include "InstallerRun.h"
#include "RecorderControl.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

// An installer folder with the recorder stand-in beside the program, bound for
// the test to steer; the recorder's disk is the folder "Recorder" beside it.
struct UsbRun : InstallerRun {
    explicit UsbRun(const QByteArray &script, double clockSpeed = 50.0) : InstallerRun(clockSpeed) {
        folder.writeFile(QStringLiteral("Installer.cfg"), script);
        EXPECT_TRUE(folder.copyFromBinDir(QStringLiteral("XP.DLL")));
        EXPECT_TRUE(folder.copyFromBinDir(QStringLiteral("Vista.DLL")));
        EXPECT_TRUE(bindRecorderControl(folder.filePath(QStringLiteral("XP.DLL")), recorder));
    }
    // The USB item without the configuration screens.
    void skipScreens() const {
        folder.writeFile(
            QStringLiteral("Pellwick.ini"),
            "[Comms Settings]\r\nMode=0\r\n[Application Settings]\r\nNoConfigScreens=1\r\n");
    }
    QString disk(const QString &relative) const {
        return folder.filePath(QStringLiteral("Recorder/") + relative);
    }
    RecorderControl recorder;
};

// A busy USB run: a 300 kB copy up, a 70 kB copy down, a new folder, a file
// test and a delete, each ordinary message shown for 0.1 s, without screens.
struct BusyUsbRun : UsbRun {
    explicit BusyUsbRun(double clockSpeed = 10.0)
        : UsbRun("MsgTime: 0.05\n"
                 "CopyFile: big.tap to \\ProgramFiles\\\n"
                 "CopyFile: #:\\DataFiles\\rec.rec to rec.rec\n"
                 "MkDir: \\ProgramFiles\\NewDir\\\n"
                 "FileConditional: #:\\ProgramFiles\\big.tap\n"
                 "ShowMessage: found it\n"
                 "EndCondition:\n"
                 "DeleteFile: \\ProgramFiles\\old.tap\n",
                 clockSpeed) {
        skipScreens();
        folder.writeFile(QStringLiteral("Source/big.tap"), QByteArray(300000, 'u'));
        folder.writeFile(QStringLiteral("Recorder/DataFiles/rec.rec"), QByteArray(70000, 'd'));
        folder.writeFile(QStringLiteral("Recorder/ProgramFiles/old.tap"), "old");
    }
    // Every statement of the script has done its work.
    void expectScriptDone() const {
        EXPECT_EQ(folder.readFile(QStringLiteral("Recorder/ProgramFiles/big.tap")),
                  QByteArray(300000, 'u'));
        EXPECT_EQ(folder.readFile(QStringLiteral("rec.rec")), QByteArray(70000, 'd'));
        EXPECT_TRUE(QFileInfo(disk(QStringLiteral("ProgramFiles/NewDir"))).isDir());
        EXPECT_FALSE(QFileInfo::exists(disk(QStringLiteral("ProgramFiles/old.tap"))));
    }
};

} // namespace testsupport
