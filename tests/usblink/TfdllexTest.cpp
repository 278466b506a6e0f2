/*
 * Checks how the library's functions are bound by name, and how the receiver behaves when the
 * library or single functions are absent. The first tests call LoadTFDLL and UnloadTFDLL directly
 * on the folder that the fixture prepared; the later ones work through a receiver. To simulate an
 * absent function, a guard object sets its global entry variable to null for the length of a
 * scope. Because these variables are shared by the whole process, the guard has to restore them
 * before other code relies on them.
 */
#include "RecorderFixture.h"

#include "platform/core/ErrorReport.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {
// Stops at the first entry that disagrees. A library bound in part therefore fails both the check
// for true and the check for false.
bool everyEntryIs(bool bound) {
    for (const char *name : tfdllex::EntryNames) {
        if ((tfdllex::EntryAddress(name) != nullptr) != bound)
            return false;
    }
    return true;
}
} // namespace

using Tfdllex = RecorderTest;

TEST_F(Tfdllex, load_bindsAll25EntriesByName) {
    tfdllex::LoadTFDLL(false);
    EXPECT_TRUE(tfdllex::IsTFDLLLoaded());
    EXPECT_TRUE(everyEntryIs(true));
    // The typed variable and the lookup by name must lead to the same function; a name assigned to
    // the wrong variable would show here.
    EXPECT_EQ(reinterpret_cast<void *>(tfdllex::UsbTaskFileReceivePosi),
              tfdllex::EntryAddress("UsbTaskFileReceivePosi"));
}

TEST_F(Tfdllex, vistaChosen_onlyXpPresent_loadsNothing) {
    QFile::remove(folder.filePath(QStringLiteral("Vista.DLL")));
    // Selecting sets the choice but loads nothing; LoadTFDLL takes the variant as its argument.
    tfdllex::SelectVistaDriver(true);
    EXPECT_TRUE(tfdllex::VistaDriver());
    tfdllex::LoadTFDLL(tfdllex::VistaDriver());
    EXPECT_FALSE(tfdllex::IsTFDLLLoaded());
    EXPECT_TRUE(everyEntryIs(false));
}

TEST_F(Tfdllex, xpChosen_onlyVistaPresent_hasNoFallback) {
    QFile::remove(folder.filePath(QStringLiteral("XP.DLL")));
    tfdllex::LoadTFDLL(false);
    EXPECT_FALSE(tfdllex::IsTFDLLLoaded());
}

// The build's own XP.DLL still exists, since the fixture merely copied it, so a search outside the
// given folder could find it. The second half shows that a failed load does not block a later one.
TEST_F(Tfdllex, libraryIsLookedUpInTheInstallerFolderOnly) {
    QFile::remove(folder.filePath(QStringLiteral("XP.DLL")));
    tfdllex::SetLibraryFolder(folder.filePath(QStringLiteral("Disk")));
    tfdllex::LoadTFDLL(false);
    EXPECT_FALSE(tfdllex::IsTFDLLLoaded());
    tfdllex::SetLibraryFolder(folder.path());
    tfdllex::LoadTFDLL(true);
    EXPECT_TRUE(tfdllex::IsTFDLLLoaded());
}

TEST_F(Tfdllex, unload_clearsTheHandleAndEveryEntry) {
    tfdllex::LoadTFDLL(false);
    tfdllex::UnloadTFDLL();
    EXPECT_FALSE(tfdllex::IsTFDLLLoaded());
    EXPECT_EQ(tfdllex::TFDLLHandle, nullptr);
    EXPECT_TRUE(everyEntryIs(false));
}

// The library's lifetime is not tied to the receiver, which is why the fixture's TearDown unloads
// it itself.
TEST_F(Tfdllex, receiverDestruction_leavesTheLibraryLoaded) {
    makeReceiver();
    receiver.reset();
    EXPECT_TRUE(tfdllex::IsTFDLLLoaded());
}

