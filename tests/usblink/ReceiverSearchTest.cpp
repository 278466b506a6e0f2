#include "RecorderFixture.h"

#include <QDateTime>

namespace {
// The search over each way a recorder may lay out its entries.
class ReceiverSearch : public RecorderTest, public ::testing::WithParamInterface<DeviceStyle> {
protected:
    // The receiver is connected before anything touches recorder, because the control functions
    // come from the library that the receiver loads.
    void SetUp() override {
        RecorderTest::SetUp();
        connectReceiver();
        applyStyle(GetParam(),
                   {QStringLiteral("\\ProgramFiles"), QStringLiteral("\\ProgramFiles\\sub.tap")});
        for (const char *name : {"a.tap", "b.tap", "c.TAP", "d.txt", "hidden.tap", "sys.tap"})
            writeRecorderFile(QStringLiteral("ProgramFiles/") + QLatin1String(name));
        // A folder whose name fits *.tap, so that leaving it out must come from its attribute and
        // not from the mask.
        makeRecorderDir(QStringLiteral("ProgramFiles/sub.tap"));
        // Shares its base name with the folder, for the search whose mask has no dot.
        writeRecorderFile(QStringLiteral("ProgramFiles.old"));
        recorder.setAttributes("\\ProgramFiles\\b.tap", faReadOnly);
        recorder.setAttributes("\\ProgramFiles\\hidden.tap", faHidden);
        recorder.setAttributes("\\ProgramFiles\\sys.tap", faSysFile);
        // Connecting has already sent a turbo mode request, so counting starts here; tests that
        // expect exactly one request, or none, rely on it.
        recorder.resetCounters();
    }

    // Every name a search returns, in order; the record is closed at the end.
    QStringList names(const QString &path, int attr, int *firstResult = nullptr) {
        QStringList found;
        TTopfieldSearchRec f;
        int result = receiver->FindFirst(path, attr, f);
        if (firstResult)
            *firstResult = result;
        // A result of 0 means the record holds a match. Any other value ends the loop, so a search
        // that fails outright gives an empty list, just as one without matches does.
        while (result == 0) {
            found.append(f.Name);
            result = receiver->FindNext(f);
        }
        receiver->FindClose(f);
        return found;
    }

    // The state of a record that holds no search. ExcludeAttr is -1 there and not 0, since 0 is a
    // real value that excludes nothing.
    static bool isEmpty(const TTopfieldSearchRec &f) {
        return f.Name.isEmpty() && f.Time == 0 && f.WeekDay == 0 && f.Size == 0 && f.Attr == 0 &&
               f.ExcludeAttr == -1 && !f.FindHandle;
    }
};
} // namespace

TEST_P(ReceiverSearch, plainFiles_readOnlyIncluded_noDirectoriesHiddenOrSystem) {
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0),
              QStringList({QStringLiteral("a.tap"), QStringLiteral("b.tap")}));
    // The whole listing is read by FindFirst, and FindNext only walks it, so two matches still
    // cost one request.
    EXPECT_EQ(recorder.requestCount(PacketCode::ReadDirectory), 1);
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\b.tap"), 0, f), 0);
    EXPECT_EQ(f.Attr, faReadOnly);
    // The attributes not asked for, out of hidden, system, volume label and directory. Read-only
    // is not among them, which is why b.tap is found with attr 0.
    EXPECT_EQ(f.ExcludeAttr, 0x1E);
}

TEST_P(ReceiverSearch, directoryAskedForEndsWithSeparator) {
    TTopfieldSearchRec f;
    // Without this the single injected fault would be hidden by a second, successful attempt.
    receiver->SetAttemptRetry(0);
    recorder.injectFault(RecorderFaultEmptyReply, PacketCode::ReadDirectory, 1);
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0xF0004);
    // The text has 14 characters; the length of 15 takes in the literal's NUL, which the request
    // must carry too.
    EXPECT_EQ(recorder.lastPayload(), QByteArray("\\ProgramFiles\\", 15));
}

TEST_P(ReceiverSearch, everyEntryWanted_excludesNothing) {
    EXPECT_EQ(
        names(QStringLiteral("#:\\ProgramFiles\\*.*"), faAnyFile),
        QStringList({QStringLiteral(".."), QStringLiteral("a.tap"), QStringLiteral("b.tap"),
                     QStringLiteral("c.TAP"), QStringLiteral("d.txt"), QStringLiteral("hidden.tap"),
                     QStringLiteral("sub.tap"), QStringLiteral("sys.tap")}));
    // c.TAP is missing although all attributes are wanted: the mask compares case. The folder
    // sub.tap is matched by name like any file.
    EXPECT_EQ(
        names(QStringLiteral("#:\\ProgramFiles\\*.tap"), faAnyFile),
        QStringList({QStringLiteral("a.tap"), QStringLiteral("b.tap"), QStringLiteral("hidden.tap"),
                     QStringLiteral("sub.tap"), QStringLiteral("sys.tap")}));
}

