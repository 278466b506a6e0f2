#include "RecorderFixture.h"

#include "platform/core/ErrorReport.h"
#include "platform/core/Waits.h"

#include <QCryptographicHash>
#include <QFile>
#include <thread>

namespace {
class ReceiverCopies : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        connectReceiver();
        recordEvents();
    }

    bool copyEnded() const {
        return events.contains(QStringLiteral("AfterCopyFile")) ||
               events.contains(QStringLiteral("CopyFileFailed"));
    }

    // Copies and waits for the end event; the events of the copy are in `events`.
    bool copy(const QString &source, const QString &dest) {
        events.clear();
        if (!receiver->CopyFile(source, dest))
            return false;
        EXPECT_TRUE(waitFor([&] { return copyEnded(); }));
        return true;
    }

    // Whether another thread could take every lock of a copy now.
    bool locksFree() {
        bool free = false;
        std::thread([&] {
            platform::RecursiveLock *locks[] = {&receiver->FCommandLock, &receiver->FDeleteLock,
                                                &receiver->FDirLock, &receiver->FCopyLock};
            free = true;
            for (auto *lock : locks) {
                if (lock->try_lock())
                    lock->unlock();
                else
                    free = false;
            }
        }).join();
        return free;
    }

    QString pc(const QString &name) const { return folder.filePath(QStringLiteral("PC/") + name); }

    QStringList task(int *id = nullptr) const {
        char first[512] = {}, second[512] = {};
        int commandId = 0;
        recorder.lastTask(first, second, 512, &commandId);
        if (id)
            *id = commandId;
        return {QString::fromLocal8Bit(first), QString::fromLocal8Bit(second)};
    }

    const QStringList succeeded{QStringLiteral("BeforeCopyFile"), QStringLiteral("AfterCopyFile")};
    const QStringList failed{QStringLiteral("BeforeCopyFile"), QStringLiteral("CopyFileFailed")};
};

QByteArray pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}
} // namespace

TEST_F(ReceiverCopies, upload_sendsTheCanonicalRecorderPathFirst) {
    const QByteArray data = pattern(70000);
    folder.writeFile(QStringLiteral("PC/a.tap"), data);
    ASSERT_TRUE(copy(pc(QStringLiteral("a.tap")), QStringLiteral("#:\\ProgramFiles\\a.tap")));
    int id = 0;
    EXPECT_EQ(task(&id),
              QStringList({QStringLiteral("\\ProgramFiles\\a.tap"), pc(QStringLiteral("a.tap"))}));
    EXPECT_EQ(id, 4000);
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/a.tap")), data);
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, download_sendsThePcPathFirst) {
    const QByteArray data = pattern(3 << 20);
    writeRecorderFile(QStringLiteral("ProgramFiles/b.tap"), data);
    folder.makeDir(QStringLiteral("PC"));
    ASSERT_TRUE(copy(QStringLiteral("#:\\ProgramFiles\\b.tap"), pc(QStringLiteral("b.tap"))));
    int id = 0;
    EXPECT_EQ(task(&id),
              QStringList({pc(QStringLiteral("b.tap")), QStringLiteral("\\ProgramFiles\\b.tap")}));
    EXPECT_EQ(id, 4001);
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(folder.readFile(QStringLiteral("PC/b.tap")), data);
    EXPECT_EQ(receiver->GetCopyPercent(), 100);
}

TEST_F(ReceiverCopies, emptyFiles_copyBothWays) {
    folder.writeFile(QStringLiteral("PC/empty"), QByteArray());
    ASSERT_TRUE(copy(pc(QStringLiteral("empty")), QStringLiteral("#:\\ProgramFiles\\empty")));
    EXPECT_EQ(events, succeeded);
    ASSERT_TRUE(QFileInfo(diskPath(QStringLiteral("ProgramFiles/empty"))).isFile());
    EXPECT_EQ(QFileInfo(diskPath(QStringLiteral("ProgramFiles/empty"))).size(), 0);
    ASSERT_TRUE(copy(QStringLiteral("#:\\ProgramFiles\\empty"), pc(QStringLiteral("back"))));
    EXPECT_EQ(events, succeeded);
    EXPECT_TRUE(QFileInfo(pc(QStringLiteral("back"))).isFile());
    EXPECT_EQ(QFileInfo(pc(QStringLiteral("back"))).size(), 0);
}

