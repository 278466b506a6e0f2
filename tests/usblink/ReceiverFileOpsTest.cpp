/*
 * Runs the receiver's path operations against a simulated recorder whose disk is an ordinary
 * folder, once for each device style. A call is judged from several sides: its return value, the
 * packets the recorder counted, and what is left in the folder. The operations look before they
 * act, so a target that the recorder's listing rules out is refused with no change request, while
 * a request that was sent and failed is tried again. SetUp connects, fills the disk and zeroes the
 * counters last, so the counts hold only what a test itself causes.
 */
#include "RecorderFixture.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The operations over each way a recorder may lay out its entries.
class ReceiverFileOps : public RecorderTest, public ::testing::WithParamInterface<DeviceStyle> {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        connectReceiver();
        // The list also names directories that single tests make later (HasHidden, HasDir, Bad),
        // so their style is set before they appear on the disk.
        applyStyle(GetParam(),
                   {QStringLiteral("\\ProgramFiles"), QStringLiteral("\\ProgramFiles\\Settings"),
                    QStringLiteral("\\Gone"), QStringLiteral("\\HasHidden"),
                    QStringLiteral("\\HasDir"), QStringLiteral("\\HasDir\\Empty"),
                    QStringLiteral("\\Bad")});
        writeRecorderFile(QStringLiteral("ProgramFiles/abc.tap"));
        writeRecorderFile(QStringLiteral("ProgramFiles/locked.tap"));
        recorder.setAttributes("\\ProgramFiles\\locked.tap", faReadOnly);
        makeRecorderDir(QStringLiteral("ProgramFiles/Settings"));
        makeRecorderDir(QStringLiteral("Gone"));
        writeRecorderFile(QStringLiteral("Plain"));
        recorder.resetCounters();
    }
    long requests(uint32_t code) const { return recorder.requestCount(code); }
    // Looks at the folder behind the recorder and not through the receiver, so a wrong answer from
    // the receiver cannot hide a wrong effect.
    bool onDisk(const QString &relative) const { return QFileInfo::exists(diskPath(relative)); }
};
} // namespace