TEST_P(ReceiverSearch, directoriesWanted_excludeAttrLeavesOutHiddenAndSystem) {
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.*"), faDirectory, f), 0);
    // Asking for directories takes 0x10 out of the default 0x1E, which leaves 0x0E.
    EXPECT_EQ(f.ExcludeAttr, 0x0E);
    EXPECT_EQ(f.Name, QStringLiteral(".."));
    EXPECT_EQ(f.Attr, faDirectory);
    receiver->FindClose(f);
    EXPECT_EQ(
        names(QStringLiteral("#:\\ProgramFiles\\*.*"), faDirectory),
        QStringList({QStringLiteral(".."), QStringLiteral("a.tap"), QStringLiteral("b.tap"),
                     QStringLiteral("c.TAP"), QStringLiteral("d.txt"), QStringLiteral("sub.tap")}));
}

namespace {
// The local time in the MS-DOS form, packed here field by field, with the time
// zone fixed so that no change of the clock falls between two readings.
struct UtcClock {
    // Both members read TZ before the body overwrites it. A separate flag is kept so that the
    // destructor can tell an unset variable from an empty one.
    UtcClock() : had(qEnvironmentVariableIsSet("TZ")), before(qgetenv("TZ")) {
        qputenv("TZ", "UTC");
        tzset();
    }
    ~UtcClock() {
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }
    static int32_t packedNow() {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        // For 2024-03-15 13:45:30 the date fields 44, 3 and 15 give 0x586F in the upper half, and
        // the time fields 13, 45 and 15 give 0x6DAF in the lower. The shifts are done unsigned
        // because a year from 2044 on reaches the sign bit.
        return int32_t(uint32_t(d.year() - 1980) << 25 | uint32_t(d.month()) << 21 |
                       uint32_t(d.day()) << 16 | uint32_t(t.hour()) << 11 |
                       uint32_t(t.minute()) << 5 | uint32_t(t.second() / 2));
    }
    bool had;
    QByteArray before;
};
} // namespace

TEST_P(ReceiverSearch, dotDotWithValuesOfItsOwn_isReplacedExactly) {
    // A file-typed "..", read-only and archived, of its own size and date.
    recorder.setEntryType("\\ProgramFiles\\..", 2);
    recorder.setAttributes("\\ProgramFiles\\..", faReadOnly | faArchive);
    // Wider than 32 bits, so a leftover of either half of the size would show in the record.
    recorder.setEntrySize("\\ProgramFiles\\..", 0x123456789);
    recorder.setEntryStamp("\\ProgramFiles\\..", tfdllex::MakeMjd(1990, 5, 5), 10, 11, 12);
    // Must stand before the first reading; it stays in force until the test ends and then restores
    // the zone.
    const UtcClock clock;
    TTopfieldSearchRec f;
    const int32_t before = UtcClock::packedNow();
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.*"), faAnyFile, f), 0);
    const int32_t after = UtcClock::packedNow();
    EXPECT_EQ(f.Name, QStringLiteral(".."));
    EXPECT_EQ(f.Attr, faDirectory);
    EXPECT_EQ(f.Size, 0);
    // The stamp set above, 5 May 1990, was a Saturday and would give 7 if it were used.
    EXPECT_EQ(f.WeekDay, 1);
    // The time is that of the search itself, so it is only known to lie between the two readings.
    // Equality is allowed because the packed form counts in steps of two seconds.
    EXPECT_GE(f.Time, before);
    EXPECT_LE(f.Time, after);
    receiver->FindClose(f);
    // As a folder it is left out of a search for plain files, and taken by one for folders.
    EXPECT_FALSE(names(QStringLiteral("#:\\ProgramFiles\\*.*"), 0).contains(QStringLiteral("..")));
    // value(0) gives an empty string for an empty list, so a search that finds nothing fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\*.*"), faDirectory).value(0),
              QStringLiteral(".."));
}

TEST_P(ReceiverSearch, names_endAtTheirNulOrAtTheEndOfTheField) {
    const QString full(94, QLatin1Char('f'));    // fills the field: no NUL
    const QString longer(100, QLatin1Char('l')); // sent as its first 94 bytes
    const QString almost(93, QLatin1Char('a'));  // its NUL is the field's last byte
    for (const QString &name : {full, longer, almost})
        writeRecorderFile(QStringLiteral("Long/") + name);
    // The bytes after the name field are not part of the name either.
    recorder.setNameFill('X');
    // Attribute 0 keeps folders out, so a ".." entry would not appear among the three names.
    EXPECT_EQ(names(QStringLiteral("#:\\Long\\*"), 0),
              QStringList({almost, full, longer.left(94)}));
}