TEST_F(ReceiverCopies, bothOrNeitherOnTheRecorder_startNothing) {
    folder.writeFile(QStringLiteral("PC/a"), "x");
    EXPECT_FALSE(receiver->CopyFile(QStringLiteral("#:\\a"), QStringLiteral("#:\\b")));
    EXPECT_FALSE(receiver->CopyFile(pc(QStringLiteral("a")), pc(QStringLiteral("b"))));
    EXPECT_FALSE(receiver->CopyFile(QString(), QString()));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(recorder.callCount("UsbTaskFileSend") + recorder.callCount("UsbTaskFileReceive"), 0);
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, refusedStart_givesEverythingBack) {
    // An empty source is an upload of an empty PC path, which the library refuses.
    EXPECT_FALSE(receiver->CopyFile(QString(), QStringLiteral("#:\\ProgramFiles\\x")));
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeCopyFile")}));
    EXPECT_EQ(recorder.callCount("UsbTaskFileSend"), 1);
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
    folder.writeFile(QStringLiteral("PC/a"), "x");
    recorder.injectFault(RecorderFaultRefuseTask, 0, 1);
    EXPECT_FALSE(
        receiver->CopyFile(pc(QStringLiteral("a")), QStringLiteral("#:\\ProgramFiles\\a")));
    EXPECT_FALSE(
        receiver->CopyFile(QStringLiteral("#:\\ProgramFiles\\missing"), pc(QStringLiteral("m"))));
    EXPECT_FALSE(receiver->CopyFile(pc(QStringLiteral("a")), QStringLiteral("#:\\NoFolder\\a")));
    EXPECT_TRUE(locksFree());
    platform::processPendingEvents();
    EXPECT_FALSE(events.contains(QStringLiteral("AfterCopyFile")));
    EXPECT_FALSE(events.contains(QStringLiteral("CopyFileFailed")));
}

TEST_F(ReceiverCopies, notConnected_copiesNothingAndShowsNoPercentage) {
    folder.writeFile(QStringLiteral("PC/a"), "x");
    recorder.setPlugged(0);
    ASSERT_TRUE(waitFor([&] { return !receiver->FConnected; }));
    events.clear();
    EXPECT_FALSE(
        receiver->CopyFile(pc(QStringLiteral("a")), QStringLiteral("#:\\ProgramFiles\\a")));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(receiver->GetCopyPercent(), 0);
}

