#include "RecorderFixture.h"

#include "platform/core/ErrorReport.h"
#include "platform/core/Waits.h"
#include "tests/support/PatternedBytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <thread>

using testsupport::patternedBytes;

namespace {
class ReceiverCopies : public RecorderTest {
protected:
    // The receiver is connected before the events are recorded, so `events` starts without those
    // of the detection and the tests can compare the whole list.
    void SetUp() override {
        RecorderTest::SetUp();
        connectReceiver();
        recordEvents();
    }

    // Looks at the whole list, so an end event left from an earlier copy counts too. Clear
    // `events` before starting a copy whose end is awaited.
    bool copyEnded() const {
        return events.contains(QStringLiteral("AfterCopyFile")) ||
               events.contains(QStringLiteral("CopyFileFailed"));
    }

    // Copies and waits for the end event; the events of the copy are in `events`.
    bool copy(const QString &source, const QString &dest) {
        // Without this a second copy in the same test would seem ended at once, by the first one's
        // event.
        events.clear();
        if (!receiver->CopyFile(source, dest))
            return false;
        // A timeout is noted as a failure but true is still returned: the result says that the
        // copy started, not that it succeeded. Callers compare `events` with `succeeded` or
        // `failed` for that.
        EXPECT_TRUE(waitFor([&] { return copyEnded(); }));
        return true;
    }

    // The names of the receiver's locks that another thread cannot take now.
    QStringList heldLocks() {
        QStringList held;
        // The locks are recursive: the thread that owns one can take it again, so trying them from
        // the test's own thread would show a held lock as free. The thread is joined at once,
        // which keeps the captured references valid and `held` complete before it is returned.
        std::thread([&] {
            const std::pair<const char *, platform::RecursiveLock *> locks[] = {
                {"command", &receiver->FCommandLock},
                {"delete", &receiver->FDeleteLock},
                {"directory", &receiver->FDirLock},
                {"copy", &receiver->FCopyLock}};
            for (const auto &[name, lock] : locks) {
                // A lock that could be taken is given back immediately, so the probe leaves it as
                // it was.
                if (lock->try_lock())
                    lock->unlock();
                else
                    held.append(QString::fromLatin1(name));
            }
        }).join();
        return held;
    }
    bool locksFree() { return heldLocks().isEmpty(); }
    // In the order of the table in heldLocks(), because comparing string lists depends on the
    // order. A lock added there belongs here at the same place.
    const QStringList everyLock{QStringLiteral("command"), QStringLiteral("delete"),
                                QStringLiteral("directory"), QStringLiteral("copy")};

    // Builds the path only and creates nothing. Tests that write no PC file first have to make the
    // PC folder themselves.
    QString pc(const QString &name) const { return folder.filePath(QStringLiteral("PC/") + name); }

    // Gives the two paths of the last task in the order of the library call, destination first:
    // index 0 is the recorder path for an upload and the PC path for a download.
    QStringList task(int *id = nullptr) const {
        char first[512] = {}, second[512] = {};
        int commandId = 0;
        recorder.lastTask(first, second, 512, &commandId);
        if (id)
            *id = commandId;
        return {QString::fromLocal8Bit(first), QString::fromLocal8Bit(second)};
    }

    // Compared as whole lists, so a missing, repeated or misplaced event fails the test as well as
    // a wrong one.
    const QStringList succeeded{QStringLiteral("BeforeCopyFile"), QStringLiteral("AfterCopyFile")};
    const QStringList failed{QStringLiteral("BeforeCopyFile"), QStringLiteral("CopyFileFailed")};
};

} // namespace