TEST_P(ReceiverFileOps, directoryExists_table) {
    struct Case {
        const char *path;
        bool expected;
    };
    // The path has to name an entry: a trailing backslash leaves no last name and gives false, as
    // do "#:" and the empty path. The drive prefix may be left out, and the last part may be a
    // mask, so Prog* finds ProgramFiles. A file of the right name is not enough.
    const Case cases[] = {
        {"#:\\ProgramFiles", true},
        {"\\ProgramFiles", true},
        {"#:\\ProgramFiles\\", false},
        {"#:", false},
        {"", false},
        {"#:\\Plain", false},
        {"#:\\Prog*", true},
        {"#:\\ProgramFiles\\Settings", true},
        {"#:\\ProgramFiles\\abc.tap", false},
        {"#:\\Missing\\x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(receiver->DirectoryExists(QString::fromLatin1(c.path)), c.expected) << c.path;
}

TEST_P(ReceiverFileOps, rootExists_withoutExchangeEvenWhenNotConnected) {
    // The root is answered from the path alone, which is why it stays true below with the recorder
    // unplugged, while the other paths turn false.
    EXPECT_TRUE(receiver->DirectoryExists(QStringLiteral("#:\\")));
    EXPECT_TRUE(receiver->DirectoryExists(QStringLiteral("\\")));
    EXPECT_EQ(recorder.callCount("UsbCommandSend"), 0);
    recorder.setPlugged(0);
    // The receiver may notice the unplugging only after setPlugged returns; checks made before
    // FConnected falls could still send commands and spoil the count of 0.
    ASSERT_TRUE(waitFor([&] { return !receiver->FConnected; }));
    EXPECT_TRUE(receiver->DirectoryExists(QStringLiteral("#:\\")));
    EXPECT_FALSE(receiver->DirectoryExists(QStringLiteral("#:\\ProgramFiles")));
    EXPECT_FALSE(receiver->FileExists(QStringLiteral("#:\\ProgramFiles\\abc.tap")));
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\abc.tap")));
    EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:\\ProgramFiles\\New")));
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\Gone")));
    EXPECT_EQ(recorder.callCount("UsbCommandSend"), 0);
}

TEST_P(ReceiverFileOps, fileExists_table) {
    struct Case {
        const char *path;
        bool expected;
    };
    // Case matters in names: abc.tap is found, abc.TAP is not. Settings exists but is a directory,
    // and a path that ends in a backslash has no file name to match.
    const Case cases[] = {
        {"#:\\ProgramFiles\\abc", true},
        {"#:\\ProgramFiles\\abc.tap", true},
        {"#:\\ProgramFiles\\*.tap", true},
        {"#:\\ProgramFiles\\Settings", false},
        {"#:\\ProgramFiles\\", false},
        {"#:\\", false},
        {"#:", false},
        {"#:\\ProgramFiles\\abc.TAP", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(receiver->FileExists(QString::fromLatin1(c.path)), c.expected) << c.path;
}

TEST_P(ReceiverFileOps, getFileInfo_fillsFromTheFirstMatchingFile) {
    recorder.setEntryStamp("\\ProgramFiles\\locked.tap", tfdllex::MakeMjd(2001, 2, 3), 4, 5, 6);
    TTopfieldFileInfo info;
    ASSERT_TRUE(receiver->GetFileInfo(QStringLiteral("#:\\ProgramFiles\\locked.*"), info));
    EXPECT_EQ(info.Name, QStringLiteral("locked.tap"));
    EXPECT_EQ(info.Size, 4);
    EXPECT_EQ(info.Attr, faReadOnly);
    // DOS layout: years since 1980 from bit 25, month from 21, day from 16, hour from 11, minute
    // from 5, then the seconds halved. Here 21, 2 and 3 give 0x2A43, and 4, 5 and 6 / 2 = 3 give
    // 0x20A3.
    EXPECT_EQ(info.Time, 0x2A4320A3); // 2001-02-03 04:05:06
    // Days count from Sunday as 1.
    EXPECT_EQ(info.WeekDay, 7); // a Saturday
    // Settings exists but is no file, so the call fails, and it also clears info: nothing of the
    // earlier result for locked.tap may remain in it.
    EXPECT_FALSE(receiver->GetFileInfo(QStringLiteral("#:\\ProgramFiles\\Settings"), info));
    EXPECT_TRUE(info.Name.isEmpty());
    EXPECT_EQ(info.Size, 0);
}

TEST_P(ReceiverFileOps, deleteFile_refusesReadOnlyFilesAndDirectories) {
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\locked.tap")));
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\Settings")));
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\missing.tap")));
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\")));
    // All four are turned down before a Delete packet is sent, so keeping a read-only file does
    // not depend on the recorder refusing it.
    EXPECT_EQ(requests(PacketCode::Delete), 0);
    EXPECT_TRUE(onDisk(QStringLiteral("ProgramFiles/locked.tap")));

    EXPECT_TRUE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\abc.tap")));
    EXPECT_EQ(requests(PacketCode::Delete), 1);
    EXPECT_FALSE(onDisk(QStringLiteral("ProgramFiles/abc.tap")));
}

TEST_P(ReceiverFileOps, deleteFile_asksForThePathAsGivenNotTheNameFound) {
    // "abc" finds "abc.tap" (a name without '.' takes any extension), but only "abc" may go.
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\abc")));
    // The payload is the 17 characters of the path and the closing NUL, 18 bytes.
    EXPECT_EQ(recorder.lastPayload(), QByteArray("\\ProgramFiles\\abc", 18));
    // The receiver's own check passes because abc.tap matches, so the request does go out. The
    // recorder has no file named just "abc" and refuses each of the 3 + 1 tries.
    EXPECT_EQ(requests(PacketCode::Delete), 4);
    EXPECT_TRUE(onDisk(QStringLiteral("ProgramFiles/abc.tap")));
    // A mask goes to the recorder as the mask.
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\a*.tap")));
    EXPECT_EQ(recorder.lastPayload(), QByteArray("\\ProgramFiles\\a*.tap", 21));
    EXPECT_TRUE(onDisk(QStringLiteral("ProgramFiles/abc.tap")));
}

TEST_P(ReceiverFileOps, windows1252Names_reachTheDiskAsTheirText) {
    // The euro sign becomes the byte 0x80, and U+0081, to which Windows-1252 assigns no character,
    // passes as the byte 0x81.
    const QString name = QStringLiteral("Gr\u00fc\u00dfe \u20ac\u0081");
    EXPECT_TRUE(receiver->MkDir(QStringLiteral("#:\\ProgramFiles\\") + name));
    // mid(2) skips the two length bytes that open the payload. The literal is split because a hex
    // escape takes in every hex digit after it and would swallow the "e". 14 bytes of folder, 8 of
    // name and the NUL make 23.
    EXPECT_EQ(recorder.lastPayload().mid(2), QByteArray("\\ProgramFiles\\Gr\xfc\xdf"
                                                        "e \x80\x81",
                                                        23));
    EXPECT_TRUE(QFileInfo(diskPath(QStringLiteral("ProgramFiles/") + name)).isDir());
    EXPECT_TRUE(receiver->DirectoryExists(QStringLiteral("#:\\ProgramFiles\\") + name));
    EXPECT_TRUE(receiver->RmDir(QStringLiteral("#:\\ProgramFiles\\") + name));
    EXPECT_FALSE(onDisk(QStringLiteral("ProgramFiles/") + name));
}

TEST_P(ReceiverFileOps, namesWithoutAWindows1252Form_areRefusedUnsent) {
    // The source has to exist, or CopyFile could fail for lack of it and show nothing about the
    // name.
    folder.writeFile(QStringLiteral("PC/x"), "x");
    for (const QString &name :
         {QStringLiteral("\u4e2d.tap"), QStringLiteral("\u03a9"), QStringLiteral("a\U0001F600b")}) {
        const QString path = QStringLiteral("#:\\ProgramFiles\\") + name;
        recorder.resetCounters();
        EXPECT_FALSE(receiver->MkDir(path));
        EXPECT_FALSE(receiver->FileExists(path));
        EXPECT_FALSE(receiver->DeleteFile(path));
        EXPECT_FALSE(receiver->CopyFile(folder.filePath(QStringLiteral("PC/x")), path));
        EXPECT_FALSE(receiver->CopyFile(path, folder.filePath(QStringLiteral("PC/y"))));
        int code = -1;
        // The Send calls take a path without the drive, so mid(2) cuts off "#:". They are called
        // directly because they give the error code, where the operations above give only false.
        EXPECT_FALSE(receiver->SendDelete(path.mid(2), code));
        EXPECT_EQ(code, 0xF0004);
        EXPECT_FALSE(receiver->SendMakeDir(path.mid(2), code));
        EXPECT_EQ(code, 0xF0004);
        TDirEntryNode *list = nullptr;
        EXPECT_FALSE(receiver->ReadDirectory(path + QStringLiteral("\\"), QStringLiteral("*"), 0,
                                             list, code));
        EXPECT_EQ(code, 0xF0004);
        EXPECT_EQ(requests(PacketCode::MakeDirectory) + requests(PacketCode::Delete), 0);
        EXPECT_EQ(recorder.callCount("UsbTaskFileSend") + recorder.callCount("UsbTaskFileReceive"),
                  0);
    }
    // Nothing took a '?' in place of a character.
    QStringList onRecorder = QDir(diskPath(QStringLiteral("ProgramFiles")))
                                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // Sorting goes by character code, so the capital S of Settings comes before the small letters.
    onRecorder.sort();
    EXPECT_EQ(onRecorder, QStringList({QStringLiteral("Settings"), QStringLiteral("abc.tap"),
                                       QStringLiteral("locked.tap")}));
}

TEST_P(ReceiverFileOps, refusedRequests_triedAttemptRetryPlusOneTimes) {
    // A count of -1 keeps the fault on for every Delete request; a positive count is used up.
    recorder.injectFault(RecorderFaultRefuseRequest, PacketCode::Delete, -1);
    EXPECT_FALSE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\abc.tap")));
    EXPECT_EQ(requests(PacketCode::Delete), 4);
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\Gone")));
    // RmDir sends the same Delete packet as DeleteFile, so the fault still applies and its four
    // tries take the running count from 4 to 8.
    EXPECT_EQ(requests(PacketCode::Delete), 8);
    recorder.injectFault(RecorderFaultWrongReplyCode, PacketCode::MakeDirectory, -1);
    receiver->SetAttemptRetry(1);
    EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:\\New")));
    EXPECT_EQ(requests(PacketCode::MakeDirectory), 2);
    // A request refused once succeeds on the next try.
    recorder.clearFaults();
    // AttemptRetry is still 1 here, which leaves two tries: the first uses up the fault, the
    // second deletes the file.
    recorder.injectFault(RecorderFaultRefuseRequest, PacketCode::Delete, 1);
    EXPECT_TRUE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\abc.tap")));
}

TEST_P(ReceiverFileOps, mkDir_makesOnlyTheLastLevel) {
    EXPECT_TRUE(receiver->MkDir(QStringLiteral("#:\\ProgramFiles\\New\\")));
    // The trailing backslash of the argument is gone from the payload: 17 characters and the NUL.
    EXPECT_EQ(recorder.lastPayload().mid(2), QByteArray("\\ProgramFiles\\New", 18));
    EXPECT_TRUE(QFileInfo(diskPath(QStringLiteral("ProgramFiles/New"))).isDir());
    recorder.resetCounters();
    EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:\\ProgramFiles\\New")));
    EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:\\a\\b")));
    EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:\\")));
    EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:")));
    // An existing target, a missing parent, the root and a bare drive are each refused before
    // anything is sent.
    EXPECT_EQ(requests(PacketCode::MakeDirectory), 0);
    expectPvrError([&] { receiver->DoMkDir(QStringLiteral("#:\\a\\b")); }, 0xF00003,
                   "Can not create directory.");
}

TEST_P(ReceiverFileOps, rmDir_removesOnlyEmptyDirectories) {
    EXPECT_TRUE(receiver->RmDir(QStringLiteral("#:\\Gone")));
    EXPECT_EQ(requests(PacketCode::Delete), 1);
    EXPECT_EQ(recorder.lastPayload(), QByteArray("\\Gone", 6));
    EXPECT_FALSE(onDisk(QStringLiteral("Gone")));

    makeRecorderDir(QStringLiteral("HasHidden"));
    // The hidden file is the only content, so the refusal below shows that hidden entries count
    // when a directory is tested for emptiness.
    writeRecorderFile(QStringLiteral("HasHidden/.x"));
    recorder.setAttributes("\\HasHidden\\.x", faHidden);
    makeRecorderDir(QStringLiteral("HasDir/Empty"));
    recorder.resetCounters();
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\HasHidden")));
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\HasDir")));
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\Plain")));
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\")));
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\Missing")));
    EXPECT_EQ(requests(PacketCode::Delete), 0);
    expectPvrError([&] { receiver->DoRmDir(QStringLiteral("#:\\HasDir")); }, 0xF00003,
                   "Can not remove directory.");
}

TEST_P(ReceiverFileOps, isDirectoryEmpty_passesOverDotDotOnly) {
    EXPECT_TRUE(receiver->IsDirectoryEmpty(QStringLiteral("\\Gone")));
    EXPECT_TRUE(receiver->IsDirectoryEmpty(QStringLiteral("\\Gone\\")));
    EXPECT_FALSE(receiver->IsDirectoryEmpty(QStringLiteral("\\ProgramFiles")));
    EXPECT_FALSE(receiver->IsDirectoryEmpty(QStringLiteral("\\")));
    EXPECT_EQ(receiver->GetCurrentDir(), QStringLiteral("#:\\"));
}

TEST_P(ReceiverFileOps, mkDirAndRmDir_turnConversionErrorsIntoFalse) {
    makeRecorderDir(QStringLiteral("Bad"));
    // Minute 61 cannot be converted to a time, so reading this entry raises EConvertError. MkDir
    // meets it when it looks up the parent of x.
    recorder.setEntryStamp("\\Bad", tfdllex::MakeMjd(2024, 1, 1), 0, 61, 0);
    EXPECT_FALSE(receiver->RmDir(QStringLiteral("#:\\Bad")));
    EXPECT_FALSE(receiver->MkDir(QStringLiteral("#:\\Bad\\x")));
    EXPECT_THROW(receiver->DirectoryExists(QStringLiteral("#:\\Bad")), EConvertError);
    // The delete lock is given back on the way out.
    EXPECT_THROW(receiver->DeleteFile(QStringLiteral("#:\\Bad")), EConvertError);
    bool locked = true;
    // The lock is tried from a second thread because the calling thread cannot test itself:
    // try_lock on a std::mutex it already holds is undefined, and on a recursive one it would
    // succeed. The thread that gets the lock must also release it.
    std::thread([&] {
        locked = !receiver->FDeleteLock.try_lock();
        if (!locked)
            receiver->FDeleteLock.unlock();
    }).join();
    EXPECT_FALSE(locked);
}

// GoogleTest builds the test names from param.name, so each style needs a unique name of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Styles, ReceiverFileOps, ::testing::ValuesIn(DeviceStyles),
                         [](const auto &info) { return std::string(info.param.name); });