TEST_F(ReceiverCopies, whileRunning_locksAreHeldAndThePercentageShows) {
    folder.writeFile(QStringLiteral("PC/big"), pattern(4 << 20));
    recorder.holdTransferAt(50);
    ASSERT_TRUE(
        receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
    EXPECT_TRUE(receiver->FCopying);
    ASSERT_TRUE(waitFor([&] { return receiver->GetCopyPercent() == 50; }));
    EXPECT_FALSE(locksFree());
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/big"))));
    recorder.releaseTransfer();
    ASSERT_TRUE(waitFor([&] { return copyEnded(); }));
    EXPECT_EQ(events, succeeded);
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, endCommandResult_decidesTheEvent_andASecondEndIsIgnored) {
    folder.writeFile(QStringLiteral("PC/big"), pattern(4 << 20));
    struct Case {
        intptr_t result;
        const char *event;
    };
    for (const Case c :
         {Case{1, "AfterCopyFile"}, Case{0, "CopyFileFailed"}, Case{2, "CopyFileFailed"}}) {
        recorder.holdTransferAt(50);
        events.clear();
        ASSERT_TRUE(
            receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
        EXPECT_EQ(receiver->window()->send(PW_WM_COMMAND, 4001, c.result), 1);
        EXPECT_EQ(events,
                  QStringList({QStringLiteral("BeforeCopyFile"), QString::fromLatin1(c.event)}));
        EXPECT_FALSE(receiver->FCopying);
        EXPECT_TRUE(locksFree());
        // The library's own end comes later and finds no transfer.
        recorder.releaseTransfer();
        ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
        platform::processPendingEvents();
        EXPECT_EQ(events.size(), 2);
    }
}

TEST_F(ReceiverCopies, failedTransfer_endsFailedAndKeepsTheOldDestination) {
    folder.writeFile(QStringLiteral("PC/new"), pattern(2 << 20));
    writeRecorderFile(QStringLiteral("ProgramFiles/new"), "old contents");
    recorder.injectFault(RecorderFaultFailTransfer, 0, 1);
    ASSERT_TRUE(copy(pc(QStringLiteral("new")), QStringLiteral("#:\\ProgramFiles\\new")));
    EXPECT_EQ(events, failed);
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/new")), "old contents");
    EXPECT_EQ(QDir(diskPath(QStringLiteral("ProgramFiles"))).entryList(QDir::Files),
              QStringList({QStringLiteral("new")}));
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, removalDuringTransfer_endsTheCopyAsFailedOnce) {
    folder.writeFile(QStringLiteral("PC/big"), pattern(4 << 20));
    recorder.holdTransferAt(50);
    ASSERT_TRUE(
        receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
    ASSERT_TRUE(waitFor([&] { return receiver->GetCopyPercent() == 50; }));
    recorder.setPlugged(0);
    ASSERT_TRUE(waitFor([&] { return copyEnded(); }));
    ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
    platform::processPendingEvents();
    EXPECT_EQ(events,
              QStringList({QStringLiteral("BeforeCopyFile"), QStringLiteral("CopyFileFailed"),
                           QStringLiteral("DeviceRemoved")}));
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/big"))));
    EXPECT_EQ(receiver->FTimerID, 1);
}

TEST_F(ReceiverCopies, removalFaultHalfWay_sameEnd) {
    writeRecorderFile(QStringLiteral("ProgramFiles/big"), pattern(4 << 20));
    folder.makeDir(QStringLiteral("PC"));
    recorder.injectFault(RecorderFaultRemoveDuringTransfer, 0, 1);
    ASSERT_TRUE(copy(QStringLiteral("#:\\ProgramFiles\\big"), pc(QStringLiteral("big"))));
    ASSERT_TRUE(waitFor([&] { return events.size() == 3; }));
    EXPECT_EQ(events,
              QStringList({QStringLiteral("BeforeCopyFile"), QStringLiteral("CopyFileFailed"),
                           QStringLiteral("DeviceRemoved")}));
    EXPECT_FALSE(QFile::exists(pc(QStringLiteral("big"))));
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, largeSparseFile_copiesExactlyBothWays) {
    // A few hundred megabytes, sparse on the PC side, with marks to catch a misplaced block.
    const qint64 size = (qint64(300) << 20) + 12345;
    {
        QFile f(pc(QStringLiteral("large")));
        folder.makeDir(QStringLiteral("PC"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        for (const qint64 at : {qint64(0), qint64(1) << 20, qint64(150) << 20, size - 5}) {
            f.seek(at);
            f.write("MARK!", 5);
        }
    }
    auto digest = [](const QString &path) {
        QFile f(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
    };
    const QByteArray expected = digest(pc(QStringLiteral("large")));
    ASSERT_TRUE(copy(pc(QStringLiteral("large")), QStringLiteral("#:\\ProgramFiles\\large")));
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(digest(diskPath(QStringLiteral("ProgramFiles/large"))), expected);
    ASSERT_TRUE(copy(QStringLiteral("#:\\ProgramFiles\\large"), pc(QStringLiteral("large.back"))));
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(digest(pc(QStringLiteral("large.back"))), expected);
}

TEST_F(ReceiverCopies, failedIdentificationDuringTransfer_endsTheCopyAsFailed) {
    folder.writeFile(QStringLiteral("PC/big"), pattern(4 << 20));
    recorder.holdTransferAt(50);
    ASSERT_TRUE(
        receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
    recorder.injectFault(RecorderFaultRefuseIdentification, 0, -1);
    receiver->window()->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
    EXPECT_EQ(platform::ErrorReport::recorded(),
              QStringList({QStringLiteral("Can not connect to Receiver.")}));
    EXPECT_EQ(events, failed);
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
    recorder.releaseTransfer();
    ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
    platform::processPendingEvents();
    EXPECT_EQ(events, failed);
}