TEST_F(ReceiverCopies, upload_sendsTheCanonicalRecorderPathFirst) {
    const QByteArray data = patternedBytes(70000);
    folder.writeFile(QStringLiteral("PC/a.tap"), data);
    // The "#:" marks the recorder side and is cut off before the call: "#:\ProgramFiles\a.tap"
    // reaches the library as "\ProgramFiles\a.tap".
    ASSERT_TRUE(copy(pc(QStringLiteral("a.tap")), QStringLiteral("#:\\ProgramFiles\\a.tap")));
    int id = 0;
    EXPECT_EQ(task(&id),
              QStringList({QStringLiteral("\\ProgramFiles\\a.tap"), pc(QStringLiteral("a.tap"))}));
    // An upload with no earlier end notice owed gets 4000, a download 4001. The end command
    // carries this id back to the window.
    EXPECT_EQ(id, 4000);
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/a.tap")), data);
    // The end must undo all that the start took: the flag and all four locks.
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, download_sendsThePcPathFirst) {
    // 3 << 20 is 3145728 bytes, 3 MiB.
    const QByteArray data = patternedBytes(3 << 20);
    writeRecorderFile(QStringLiteral("ProgramFiles/b.tap"), data);
    // Nothing else in this test creates the folder that the download writes into.
    folder.makeDir(QStringLiteral("PC"));
    ASSERT_TRUE(copy(QStringLiteral("#:\\ProgramFiles\\b.tap"), pc(QStringLiteral("b.tap"))));
    int id = 0;
    EXPECT_EQ(task(&id),
              QStringList({pc(QStringLiteral("b.tap")), QStringLiteral("\\ProgramFiles\\b.tap")}));
    EXPECT_EQ(id, 4001);
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(folder.readFile(QStringLiteral("PC/b.tap")), data);
    // The percentage stays at 100 after the end, as long as the recorder is connected.
    EXPECT_EQ(receiver->GetCopyPercent(), 100);
}

TEST_F(ReceiverCopies, windows1252Names_copyBothWays) {
    // Two characters outside Latin-1 that Windows-1252 does have: U+2019 is byte 0x92 there and
    // U+20AC is byte 0x80.
    const QString name = QStringLiteral("Bob\u2019s \u20ac.tap");
    folder.writeFile(QStringLiteral("PC/") + name, "euro");
    ASSERT_TRUE(copy(pc(name), QStringLiteral("#:\\ProgramFiles\\") + name));
    EXPECT_EQ(events, succeeded);
    // The raw bytes are read here instead of using task(), which decodes both paths with the local
    // encoding. The recorder path must be Windows-1252 whatever the PC uses, while the PC path
    // must be in the encoding of the PC's file names.
    char first[512] = {}, second[512] = {};
    recorder.lastTask(first, second, 512, nullptr);
    // A hex escape runs on as long as hex digits follow; it ends here because 's' and '.' are
    // none. Another name may need the literal split after the escape.
    EXPECT_EQ(QByteArray(first), QByteArray("\\ProgramFiles\\Bob\x92s \x80.tap"));
    EXPECT_EQ(QByteArray(second), QFile::encodeName(pc(name)));
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/") + name), "euro");
    // Copied back under another name, so the file that was uploaded cannot pass for the result of
    // the download.
    ASSERT_TRUE(
        copy(QStringLiteral("#:\\ProgramFiles\\") + name, pc(QStringLiteral("back ") + name)));
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(folder.readFile(QStringLiteral("PC/back ") + name), "euro");
}