TEST_P(ReceiverSearch, windows1252NamesOnTheWire_areTheDisksNames) {
    const QString bob = QStringLiteral("Bob\u2019s \u20ac.tap");
    writeRecorderFile(QStringLiteral("ProgramFiles/") + bob);
    writeRecorderFile(QStringLiteral("ProgramFiles/Caf\u00e9.tap"));
    writeRecorderFile(
        QStringLiteral("ProgramFiles/\u4e2d.tap")); // no Windows-1252 form: not listed
    // The question mark stands for one character, here the B, and the curly apostrophe and the
    // euro sign fall under the star.
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\?o*.tap"), 0), QStringList({bob}));
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\C*.tap"), 0),
              QStringList({QStringLiteral("Caf\u00e9.tap")}));
    // The entry carries the name's Windows-1252 bytes.
    TDirEntryNode *list = nullptr;
    int code = -1;
    // Read directly to see the raw entries. ReadDirectory keeps the mask with the listing but does
    // not filter by it, and the caller owns the list and must free it.
    ASSERT_TRUE(receiver->ReadDirectory(QStringLiteral("\\ProgramFiles\\"), QStringLiteral("*"), 0,
                                        list, code));
    QList<QByteArray> wireNames;
    // The name starts at byte 14 of an entry. The copy stops at the NUL, and left(94) drops
    // anything taken from beyond the field.
    for (const TDirEntryNode *n = list; n; n = n->Next)
        wireNames.append(QByteArray(reinterpret_cast<const char *>(n->Entry.data() + 14)).left(94));
    FreeSearchList(list);
    EXPECT_TRUE(wireNames.contains(QByteArray("Bob\x92s \x80.tap")));
    EXPECT_TRUE(wireNames.contains(QByteArray("Caf\xe9.tap")));

    EXPECT_TRUE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\") + bob));
    // 14 bytes of folder, 11 of name and the NUL make 26: each character is one byte on the wire,
    // also the two outside ASCII.
    EXPECT_EQ(recorder.lastPayload(), QByteArray("\\ProgramFiles\\Bob\x92s \x80.tap", 26));
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/") + bob)));
    // a, b, hidden, sub, sys and the accented name remain; c.TAP fails the mask, and the Chinese
    // name is not listed.
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\*.tap"), faAnyFile).size(), 6);
}

TEST_P(ReceiverSearch, maskWithoutDot_listsTheParentAndAcceptsAnyExtension) {
    // The last part of the path is the mask, so the root is listed and the folder itself is a
    // match; its contents are not searched.
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles"), faAnyFile),
              QStringList({QStringLiteral("ProgramFiles"), QStringLiteral("ProgramFiles.old")}));
}

TEST_P(ReceiverSearch, pathWithoutNameOrDirectory_answersWithoutExchange) {
    TTopfieldSearchRec f;
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\"), 0, f), 2);
    // No directory part either, yet the answer is still FileNotFound and not PathNotFound.
    EXPECT_EQ(receiver->FindFirst(QString(), 0, f), 2);
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:"), 0, f), 2);
    EXPECT_TRUE(isEmpty(f));
    EXPECT_EQ(recorder.requestCount(PacketCode::ReadDirectory), 0);
}

TEST_P(ReceiverSearch, notConnected_answersWithoutExchange) {
    recorder.setPlugged(0);
    // The removal reaches the receiver as an event, so events must be handled until it has taken
    // effect.
    ASSERT_TRUE(waitFor([&] { return !receiver->FConnected; }));
    TTopfieldSearchRec f;
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0xFFFFFF);
    EXPECT_TRUE(isEmpty(f));
    EXPECT_EQ(recorder.callCount("UsbCommandSend"), 0);
}

TEST_P(ReceiverSearch, failingRead_triedAttemptRetryPlusOneTimes) {
    for (const int retries : {3, 0}) {
        recorder.resetCounters();
        receiver->SetAttemptRetry(uint8_t(retries));
        // The count of -1 keeps the fault in force for every attempt, until clearFaults; with 3
        // retries there are 4 failing requests, with 0 just one.
        recorder.injectFault(RecorderFaultBadChecksum, PacketCode::ReadDirectory, -1);
        TTopfieldSearchRec f;
        EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0xF0001);
        EXPECT_EQ(recorder.requestCount(PacketCode::ReadDirectory), retries + 1);
        recorder.clearFaults();
    }
    // A read that fails once is tried again and then succeeds.
    recorder.injectFault(RecorderFaultShortReply, PacketCode::ReadDirectory, 1);
    // The loop left the retry count at 0, with which the one bad reply would end the search.
    receiver->SetAttemptRetry(3);
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\a.*"), 0),
              QStringList({QStringLiteral("a.tap")}));
}

