/*
 * Prepares each test of the USB link and puts the shared state back afterwards. SetUp fills a
 * temporary folder with both libraries and selects the XP one, but loads nothing yet. makeReceiver
 * loads the library through the receiver's constructor, and the recorder control can bind to the
 * library handle from then on; connectReceiver goes one step further and runs detection. TearDown
 * works in the opposite order: the receiver, a transfer still under way, then the library.
 */
#include "RecorderFixture.h"

#include "platform/core/ErrorReport.h"
#include "platform/core/TimeSource.h"
#include "platform/core/Waits.h"
#include "platform/win/SharedLibrary.h"

#include <QDir>
#include <QElapsedTimer>

// Each row after the first changes one trait of the plain layout, so a failure points to that
// trait. Fields left out of a row keep the defaults of the struct.
const DeviceStyle DeviceStyles[5] = {
    {"plain"},
    {"foldersMarked", 0x10},
    {"nameFill", 0, 0xFF},
    {"threePerPacket", 0, 0, 3},
    {"dotDotOwnValues", 0, 0, 0, true},
};

// GoogleTest finds this overload by the argument's type and prints the style's name instead of its
// raw bytes.
void PrintTo(const DeviceStyle &style, std::ostream *os) {
    *os << style.name;
}

void RecorderTest::applyStyle(const DeviceStyle &style, const QStringList &folders) {
    recorder.setFolderAttributes(style.folderAttributes);
    recorder.setNameFill(style.nameFill);
    recorder.setEntriesPerPacket(style.entriesPerPacket);
    if (!style.dotDotOwnValues)
        return;
    for (const QString &folder : folders) {
        const QByteArray dotDot = folder.toLatin1() + "\\..";
        recorder.setEntryType(dotDot.constData(), 2);
        recorder.setAttributes(dotDot.constData(), faReadOnly | faArchive);
        // This size, 4886718345, does not fit into 32 bits.
        recorder.setEntrySize(dotDot.constData(), 0x123456789);
        recorder.setEntryStamp(dotDot.constData(), tfdllex::MakeMjd(1990, 5, 5), 10, 11, 12);
    }
}

void RecorderTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("XP.DLL")));
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("Vista.DLL")));
    folder.makeDir(QStringLiteral("Disk/ProgramFiles"));
    tfdllex::SetLibraryFolder(folder.path());
    // The choice is kept outside the fixture and outlives a test, so a test that selected Vista
    // must not affect the next one.
    tfdllex::SelectVistaDriver(false);
    platform::ErrorReport::clearRecorded();
}

void RecorderTest::TearDown() {
    receiver.reset();
    // Lets a transfer thread that is still finishing post into a window that is gone.
    if (recorder.transferRunning) {
        recorder.releaseTransfer();
        // The library may not be unloaded while its transfer thread still runs code in it, so the
        // wait comes before UnloadTFDLL.
        waitFor([this] { return !recorder.transferRunning(); }, 20.0);
    }
    tfdllex::UnloadTFDLL();
    platform::ErrorReport::clearRecorded();
}

void RecorderTest::makeReceiver() {
    receiver = std::make_unique<TTopfieldReceiver>(nullptr);
    ASSERT_TRUE(receiver->FDLLLoaded);
    ASSERT_TRUE(recorder.bind(tfdllex::TFDLLHandle));
    recorder.setDiskFolder(QFile::encodeName(folder.filePath(QStringLiteral("Disk"))).constData());
}

void RecorderTest::connectReceiver() {
    makeReceiver();
    receiver->StartNotifyDevice();
    ASSERT_TRUE(receiver->FConnected);
    // Identification and the turbo mode setting have already talked to the recorder; a test should
    // count just its own requests.
    recorder.resetCounters();
}

void RecorderTest::writeRecorderFile(const QString &relative, const QByteArray &bytes) {
    folder.writeFile(QStringLiteral("Disk/") + relative, bytes);
}

void RecorderTest::makeRecorderDir(const QString &relative) {
    folder.makeDir(QStringLiteral("Disk/") + relative);
}

QString RecorderTest::diskPath(const QString &relative) const {
    return folder.filePath(QStringLiteral("Disk/") + relative);
}

// Needs an existing receiver, so it is called after makeReceiver. Events are appended in the order
// they fire, and each handler also checks that the receiver passed itself as sender.
void RecorderTest::recordEvents() {
    auto record = [this](const char *name) {
        return [this, name](QObject *sender) {
            EXPECT_EQ(sender, receiver.get());
            events.append(QString::fromLatin1(name));
        };
    };
    receiver->OnBeforeNotifyDevice = record("BeforeNotifyDevice");
    receiver->OnTryNotifyDevice = record("TryNotifyDevice");
    receiver->OnAfterNotifyDevice = record("AfterNotifyDevice");
    receiver->OnDeviceRemoved = record("DeviceRemoved");
    receiver->OnBeforeCopyFile = record("BeforeCopyFile");
    receiver->OnAfterCopyFile = record("AfterCopyFile");
    receiver->OnCopyFileFailed = record("CopyFileFailed");
}

// Exceptions of other types are not caught here and reach the test framework.
void RecorderTest::expectPvrError(const std::function<void()> &operation, int code,
                                  const char *message) {
    try {
        operation();
        ADD_FAILURE() << "no EPvrError was raised; expected: " << message;
    } catch (const EPvrError &e) {
        EXPECT_EQ(e.errorCode(), code);
        EXPECT_EQ(e.message(), QString::fromLatin1(message));
    }
}

bool RecorderTest::waitFor(const std::function<bool()> &condition, double seconds) {
    // Some conditions (a transfer's percentage) change without an event, so
    // the wait wakes every few real milliseconds to look again.
    QElapsedTimer real;
    real.start();
    // The wait takes its timeout in scaled time: at a speed of 50 the slice is 0.25 seconds, which
    // pass in 5 real milliseconds. The overall limit below is in real time.
    const double slice = 0.005 * platform::TimeSource::speed();
    while (real.elapsed() < qint64(seconds * 1000)) {
        if (platform::waitUntilOrTimeout(condition, slice))
            return true;
    }
    // One last look, for a condition that came true just as the time ran out.
    return condition();
}