TEST_F(ReceiverCopies, emptyFiles_copyBothWays) {
    folder.writeFile(QStringLiteral("PC/empty"), QByteArray());
    ASSERT_TRUE(copy(pc(QStringLiteral("empty")), QStringLiteral("#:\\ProgramFiles\\empty")));
    EXPECT_EQ(events, succeeded);
    // QFileInfo also gives size 0 for a file that does not exist, so the existence is checked
    // first; otherwise a copy that created nothing would pass.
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
    // Two empty paths have no '#', so neither side is the recorder. With a recorder path as
    // destination an empty source does get as far as the library, as
    // refusedStart_givesEverythingBack shows.
    EXPECT_FALSE(receiver->CopyFile(QString(), QString()));
    // The sides are told apart before anything else happens: not even BeforeCopyFile is fired.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(recorder.callCount("UsbTaskFileSend") + recorder.callCount("UsbTaskFileReceive"), 0);
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, refusedStart_givesEverythingBack) {
    // An empty source is an upload of an empty PC path, which the library refuses.
    EXPECT_FALSE(receiver->CopyFile(QString(), QStringLiteral("#:\\ProgramFiles\\x")));
    // BeforeCopyFile comes before the task call, so it stays in the list alone when the library
    // refuses. The caller learns of the refusal by the false result, not by CopyFileFailed.
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeCopyFile")}));
    EXPECT_EQ(recorder.callCount("UsbTaskFileSend"), 1);
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
    folder.writeFile(QStringLiteral("PC/a"), "x");
    // The count of 1 lets the fault hit the next task only. The two copies after it are refused
    // for their own paths: a recorder file that is missing and a recorder folder that is missing.
    recorder.injectFault(RecorderFaultRefuseTask, 0, 1);
    EXPECT_FALSE(
        receiver->CopyFile(pc(QStringLiteral("a")), QStringLiteral("#:\\ProgramFiles\\a")));
    EXPECT_FALSE(
        receiver->CopyFile(QStringLiteral("#:\\ProgramFiles\\missing"), pc(QStringLiteral("m"))));
    EXPECT_FALSE(receiver->CopyFile(pc(QStringLiteral("a")), QStringLiteral("#:\\NoFolder\\a")));
    EXPECT_TRUE(locksFree());
    // An end notice posted by mistake would still be waiting in the queue; it has to be handled
    // before its absence means anything.
    platform::processPendingEvents();
    EXPECT_FALSE(events.contains(QStringLiteral("AfterCopyFile")));
    EXPECT_FALSE(events.contains(QStringLiteral("CopyFileFailed")));
}

TEST_F(ReceiverCopies, notConnected_copiesNothingAndShowsNoPercentage) {
    folder.writeFile(QStringLiteral("PC/a"), "x");
    // The library still tells the percentage of the last transfer: 100.
    ASSERT_TRUE(copy(pc(QStringLiteral("a")), QStringLiteral("#:\\ProgramFiles\\a")));
    ASSERT_EQ(receiver->GetCopyPercent(), 100);
    recorder.setPlugged(0);
    // The removal reaches the receiver through its window, so FConnected changes only while events
    // are processed.
    ASSERT_TRUE(waitFor([&] { return !receiver->FConnected; }));
    // Drops the events of the first copy and of the removal, so that the refused copy has to leave
    // the list empty.
    events.clear();
    EXPECT_FALSE(
        receiver->CopyFile(pc(QStringLiteral("a")), QStringLiteral("#:\\ProgramFiles\\a")));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(tfdllex::UsbTaskGetPercent(), 100);
    // The receiver answers 0 by itself while not connected, instead of passing on the library's
    // old 100.
    EXPECT_EQ(receiver->GetCopyPercent(), 0);
}

