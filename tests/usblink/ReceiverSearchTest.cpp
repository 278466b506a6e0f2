#include "RecorderFixture.h"

#include <QDateTime>

namespace {
class ReceiverSearch : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        connectReceiver();
        for (const char *name : {"a.tap", "b.tap", "c.TAP", "d.txt", "hidden.tap", "sys.tap"})
            writeRecorderFile(QStringLiteral("ProgramFiles/") + QLatin1String(name));
        makeRecorderDir(QStringLiteral("ProgramFiles/sub.tap"));
        writeRecorderFile(QStringLiteral("ProgramFiles.old"));
        recorder.setAttributes("\\ProgramFiles\\b.tap", faReadOnly);
        recorder.setAttributes("\\ProgramFiles\\hidden.tap", faHidden);
        recorder.setAttributes("\\ProgramFiles\\sys.tap", faSysFile);
        recorder.resetCounters();
    }

    // Every name a search returns, in order; the record is closed at the end.
    QStringList names(const QString &path, int attr, int *firstResult = nullptr) {
        QStringList found;
        TTopfieldSearchRec f;
        int result = receiver->FindFirst(path, attr, f);
        if (firstResult)
            *firstResult = result;
        while (result == 0) {
            found.append(f.Name);
            result = receiver->FindNext(f);
        }
        receiver->FindClose(f);
        return found;
    }

    static bool isEmpty(const TTopfieldSearchRec &f) {
        return f.Name.isEmpty() && f.Time == 0 && f.WeekDay == 0 && f.Size == 0 && f.Attr == 0 &&
               f.ExcludeAttr == -1 && !f.FindHandle;
    }
};
} // namespace

TEST_F(ReceiverSearch, plainFiles_readOnlyIncluded_noDirectoriesHiddenOrSystem) {
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0),
              QStringList({QStringLiteral("a.tap"), QStringLiteral("b.tap")}));
    EXPECT_EQ(recorder.requestCount(PacketCode::ReadDirectory), 1);
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\b.tap"), 0, f), 0);
    EXPECT_EQ(f.Attr, faReadOnly);
    EXPECT_EQ(f.ExcludeAttr, 0x1E);
}

TEST_F(ReceiverSearch, directoryAskedForEndsWithSeparator) {
    TTopfieldSearchRec f;
    receiver->SetAttemptRetry(0);
    recorder.injectFault(RecorderFaultEmptyReply, PacketCode::ReadDirectory, 1);
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0xF0004);
    EXPECT_EQ(recorder.lastPayload(), QByteArray("\\ProgramFiles\\", 15));
}

TEST_F(ReceiverSearch, everyEntryWanted_excludesNothing) {
    EXPECT_EQ(
        names(QStringLiteral("#:\\ProgramFiles\\*.*"), faAnyFile),
        QStringList({QStringLiteral(".."), QStringLiteral("a.tap"), QStringLiteral("b.tap"),
                     QStringLiteral("c.TAP"), QStringLiteral("d.txt"), QStringLiteral("hidden.tap"),
                     QStringLiteral("sub.tap"), QStringLiteral("sys.tap")}));
    EXPECT_EQ(
        names(QStringLiteral("#:\\ProgramFiles\\*.tap"), faAnyFile),
        QStringList({QStringLiteral("a.tap"), QStringLiteral("b.tap"), QStringLiteral("hidden.tap"),
                     QStringLiteral("sub.tap"), QStringLiteral("sys.tap")}));
}

TEST_F(ReceiverSearch, directoriesWanted_excludeAttrLeavesOutHiddenAndSystem) {
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.*"), faDirectory, f), 0);
    EXPECT_EQ(f.ExcludeAttr, 0x0E);
    EXPECT_EQ(f.Name, QStringLiteral(".."));
    EXPECT_EQ(f.Attr, faDirectory);
    EXPECT_EQ(f.Size, 0);
    EXPECT_EQ(f.WeekDay, 1);
    const QDateTime now = QDateTime::currentDateTime();
    const int32_t packedNow =
        PackDosDateTime(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                        now.time().minute(), now.time().second());
    EXPECT_NEAR(double(f.Time), double(packedNow), 64.0); // within about a minute
    receiver->FindClose(f);
    EXPECT_EQ(
        names(QStringLiteral("#:\\ProgramFiles\\*.*"), faDirectory),
        QStringList({QStringLiteral(".."), QStringLiteral("a.tap"), QStringLiteral("b.tap"),
                     QStringLiteral("c.TAP"), QStringLiteral("d.txt"), QStringLiteral("sub.tap")}));
}

TEST_F(ReceiverSearch, maskWithoutDot_listsTheParentAndAcceptsAnyExtension) {
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles"), faAnyFile),
              QStringList({QStringLiteral("ProgramFiles"), QStringLiteral("ProgramFiles.old")}));
}

TEST_F(ReceiverSearch, pathWithoutNameOrDirectory_answersWithoutExchange) {
    TTopfieldSearchRec f;
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\"), 0, f), 2);
    EXPECT_EQ(receiver->FindFirst(QString(), 0, f), 2);
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:"), 0, f), 2);
    EXPECT_TRUE(isEmpty(f));
    EXPECT_EQ(recorder.requestCount(PacketCode::ReadDirectory), 0);
}

TEST_F(ReceiverSearch, notConnected_answersWithoutExchange) {
    recorder.setPlugged(0);
    ASSERT_TRUE(waitFor([&] { return !receiver->FConnected; }));
    TTopfieldSearchRec f;
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0xFFFFFF);
    EXPECT_TRUE(isEmpty(f));
    EXPECT_EQ(recorder.callCount("UsbCommandSend"), 0);
}

