#pragma once

#include "InstallerRun.h"
#include "RecorderControl.h"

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

} // namespace testsupport