TEST_F(Tfdllex, receiverLoadsTheChosenVariant) {
    // With XP.DLL gone, a successful load can only come from Vista.DLL.
    QFile::remove(folder.filePath(QStringLiteral("XP.DLL")));
    tfdllex::SelectVistaDriver(true);
    makeReceiver();
    EXPECT_TRUE(receiver->FDLLLoaded);
    tfdllex::SelectVistaDriver(false);
}

TEST_F(Tfdllex, standInHelpers_bigEndianCrc16ArcAndMjd) {
    tfdllex::LoadTFDLL(false);
    const QByteArray check("123456789");
    // 0xBB3D is the published check value of CRC-16/ARC for the digits 1 to 9.
    EXPECT_EQ(tfdllex::GetCrc16(check.constData(), int(check.size())), 0xBB3D);
    uint8_t bytes[4] = {};
    tfdllex::Put16bit(bytes, 0x1234);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(tfdllex::Get16bit(bytes), 0x1234);
    const uint8_t word[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // The top bit of this value is set, so the comparison is made between unsigned numbers.
    EXPECT_EQ(uint32_t(tfdllex::Get32bit(word)), 0xDEADBEEFu);
    uint16_t year = 0;
    uint8_t month = 0, day = 0, weekDay = 0;
    // 2024-03-15 was a Friday: the fifth output counts from 0 on Sunday.
    tfdllex::ExtractMjd(tfdllex::MakeMjd(2024, 3, 15), &year, &month, &day, &weekDay);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 15);
    EXPECT_EQ(weekDay, 5);
    // Modified Julian dates count days from 17 November 1858, which is day 0; 2024-03-15 above is
    // day 60384.
    EXPECT_EQ(tfdllex::MakeMjd(1858, 11, 17), 0);
}

namespace {
// Clears one entry variable, as a library lacking that name would leave it.
class MissingEntry {
public:
    // A template, because each entry variable has its own function pointer type. The variable is
    // viewed as a plain pointer slot, and its value is saved before it is cleared.
    template <typename F>
    explicit MissingEntry(F &entry) : m_slot(reinterpret_cast<void **>(&entry)), m_saved(*m_slot) {
        *m_slot = nullptr;
    }
    ~MissingEntry() { *m_slot = m_saved; }
    // Not copyable: a copy would write the saved pointer back when it is destroyed, possibly while
    // the original should still keep the entry cleared.
    MissingEntry(const MissingEntry &) = delete;
    MissingEntry &operator=(const MissingEntry &) = delete;

private:
    // Must stay declared before m_saved, whose initializer reads through it.
    void **m_slot;
    void *m_saved;
};
} // namespace

TEST_F(Tfdllex, missingExchangeEntry_failsLikeARefusedRequest) {
    connectReceiver();
    writeRecorderFile(QStringLiteral("ProgramFiles/a.tap"));
    // These are factories rather than guards, so that one entry at a time is cleared: the guard is
    // made at the start of a pass and restores its entry at the end of it.
    const std::function<MissingEntry *()> cases[] = {
        [] { return new MissingEntry(tfdllex::UsbCommandSend); },
        [] { return new MissingEntry(tfdllex::UsbRead); },
        [] { return new MissingEntry(tfdllex::GetCrc16); },
        [] { return new MissingEntry(tfdllex::Get16bit); },
        [] { return new MissingEntry(tfdllex::Get32bit); },
    };
    for (const auto &make : cases) {
        std::unique_ptr<MissingEntry> missing(make());
        TTopfieldSearchRec f;
        // 0xF0004 is PvrErrorCode::NothingReceived, the same result as when the recorder gives no
        // answer.
        EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*"), 0, f), 0xF0004);
        EXPECT_FALSE(receiver->FileExists(QStringLiteral("#:\\ProgramFiles\\a.tap")));
        EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\a.tap")));
        int code = 0;
        EXPECT_FALSE(receiver->SendDelete(QStringLiteral("\\ProgramFiles\\a.tap"), code));
        EXPECT_EQ(code, 0xF0004);
    }
    {
        // Without date conversion no directory can be listed.
        MissingEntry missing(tfdllex::ExtractMjd);
        TTopfieldSearchRec f;
        EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*"), 0, f), 0xF0004);
        // DeleteFile looks the file up before it sends a delete request, so without a listing it
        // stops at the lookup.
        EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\a.tap")));
    }
    {
        MissingEntry missing(tfdllex::Put16bit);
        int code = 0;
        EXPECT_FALSE(receiver->SendMakeDir(QStringLiteral("\\New"), code));
        EXPECT_EQ(code, 0xF0004);
        EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:\\New")));
    }
    // The counters were reset by connectReceiver, so this covers the attempts above: no request to
    // make a folder went out. The file's survival shows the same for the deletions.
    EXPECT_EQ(recorder.requestCount(PacketCode::MakeDirectory), 0);
    EXPECT_TRUE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/a.tap"))));
}