TEST_F(ReceiverCopies, recorderSide_isToldByTheFirstHashAlone) {
    folder.writeFile(QStringLiteral("PC/a#:b"), "x");
    // One pair of paths with the task expected for it. `recorderPath` is what the library must be
    // given for the recorder side, after the marker has been dealt with.
    struct Case {
        QString source, dest;
        int commandId; // 0: nothing is started
        QString recorderPath;
    };
    // Only a leading "#:" is removed, and a path that then lacks a leading backslash gets one. So
    // "#:\ProgramFiles\a" becomes "\ProgramFiles\a", while "#\ProgramFiles\a" keeps its '#' and
    // becomes "\#\ProgramFiles\a". In the last two rows the recorder side starts with 'x' or a
    // blank, so neither path counts as the recorder's.
    const Case cases[] = {
        {QStringLiteral("#:\\ProgramFiles\\a"), pc(QStringLiteral("a")), 4001,
         QStringLiteral("\\ProgramFiles\\a")},
        {pc(QStringLiteral("a#:b")), QStringLiteral("#:\\ProgramFiles\\a"), 4000,
         QStringLiteral("\\ProgramFiles\\a")},
        // '#' without ':' still marks the recorder; the path keeps it as a plain character.
        {QStringLiteral("#\\ProgramFiles\\a"), pc(QStringLiteral("a")), 4001,
         QStringLiteral("\\#\\ProgramFiles\\a")},
        {pc(QStringLiteral("a")), QStringLiteral("#ProgramFiles"), 4000,
         QStringLiteral("\\#ProgramFiles")},
        // A '#' anywhere else does not.
        {pc(QStringLiteral("a#:b")), QStringLiteral("x#:\\ProgramFiles\\a"), 0, QString()},
        {QStringLiteral(" #:\\ProgramFiles\\a"), pc(QStringLiteral("a")), 0, QString()},
    };
    for (const Case &c : cases) {
        recorder.resetCounters();
        // The result is not looked at: a row is about whether a task is asked for and with which
        // paths, and need not lead to a finished copy.
        receiver->CopyFile(c.source, c.dest);
        // First the transfer ends in the library, then its notice is handled by the receiver. Both
        // are needed before the next row, which would otherwise meet a copy still running.
        ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
        platform::processPendingEvents();
        const long tasks =
            recorder.callCount("UsbTaskFileSend") + recorder.callCount("UsbTaskFileReceive");
        EXPECT_EQ(tasks, c.commandId == 0 ? 0 : 1) << c.source.toStdString();
        // No task was asked for, so there are no paths to compare.
        if (c.commandId == 0)
            continue;
        int id = 0;
        const QStringList paths = task(&id);
        EXPECT_EQ(id, c.commandId) << c.source.toStdString();
        // The recorder path is the destination of an upload, index 0, and the source of a
        // download, index 1.
        EXPECT_EQ(paths.value(c.commandId == 4000 ? 0 : 1), c.recorderPath);
        EXPECT_EQ(paths.value(c.commandId == 4000 ? 1 : 0),
                  c.commandId == 4000 ? c.source : c.dest);
    }
}

