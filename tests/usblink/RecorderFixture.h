#pragma once

// A receiver over the recorder stand-in, loaded as the program loads it:
// XP.DLL and Vista.DLL are copied from the build into a temporary installer
// folder and the receiver binds them from there. The stand-in's control
// functions come from the same loaded library, so tests steer the very
// recorder the receiver talks to.

#include "tests/support/RecorderControl.h"
#include "tests/support/FastClock.h"
#include "tests/support/TempInstallerFolder.h"
#include "usblink/TopfieldReceiver.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Ways a recorder may lay out its directory entries, all of which the
// receiver must read alike.
struct DeviceStyle {
    const char *name;
    int folderAttributes = 0;     // added to the attribute byte of every folder
    int nameFill = 0;             // fills the name field after the name's NUL
    int entriesPerPacket = 0;     // 0: the most
    bool dotDotOwnValues = false; // ".." entries with type, attributes, size and date of their own
};
void PrintTo(const DeviceStyle &style, std::ostream *os);
extern const DeviceStyle DeviceStyles[5];

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs the receiver (loading the library) and points the stand-in at the test's disk.
    void makeReceiver();
    // makeReceiver, then StartNotifyDevice with the recorder plugged in.
    void connectReceiver();

    // Files on the recorder's disk, by a '/'-separated path below its root.
    void writeRecorderFile(const QString &relative, const QByteArray &bytes = "data");
    void makeRecorderDir(const QString &relative);
    QString diskPath(const QString &relative) const;

    // Lays out the stand-in's entries in a style; the ".." entries of the
    // given folders take values of their own when the style says so.
    void applyStyle(const DeviceStyle &style, const QStringList &folders);

    // Records every event of the receiver by its name, in order.
    void recordEvents();
    // The operation must raise EPvrError with this code and message.
    static void expectPvrError(const std::function<void()> &operation, int code,
                               const char *message);

    // Handles events until the condition holds (a failing test rather than a hang).
    bool waitFor(const std::function<bool()> &condition, double seconds = 20.0);

    testsupport::TempInstallerFolder folder;
    testsupport::FastClock clock{50.0};
    std::unique_ptr<TTopfieldReceiver> receiver;
    RecorderControl recorder;
    QStringList events;
};