TEST_F(ReceiverSearch, failingRead_triedAttemptRetryPlusOneTimes) {
    for (const int retries : {3, 0}) {
        recorder.resetCounters();
        receiver->SetAttemptRetry(uint8_t(retries));
        recorder.injectFault(RecorderFaultBadChecksum, PacketCode::ReadDirectory, -1);
        TTopfieldSearchRec f;
        EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0xF0001);
        EXPECT_EQ(recorder.requestCount(PacketCode::ReadDirectory), retries + 1);
        recorder.clearFaults();
    }
    // A read that fails once is tried again and then succeeds.
    recorder.injectFault(RecorderFaultShortReply, PacketCode::ReadDirectory, 1);
    receiver->SetAttemptRetry(3);
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\a.*"), 0),
              QStringList({QStringLiteral("a.tap")}));
}

TEST_F(ReceiverSearch, nothingMatching_returns2AndReleasesTheListing) {
    const int before = TDirEntryNode::liveNodes();
    makeRecorderDir(QStringLiteral("Empty"));
    TTopfieldSearchRec f;
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.zip"), 0, f), 2);
    EXPECT_TRUE(isEmpty(f));
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\Empty\\*.*"), 0, f), 2);
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
}

TEST_F(ReceiverSearch, entryFields_dateTimeSizeAndWeekDay) {
    writeRecorderFile(QStringLiteral("ProgramFiles/old.tap"));
    writeRecorderFile(QStringLiteral("ProgramFiles/new.tap"), QByteArray(1234, 'n'));
    recorder.setEntryStamp("\\ProgramFiles\\old.tap", tfdllex::MakeMjd(1975, 6, 1), 10, 0, 0);
    recorder.setEntryStamp("\\ProgramFiles\\new.tap", tfdllex::MakeMjd(2024, 3, 15), 13, 45, 31);
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\old.tap"), 0, f), 0);
    EXPECT_EQ(f.Time, 0);
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\new.tap"), 0, f), 0);
    EXPECT_EQ(f.Time, PackDosDateTime(2024, 3, 15, 13, 45, 31));
    EXPECT_EQ(f.WeekDay, 6); // a Friday
    EXPECT_EQ(f.Size, 1234);
    EXPECT_EQ(f.Attr, 0);
    receiver->FindClose(f);
    EXPECT_TRUE(isEmpty(f));
}

TEST_F(ReceiverSearch, sizeAbove4GB_combinesBothHalves) {
    QFile big(diskPath(QStringLiteral("ProgramFiles/big.rec")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize((qint64(5) << 30) + 7)); // sparse
    big.close();
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\big.rec"), 0, f), 0);
    EXPECT_EQ(f.Size, (int64_t(5) << 30) + 7);
}

TEST_F(ReceiverSearch, invalidTimeOfDay_raisesConversionErrorAndLeavesRecordEmpty) {
    recorder.setEntryStamp("\\ProgramFiles\\a.tap", tfdllex::MakeMjd(2024, 1, 1), 25, 0, 0);
    const int before = TDirEntryNode::liveNodes();
    TTopfieldSearchRec f;
    try {
        receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\a.tap"), 0, f);
        FAIL() << "an invalid time must raise";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to time encode"));
    }
    EXPECT_TRUE(isEmpty(f));
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
}

TEST_F(ReceiverSearch, findNextAfterTheLast_keepsAnswering2AndLeavesTheRecord) {
    TTopfieldSearchRec f;
    ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\a.tap"), 0, f), 0);
    const TDirEntryNode *handle = f.FindHandle;
    EXPECT_EQ(receiver->FindNext(f), 2);
    EXPECT_EQ(receiver->FindNext(f), 2);
    EXPECT_EQ(f.Name, QStringLiteral("a.tap"));
    EXPECT_EQ(f.FindHandle, handle);
    receiver->FindClose(f);
    EXPECT_EQ(receiver->FindNext(f), 2);
    receiver->FindClose(f);
    EXPECT_TRUE(isEmpty(f));
}

TEST_F(ReceiverSearch, recordGivenUpWithoutFindClose_releasesItsListing) {
    const int before = TDirEntryNode::liveNodes();
    {
        TTopfieldSearchRec f;
        ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\ProgramFiles\\*.tap"), 0, f), 0);
        EXPECT_GT(TDirEntryNode::liveNodes(), before);
        // Used again: the first listing goes, only the new one is held.
        ASSERT_EQ(receiver->FindFirst(QStringLiteral("#:\\*"), faAnyFile, f), 0);
        EXPECT_EQ(TDirEntryNode::liveNodes(), before + 2); // ProgramFiles, ProgramFiles.old
    }
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
}

TEST_F(ReceiverSearch, latin1NamesOnTheWire_areTheDisksNames) {
    writeRecorderFile(QStringLiteral("ProgramFiles/Caf\u00e9.tap"));
    writeRecorderFile(QStringLiteral("ProgramFiles/\u4e2d.tap")); // no 8-bit form: not listed
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\C*.tap"), 0),
              QStringList({QStringLiteral("Caf\u00e9.tap")}));
    EXPECT_TRUE(receiver->DeleteFile(QStringLiteral("#:\\ProgramFiles\\Caf\u00e9.tap")));
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/Caf\u00e9.tap"))));
    EXPECT_EQ(names(QStringLiteral("#:\\ProgramFiles\\*.tap"), faAnyFile).size(), 5);
}