TEST_P(ReceiverSearch, nothingMatching_returns2AndReleasesTheListing) {
    // Compared with a starting count and not with zero, so nodes alive before the test do not
    // matter.
    const int before = TDirEntryNode::liveNodes();
    makeRecorderDir(QStringLiteral("Empty"));
    TTopfieldSearchRec f;
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.zip"), 0, f), 2);
    EXPECT_TRUE(isEmpty(f));
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\Empty\\*.*"), 0, f), 2);
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
}

TEST_P(ReceiverSearch, entryFields_dateTimeSizeAndWeekDay) {
    writeRecorderFile(QStringLiteral("ProgramFiles/old.tap"));
    writeRecorderFile(QStringLiteral("ProgramFiles/new.tap"), QByteArray(1234, 'n'));
    recorder.setEntryStamp("\\ProgramFiles\\old.tap", tfdllex::MakeMjd(1975, 6, 1), 10, 0, 0);
    recorder.setEntryStamp("\\ProgramFiles\\new.tap", tfdllex::MakeMjd(2024, 3, 15), 13, 45, 31);
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\old.tap"), 0, f), 0);
    // The packed form starts at 1980, so a date in 1975 cannot be expressed and becomes 0.
    EXPECT_EQ(f.Time, 0);
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\new.tap"), 0, f), 0);
    EXPECT_EQ(f.Time, 0x586F6DAF); // 2024-03-15 13:45:30, the seconds halved
    // Days count from Sunday as 1.
    EXPECT_EQ(f.WeekDay, 6); // a Friday
    EXPECT_EQ(f.Size, 1234);
    EXPECT_EQ(f.Attr, 0);
    receiver->FindClose(f);
    EXPECT_TRUE(isEmpty(f));
}

TEST_P(ReceiverSearch, sizeAbove4GB_combinesBothHalves) {
    QFile big(diskPath(QStringLiteral("ProgramFiles/big.rec")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize((qint64(5) << 30) + 7)); // sparse
    big.close();
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\big.rec"), 0, f), 0);
    // The high half is 1 and the low half 0x40000007; the low half alone would read as 1 GB and 7
    // bytes.
    EXPECT_EQ(f.Size, (int64_t(5) << 30) + 7);
}

TEST_P(ReceiverSearch, invalidTimeOfDay_raisesConversionErrorAndLeavesRecordEmpty) {
    // The hour 25 is out of range while the date is valid, so the error comes from the time alone.
    recorder.setEntryStamp("\\ProgramFiles\\a.tap", tfdllex::MakeMjd(2024, 1, 1), 25, 0, 0);
    const int before = TDirEntryNode::liveNodes();
    TTopfieldSearchRec f;
    try {
        receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\a.tap"), 0, f);
        // Reached only when nothing was raised; FAIL leaves the test at once.
        FAIL() << "an invalid time must raise";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to time encode"));
    }
    EXPECT_TRUE(isEmpty(f));
    // The listing had been read before the conversion failed, so the exception must not leave its
    // nodes behind.
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
}

TEST_P(ReceiverSearch, findNextAfterTheLast_keepsAnswering2AndLeavesTheRecord) {
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\a.tap"), 0, f), 0);
    const TDirEntryNode *handle = f.FindHandle;
    // The end of the search changes nothing in the record: the last match and its handle stay
    // until FindClose.
    EXPECT_EQ(receiver->FindNext(f), 2);
    EXPECT_EQ(receiver->FindNext(f), 2);
    EXPECT_EQ(f.Name, QStringLiteral("a.tap"));
    EXPECT_EQ(f.FindHandle, handle);
    receiver->FindClose(f);
    EXPECT_EQ(receiver->FindNext(f), 2);
    // Closing a record that is already closed must do no harm.
    receiver->FindClose(f);
    EXPECT_TRUE(isEmpty(f));
}

TEST_P(ReceiverSearch, recordGivenUpWithoutFindClose_releasesItsListing) {
    const int before = TDirEntryNode::liveNodes();
    {
        // The inner block ends the record's life before the last count, so its destructor has to
        // free the listing.
        TTopfieldSearchRec f;
        ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0);
        EXPECT_GT(TDirEntryNode::liveNodes(), before);
        // Used again: the first listing goes, only the new one is held.
        ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\*"), faAnyFile, f), 0);
        // Exact, not just greater: nodes kept from the first listing would raise the count.
        EXPECT_EQ(TDirEntryNode::liveNodes(), before + 2); // ProgramFiles, ProgramFiles.old
    }
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
}

// The style's name becomes the end of each test's name, so it must be unique and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Styles, ReceiverSearch, ::testing::ValuesIn(DeviceStyles),
                         [](const auto &info) { return std::string(info.param.name); });