TEST_F(Tfdllex, missingTaskEntries_copyDoesNotStart) {
    connectReceiver();
    recordEvents();
    folder.writeFile(QStringLiteral("PC/a"), "x");
    writeRecorderFile(QStringLiteral("ProgramFiles/b"));
    {
        MissingEntry send(tfdllex::UsbTaskFileSend);
        MissingEntry receive(tfdllex::UsbTaskFileReceive);
        MissingEntry percent(tfdllex::UsbTaskGetPercent);
        EXPECT_FALSE(receiver->CopyFile(folder.filePath(QStringLiteral("PC/a")),
                                        QStringLiteral("#:\\ProgramFiles\\a")));
        EXPECT_FALSE(receiver->CopyFile(QStringLiteral("#:\\ProgramFiles\\b"),
                                        folder.filePath(QStringLiteral("PC/b"))));
        // The receiver is connected, so this 0 comes from the absent entry and not from the check
        // for a connection.
        EXPECT_EQ(receiver->GetCopyPercent(), 0);
    }
    EXPECT_FALSE(receiver->FCopying);
    // Each attempt announces itself before the library is asked. A copy that does not start
    // reports neither an end nor a failure event.
    EXPECT_EQ(events,
              QStringList({QStringLiteral("BeforeCopyFile"), QStringLiteral("BeforeCopyFile")}));
}

TEST_F(Tfdllex, missingDetectionEntries_recorderIsNotFound) {
    makeReceiver();
    recordEvents();
    MissingEntry pnp(tfdllex::StartPnpNotice);
    MissingEntry open(tfdllex::TryDeviceOpen);
    receiver->StartNotifyDevice();
    // Without plug and play notices the receiver falls back to polling, which the second event
    // announces.
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeNotifyDevice"),
                                   QStringLiteral("TryNotifyDevice")}));
    // Timer id 1 is the receiver's polling timer. The tick is accepted, but without TryDeviceOpen
    // it leads to no arrival.
    receiver->window()->send(PW_WM_TIMER, 1, 0);
    EXPECT_FALSE(receiver->FConnected);
    {
        MissingEntry ids(tfdllex::GetDeviceVidPid);
        // Claims an arrival although the recorder cannot be identified. The exception this raises
        // in the window procedure ends up in the error report instead of reaching the test.
        receiver->window()->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
        EXPECT_FALSE(receiver->FConnected);
        EXPECT_EQ(platform::ErrorReport::recorded(),
                  QStringList({QStringLiteral("Can not connect to Receiver.")}));
    }
}

TEST_F(Tfdllex, standInDefaults_diskBesideTheLibraryAndPluggedIn) {
    receiver = std::make_unique<TTopfieldReceiver>(nullptr);
    ASSERT_TRUE(recorder.bind(tfdllex::TFDLLHandle));
    EXPECT_EQ(recorder.isPlugged(), 1);
    char disk[1024] = {};
    recorder.getDiskFolder(disk, sizeof disk);
    // Canonical paths are compared, so that a different spelling of the same folder makes no
    // difference.
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(disk)).canonicalFilePath(),
              QFileInfo(folder.filePath(QStringLiteral("Recorder"))).canonicalFilePath());
    // The default disk has the recorder's top folders, so the communication check finds one.
    receiver->StartNotifyDevice();
    EXPECT_TRUE(receiver->DirectoryExists(QStringLiteral("\\ProgramFiles")));
}