TEST_F(ReceiverCopies, whileRunning_locksAreHeldAndThePercentageShows) {
    folder.writeFile(QStringLiteral("PC/big"), patternedBytes(4 << 20));
    // Stops the transfer at 50 % until releaseTransfer(), so the checks meet a copy that cannot
    // end meanwhile. Set it before CopyFile.
    recorder.holdTransferAt(50);
    ASSERT_TRUE(
        receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
    EXPECT_TRUE(receiver->FCopying);
    ASSERT_TRUE(waitFor([&] { return receiver->GetCopyPercent() == 50; }));
    // CopyFile has returned, but its locks stay taken until the end command. This thread could
    // still enter them; other threads are kept out.
    EXPECT_EQ(heldLocks(), everyLock);
    // The destination appears only with a complete file, so half a copy is not visible under its
    // name.
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/big"))));
    recorder.releaseTransfer();
    ASSERT_TRUE(waitFor([&] { return copyEnded(); }));
    EXPECT_EQ(events, succeeded);
    EXPECT_TRUE(locksFree());
}

// The library's end notice at other moments than after the task call and at
// 100 %: posted before the task call returns, or with the percentage short of
// 100. Either way the copy ends once, by the notice, and the file is whole.
TEST_F(ReceiverCopies, endNoticeBeforeTheCallReturnsOrTheFullPercentage_endsTheCopyOnce) {
    const QByteArray data = patternedBytes(300000);
    folder.writeFile(QStringLiteral("PC/a.tap"), data);
    for (const int fault : {RecorderFaultEndBeforeTaskReturns, RecorderFaultEndBeforeFullPercent}) {
        const bool beforeReturn = fault == RecorderFaultEndBeforeTaskReturns;
        SCOPED_TRACE(beforeReturn ? "before the call returns" : "short of 100 %");
        // Used up by one transfer, so each round has to inject its own fault.
        recorder.injectFault(fault, 0, 1);
        events.clear();
        ASSERT_TRUE(receiver->CopyFile(pc(QStringLiteral("a.tap")),
                                       QStringLiteral("#:\\ProgramFiles\\a.tap")));
        if (beforeReturn) {
            // Over in the library, its end notice waiting: the copy still runs here.
            EXPECT_FALSE(recorder.transferRunning());
            // The percentage is already 100 while FCopying is still true: the receiver does not
            // take a full percentage for the end.
            EXPECT_EQ(receiver->GetCopyPercent(), 100);
            EXPECT_TRUE(receiver->FCopying);
        }
        ASSERT_TRUE(waitFor([&] { return copyEnded(); }));
        EXPECT_EQ(events, succeeded);
        // Without the full percentage the library is left at 99, and the receiver passes that on
        // even though the copy succeeded.
        EXPECT_EQ(receiver->GetCopyPercent(), beforeReturn ? 100 : 99);
        EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/a.tap")), data);
        EXPECT_TRUE(locksFree());
        // Gives a second end notice the chance to arrive; the list must stay the same.
        platform::processPendingEvents();
        EXPECT_EQ(events, succeeded);
    }
}

TEST_F(ReceiverCopies, endCommandResult_decidesTheEvent_andASecondEndIsIgnored) {
    folder.writeFile(QStringLiteral("PC/big"), patternedBytes(4 << 20));
    struct Case {
        // Sent as the last parameter of the end command. Just 1 means success: 2 is not zero
        // either and still gives CopyFileFailed.
        intptr_t result;
        const char *event;
    };
    for (const Case c :
         {Case{1, "AfterCopyFile"}, Case{0, "CopyFileFailed"}, Case{2, "CopyFileFailed"}}) {
        // Held at 50 %, the library cannot send its own end before the test sends one.
        recorder.holdTransferAt(50);
        events.clear();
        ASSERT_TRUE(
            receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
        // The command is handled before send() returns, so the events can be compared without
        // waiting. The copy is an upload, yet the download id 4001 ends it too; the result 1 says
        // that the receiver took the message.
        EXPECT_EQ(receiver->window()->send(PW_WM_COMMAND, 4001, c.result), 1);
        EXPECT_EQ(events,
                  QStringList({QStringLiteral("BeforeCopyFile"), QString::fromLatin1(c.event)}));
        EXPECT_FALSE(receiver->FCopying);
        EXPECT_TRUE(locksFree());
        // The library's own end comes later and finds no transfer.
        recorder.releaseTransfer();
        ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
        platform::processPendingEvents();
        // Still the two events from before: the late notice neither fires an event nor ends
        // anything twice.
        EXPECT_EQ(events.size(), 2);
    }
}

TEST_F(ReceiverCopies, failedTransfer_endsFailedAndKeepsTheOldDestination) {
    folder.writeFile(QStringLiteral("PC/new"), patternedBytes(2 << 20));
    writeRecorderFile(QStringLiteral("ProgramFiles/new"), "old contents");
    recorder.injectFault(RecorderFaultFailTransfer, 0, 1);
    ASSERT_TRUE(copy(pc(QStringLiteral("new")), QStringLiteral("#:\\ProgramFiles\\new")));
    EXPECT_EQ(events, failed);
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/new")), "old contents");
    // Just the old file may be in the folder; a partial or temporary file left by the failed
    // transfer would show up here.
    EXPECT_EQ(QDir(diskPath(QStringLiteral("ProgramFiles"))).entryList(QDir::Files),
              QStringList({QStringLiteral("new")}));
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, removalDuringTransfer_endsTheCopyAsFailedOnce) {
    folder.writeFile(QStringLiteral("PC/big"), patternedBytes(4 << 20));
    recorder.holdTransferAt(50);
    ASSERT_TRUE(
        receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
    ASSERT_TRUE(waitFor([&] { return receiver->GetCopyPercent() == 50; }));
    recorder.setPlugged(0);
    ASSERT_TRUE(waitFor([&] { return copyEnded(); }));
    // Nobody releases the held transfer: it has to stop because of the removal.
    ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
    platform::processPendingEvents();
    // The copy is failed before the removal is told, so a DeviceRemoved handler finds no copy
    // running. The full list also shows that the library's own end adds no second CopyFileFailed.
    EXPECT_EQ(events,
              QStringList({QStringLiteral("BeforeCopyFile"), QStringLiteral("CopyFileFailed"),
                           QStringLiteral("DeviceRemoved")}));
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/big"))));
    // The receiver is polling for the recorder again, as after a removal without a copy.
    EXPECT_EQ(receiver->FTimerID, 1);
}

TEST_F(ReceiverCopies, removalFaultHalfWay_sameEnd) {
    writeRecorderFile(QStringLiteral("ProgramFiles/big"), patternedBytes(4 << 20));
    folder.makeDir(QStringLiteral("PC"));
    recorder.injectFault(RecorderFaultRemoveDuringTransfer, 0, 1);
    ASSERT_TRUE(copy(QStringLiteral("#:\\ProgramFiles\\big"), pc(QStringLiteral("big"))));
    // copy() returns as soon as CopyFileFailed is there, and DeviceRemoved comes after it, so the
    // third event is awaited separately.
    ASSERT_TRUE(waitFor([&] { return events.size() == 3; }));
    EXPECT_EQ(events,
              QStringList({QStringLiteral("BeforeCopyFile"), QStringLiteral("CopyFileFailed"),
                           QStringLiteral("DeviceRemoved")}));
    EXPECT_FALSE(QFile::exists(pc(QStringLiteral("big"))));
    EXPECT_TRUE(locksFree());
}

TEST_F(ReceiverCopies, sparseFileOfSeveralSteps_copiesExactlyBothWays) {
    // Past the stand-in's transfer step, ending inside a step, sparse on the PC
    // side, with marks to catch a misplaced block: at the start, across the end
    // of the first step, at the start of the last and at the very end.
    const qint64 step = RecorderTransferStep;
    // Three steps are needed: two full ones and a last one of 12345 bytes.
    const qint64 size = 2 * step + 12345;
    {
        // Only stores the path, so the folder may be made after it. The end of this block closes
        // the file, which writes out what is buffered before the file is hashed.
        QFile f(pc(QStringLiteral("large")));
        folder.makeDir(QStringLiteral("PC"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        // "MARK!" has 5 bytes. At step - 2 two of them lie in the first step and three in the
        // second; at size - 5 the last one is the last byte of the file. A block that is shifted,
        // swapped or cut short changes the hash.
        for (const qint64 at : {qint64(0), step - 2, 2 * step, size - 5}) {
            f.seek(at);
            f.write("MARK!", 5);
        }
    }
    // Hashes from the open file, so large contents need not be held in memory. A file that cannot
    // be read gives an empty array, which no SHA-1 result equals.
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
    folder.writeFile(QStringLiteral("PC/big"), patternedBytes(4 << 20));
    recorder.holdTransferAt(50);
    ASSERT_TRUE(
        receiver->CopyFile(pc(QStringLiteral("big")), QStringLiteral("#:\\ProgramFiles\\big")));
    // The count of -1 keeps the fault on for every try, so the receiver's retries fail as well.
    recorder.injectFault(RecorderFaultRefuseIdentification, 0, -1);
    receiver->window()->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
    EXPECT_EQ(platform::ErrorReport::recorded(),
              QStringList({QStringLiteral("Can not connect to Receiver.")}));
    // No waiting: send() returns after the arrival has been handled, and the failed identification
    // ends the copy within it.
    EXPECT_EQ(events, failed);
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
    recorder.releaseTransfer();
    ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
    platform::processPendingEvents();
    // The transfer's real end, let go only now, must not add an event.
    EXPECT_EQ(events, failed);
}

namespace {
// The two ways the receiver gives a running copy up: the recorder is removed,
// or it arrives again and fails its identification; and the two ways a library
// may answer the cancel that follows: with the task's end notice late, once
// the next task has started, or with none at all.
enum class GiveUp { Removal, FailedIdentification };
enum class LateNotice { Comes, Never };
// One combination of the two; the test runs once for each of the four.
struct GivenUp {
    GiveUp way;
    LateNotice notice;
};
// Also serves as the test's name suffix, where GoogleTest allows only letters, digits and
// underscores and wants each name once, for example "removal_noticeComesLate".
std::string givenUpName(const GivenUp &g) {
    return std::string(g.way == GiveUp::Removal ? "removal" : "failedIdentification") +
           (g.notice == LateNotice::Comes ? "_noticeComesLate" : "_noNotice");
}
// GoogleTest finds this by the type's namespace, so it must stay in the same one as GivenUp.
// Without it a failure would print raw bytes.
void PrintTo(const GivenUp &g, std::ostream *os) {
    *os << givenUpName(g);
}

class ReceiverGivenUpCopy : public ReceiverCopies, public ::testing::WithParamInterface<GivenUp> {
protected:
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper; the
    // test itself goes on with its checks.
    void giveUp() {
        if (GetParam().way == GiveUp::Removal) {
            recorder.setPlugged(0);
            ASSERT_TRUE(waitFor([&] { return !receiver->FConnected; }));
        } else {
            recorder.injectFault(RecorderFaultRefuseIdentification, 0, -1);
            receiver->window()->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
            EXPECT_EQ(platform::ErrorReport::recorded(),
                      QStringList({QStringLiteral("Can not connect to Receiver.")}));
            // The fault was set without a limit; left on, it would make the identification in
            // bringBack() fail too.
            recorder.clearFaults();
        }
    }
    // After a failed identification the recorder is still plugged in, so a new arrival command is
    // enough; after a removal it has to be plugged in again.
    void bringBack() {
        if (GetParam().way == GiveUp::Removal)
            recorder.setPlugged(1);
        else
            receiver->window()->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
        ASSERT_TRUE(waitFor([&] { return receiver->FConnected; }));
    }
    bool noticeComes() const { return GetParam().notice == LateNotice::Comes; }
};
} // namespace

TEST_P(ReceiverGivenUpCopy, isCancelled_andNoLaterCopyWaitsForItsEnd) {
    folder.writeFile(QStringLiteral("PC/first"), patternedBytes(4 << 20));
    folder.writeFile(QStringLiteral("PC/second"), patternedBytes(2 << 20));
    folder.writeFile(QStringLiteral("PC/third"), patternedBytes(1000));
    // The first transfer's end notice reaches the window only once the second
    // has started, or never.
    recorder.injectFault(
        noticeComes() ? RecorderFaultLateEndNotice : RecorderFaultNoEndNoticeAfterCancel, 0, 1);
    // Stays in force for later transfers too: the second copy also stops at 50 %, until the hold
    // is set to -1.
    recorder.holdTransferAt(50);
    ASSERT_TRUE(
        receiver->CopyFile(pc(QStringLiteral("first")), QStringLiteral("#:\\ProgramFiles\\first")));
    ASSERT_TRUE(waitFor([&] { return receiver->GetCopyPercent() == 50; }));

    giveUp();
    // Only the first two events are compared, since a removal adds DeviceRemoved after them.
    EXPECT_EQ(events.mid(0, 2), failed);
    EXPECT_FALSE(receiver->FCopying);
    EXPECT_TRUE(locksFree());
    // The library was asked to stop it: it ends without being released.
    EXPECT_EQ(recorder.callCount("UsbTaskCancel"), 1);
    ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/first"))));

    bringBack();
    events.clear();
    ASSERT_TRUE(receiver->CopyFile(pc(QStringLiteral("second")),
                                   QStringLiteral("#:\\ProgramFiles\\second")));
    // While the first one's notice is owed, the second's names it apart.
    int id = 0;
    task(&id);
    // The first upload's 4000 is still owed, so the second takes the next upload id. Ids go up by
    // 2, which keeps uploads even and downloads odd. A late 4000 can then not be taken for the end
    // of the second copy.
    EXPECT_EQ(id, 4002);
    ASSERT_TRUE(waitFor([&] { return receiver->GetCopyPercent() == 50; }));
    platform::processPendingEvents();
    // The first transfer's late end came and went, or never came: the second still runs.
    EXPECT_EQ(events, QStringList({QStringLiteral("BeforeCopyFile")}));
    EXPECT_TRUE(receiver->FCopying);
    EXPECT_EQ(heldLocks(), everyLock);
    // Lifts the hold for the third copy as well; releaseTransfer() alone lets only the second go
    // on.
    recorder.holdTransferAt(-1);
    recorder.releaseTransfer();
    // It ends by its own notice.
    ASSERT_TRUE(waitFor([&] { return copyEnded(); }));
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/second")), patternedBytes(2 << 20));

    // The library takes the next copy: nothing of the first is left running.
    // Once the first one's notice has come, its id is free again.
    ASSERT_TRUE(copy(pc(QStringLiteral("third")), QStringLiteral("#:\\ProgramFiles\\third")));
    task(&id);
    // With no notice 4000 stays reserved, but 4002 came back with the second copy's end and is
    // used again.
    EXPECT_EQ(id, noticeComes() ? 4000 : 4002);
    EXPECT_EQ(events, succeeded);
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/third")), patternedBytes(1000));
    EXPECT_EQ(recorder.callCount("UsbTaskCancel"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReceiverGivenUpCopy,
                         ::testing::Values(GivenUp{GiveUp::Removal, LateNotice::Comes},
                                           GivenUp{GiveUp::Removal, LateNotice::Never},
                                           GivenUp{GiveUp::FailedIdentification, LateNotice::Comes},
                                           GivenUp{GiveUp::FailedIdentification, LateNotice::Never}),
                         [](const auto &info) { return givenUpName(info.param); });

TEST_F(ReceiverCopies, manyGivenUpCopiesWithoutNotices_theNextStillEndsByItsOwn) {
    folder.writeFile(QStringLiteral("PC/a"), patternedBytes(2 << 20));
    const QString dest = QStringLiteral("#:\\ProgramFiles\\a");
    // More copies given up than the receiver remembers, none of them ever heard of again.
    for (int i = 0; i < ReceiverCommand::MostGivenUpTasks + 4; ++i) {
        SCOPED_TRACE(i);
        // Each round cancels one transfer, so the fault is injected anew each time.
        recorder.injectFault(RecorderFaultNoEndNoticeAfterCancel, 0, 1);
        recorder.holdTransferAt(50);
        ASSERT_TRUE(receiver->CopyFile(pc(QStringLiteral("a")), dest));
        ASSERT_TRUE(waitFor([&] { return receiver->GetCopyPercent() == 50; }));
        recorder.injectFault(RecorderFaultRefuseIdentification, 0, -1);
        receiver->window()->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
        // The arrival that follows has to succeed, or the next round would start with no recorder
        // connected.
        recorder.clearFaults();
        receiver->window()->send(PW_WM_COMMAND, ReceiverCommand::DeviceArrived, 0);
        ASSERT_TRUE(receiver->FConnected);
        // The cancelled transfer must be over in the library before the next round asks for a
        // task.
        ASSERT_TRUE(waitFor([&] { return !recorder.transferRunning(); }));
    }
    recorder.holdTransferAt(-1);
    ASSERT_TRUE(copy(pc(QStringLiteral("a")), dest));
    EXPECT_EQ(events, succeeded);
    // An upload's id, among those the receiver takes for an end.
    int id = 0;
    task(&id);
    // Which id is reused once the receiver's memory is full is left open. It must be even, as for
    // every upload, and within the range the receiver takes for end commands, or the copy would
    // never be seen to end.
    EXPECT_EQ(id % 2, 0);
    EXPECT_GE(id, ReceiverCommand::UploadEnded);
    EXPECT_LE(id, ReceiverCommand::LastTaskEnded);
    EXPECT_EQ(folder.readFile(QStringLiteral("Disk/ProgramFiles/a")), patternedBytes(2 << 20));
}
