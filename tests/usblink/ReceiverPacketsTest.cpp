/*
 * Exercises the packet layer below the file operations: checking a raw packet, single delete and
 * make-directory exchanges, and reading a directory as a run of data packets that are acknowledged
 * one by one. Faults injected into the recorder show which error code each kind of broken exchange
 * gives. The directory tests also fix who owns the node list: the caller frees it even after a
 * failure, with FreeSearchList when the read succeeded and with FreeEntryList when it did not.
 * Counting live nodes before and after shows whether any were left behind.
 */
#include "RecorderFixture.h"

#include <vector>

namespace {
// A reply packet laid out as the stand-in lays it out, through the library's own helpers.
std::vector<uint8_t> packet(uint32_t code, const QByteArray &payload) {
    // The header takes 8 bytes: total length at 0, checksum at 2, code at 4, and the payload from
    // 8 on.
    std::vector<uint8_t> p(8 + size_t(payload.size()));
    tfdllex::Put16bit(p.data(), int(p.size()));
    tfdllex::Put32bit(p.data() + 4, int(code));
    std::copy(payload.begin(), payload.end(), p.begin() + 8);
    // The checksum covers everything from byte 4, so it can be computed only once the code and
    // payload are in place. For "abc" the packet has 11 bytes, of which the last 7 are summed.
    tfdllex::Put16bit(p.data() + 2, tfdllex::GetCrc16(p.data() + 4, int(p.size()) - 4));
    return p;
}

int listLength(const TDirEntryNode *list) {
    int n = 0;
    for (; list; list = list->Next)
        ++n;
    return n;
}

QString nodeName(const TDirEntryNode *node) {
    // The name starts at byte 14 of an entry, behind the type at byte 5 and the 8 size bytes from
    // 6 to 13, and is read up to its NUL.
    return QString::fromLatin1(reinterpret_cast<const char *>(node->Entry.data() + 14));
}
} // namespace

using ReceiverPackets = RecorderTest;

TEST_F(ReceiverPackets, checkPacket_table) {
    makeReceiver();
    const auto good = packet(0x1234, QByteArray("abc"));
    auto badCrc = good;
    // Flipping one bit of the stored checksum leaves the length valid, so only the checksum test
    // can reject this packet.
    badCrc[2] ^= 0x40;
    auto tooLong = good;
    tfdllex::Put16bit(tooLong.data(), int(good.size()) + 1);
    auto tooShort = good;
    // 7 is less than the header alone, so the length field is wrong whatever the number of bytes
    // received.
    tfdllex::Put16bit(tooShort.data(), 7);
    struct Case {
        const std::vector<uint8_t> *bytes;
        int count;
        bool accepted;
        int error;
    };
    // Error 4 means no data at all, 5 a length that does not fit, 1 a bad checksum. Bytes beyond
    // the packet's own length are ignored: with a count of 16 and a length field of 11, the
    // payload is still 3 bytes.
    const Case cases[] = {
        {&good, int(good.size()), true, 0},
        {&good, 0, false, 4},
        {nullptr, 11, false, 4},
        {&good, 7, false, 5},
        {&tooLong, int(good.size()), false, 5},
        {&tooShort, int(good.size()), false, 5},
        {&badCrc, int(good.size()), false, 1},
        {&good, int(good.size()) + 5, true, 0},
    };
    for (const Case &c : cases) {
        int code = -1, error = -1, length = -1;
        const uint8_t *payload = nullptr;
        const bool accepted = receiver->CheckPacket(c.bytes ? c.bytes->data() : nullptr, c.count,
                                                    code, error, payload, length);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(error, c.error);
        if (accepted) {
            EXPECT_EQ(code, 0x1234);
            EXPECT_EQ(length, 3);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(payload), length), "abc");
        } else {
            // A refused packet must not leave the caller's old code standing, here the -1 set
            // above.
            EXPECT_EQ(code, 0);
        }
    }
    // Fewer bytes than a header, in a buffer of just that size: refused, nothing read past them.
    for (int size = 1; size < 8; ++size) {
        const std::vector<uint8_t> few(good.begin(), good.begin() + size);
        int code = -1, error = -1, length = -1;
        const uint8_t *payload = nullptr;
        EXPECT_FALSE(receiver->CheckPacket(few.data(), size, code, error, payload, length));
        EXPECT_EQ(error, 5) << size;
    }
    // Zero has to stay zero because the callers read code 0 as success; other errors are added to
    // 0xF0000.
    EXPECT_EQ(TTopfieldReceiver::ProtocolError(0), 0);
    EXPECT_EQ(TTopfieldReceiver::ProtocolError(5), 0xF0005);
}

TEST_F(ReceiverPackets, sendDelete_answeredWithSuccess) {
    connectReceiver();
    writeRecorderFile(QStringLiteral("ProgramFiles/a.tap"));
    int code = -1;
    EXPECT_TRUE(receiver->SendDelete(QStringLiteral("\\ProgramFiles\\a.tap"), code));
    EXPECT_EQ(code, 0);
    uint32_t request = 0;
    // A delete request carries just the path and its NUL, 19 + 1 = 20 bytes, with no length in
    // front as a make-directory request has.
    EXPECT_EQ(recorder.lastPayload(&request), QByteArray("\\ProgramFiles\\a.tap", 20));
    EXPECT_EQ(request, PacketCode::Delete);
    EXPECT_FALSE(QFile::exists(diskPath(QStringLiteral("ProgramFiles/a.tap"))));
}

TEST_F(ReceiverPackets, exchangeFaults_giveTheirProtocolErrors) {
    connectReceiver();
    struct Case {
        int fault;
        int expected;
    };
    // Checksum and length faults keep their CheckPacket numbers, 1 and 5, above 0xF0000. An empty
    // reply and a refused request both give 4, a reply with another code gives 3.
    const Case cases[] = {
        {RecorderFaultBadChecksum, 0xF0001},    {RecorderFaultShortReply, 0xF0005},
        {RecorderFaultLengthTooLarge, 0xF0005}, {RecorderFaultEmptyReply, 0xF0004},
        {RecorderFaultWrongReplyCode, 0xF0003}, {RecorderFaultRefuseRequest, 0xF0004},
    };
    for (const Case &c : cases) {
        // Made anew in each round, so the target is there whether or not the round before removed
        // it.
        makeRecorderDir(QStringLiteral("ProgramFiles/x"));
        // One fault is enough to make SendDelete fail, because it makes a single attempt; the
        // repeating is done by the operations above it, such as DeleteFile.
        recorder.injectFault(c.fault, PacketCode::Delete, 1);
        int code = -1;
        EXPECT_FALSE(receiver->SendDelete(QStringLiteral("\\ProgramFiles\\x"), code)) << c.fault;
        EXPECT_EQ(code, c.expected) << c.fault;
        recorder.clearFaults();
    }
    // A refusal of the request itself is an error reply, not a protocol fault.
    int code = -1;
    EXPECT_FALSE(receiver->SendDelete(QStringLiteral("\\nothing"), code));
    // The error reply ends in the same 0xF0003 as a reply with the wrong code, so the code alone
    // does not tell the two apart.
    EXPECT_EQ(code, 0xF0003);
}

TEST_F(ReceiverPackets, notConnected_sendsNothing) {
    makeReceiver();
    // Unplugged before StartNotifyDevice, so the receiver never finds a recorder to connect to.
    recorder.setPlugged(0);
    receiver->StartNotifyDevice();
    recorder.resetCounters();
    int code = -1;
    TDirEntryNode *list = nullptr;
    EXPECT_FALSE(receiver->SendDelete(QStringLiteral("\\a"), code));
    EXPECT_EQ(code, 0xFFFFFF);
    EXPECT_FALSE(receiver->SendMakeDir(QStringLiteral("\\a"), code));
    EXPECT_EQ(code, 0xFFFFFF);
    EXPECT_FALSE(receiver->ReadDirectory(QStringLiteral("\\"), QStringLiteral("*"), 0, list, code));
    EXPECT_EQ(code, 0xFFFFFF);
    EXPECT_EQ(recorder.callCount("UsbCommandSend"), 0);
}

TEST_F(ReceiverPackets, sendMakeDir_pathTooLong_161EvenWhenNotConnected) {
    makeReceiver();
    int code = -1;
    // The length field in front of the path has 16 bits and counts the NUL too: 65535 + 1 = 65536
    // does not fit. This is checked before the connection, or the code would be 0xFFFFFF here.
    EXPECT_FALSE(receiver->SendMakeDir(QString(65535, QLatin1Char('a')), code));
    EXPECT_EQ(code, 161);
    receiver->StartNotifyDevice();
    recorder.resetCounters();
    EXPECT_FALSE(receiver->SendMakeDir(QString(65535, QLatin1Char('a')), code));
    EXPECT_EQ(code, 161);
    EXPECT_EQ(recorder.callCount("UsbCommandSend"), 0);
}

TEST_F(ReceiverPackets, sendMakeDir_framesLengthPathAndNul) {
    connectReceiver();
    int code = -1;
    EXPECT_TRUE(receiver->SendMakeDir(QStringLiteral("\\ProgramFiles\\New"), code));
    EXPECT_EQ(code, 0);
    // The length is 17 characters plus the NUL, 18 or 0x12, high byte first. The explicit size 2
    // is needed because the literal begins with a NUL and would otherwise give an empty array.
    const QByteArray expected = QByteArray("\0\x12", 2) + QByteArray("\\ProgramFiles\\New", 18);
    EXPECT_EQ(recorder.lastPayload(), expected);
    EXPECT_TRUE(QFileInfo(diskPath(QStringLiteral("ProgramFiles/New"))).isDir());
}

TEST_F(ReceiverPackets, readDirectory_emptyFolder_trueWithoutNodes) {
    connectReceiver();
    const int before = TDirEntryNode::liveNodes();
    TDirEntryNode *list = nullptr;
    int code = -1;
    // The root has no "..": an empty root gives no entries at all.
    QDir(diskPath(QString())).removeRecursively();
    makeRecorderDir(QString());
    EXPECT_TRUE(receiver->ReadDirectory(QStringLiteral("\\"), QStringLiteral("*"), 0, list, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
    // Acknowledgements answer data packets, and a listing without any data needs none.
    EXPECT_EQ(recorder.requestCount(PacketCode::Success), 0);
}

TEST_F(ReceiverPackets, readDirectory_entriesInOrderAcrossPackets) {
    connectReceiver();
    writeRecorderFile(QStringLiteral("ProgramFiles/a.tap"), QByteArray(300, 'x'));
    writeRecorderFile(QStringLiteral("ProgramFiles/b.tap"));
    struct Case {
        int perPacket;
        long acknowledgements;
    };
    // Three entries are listed: "..", a.tap and b.tap. With 0 they share one packet; two per
    // packet makes 2 packets, one per packet makes 3, with an acknowledgement for each.
    for (const Case c : {Case{0, 1}, Case{2, 2}, Case{1, 3}}) {
        recorder.setEntriesPerPacket(c.perPacket);
        recorder.resetCounters();
        TDirEntryNode *list = nullptr;
        int code = -1;
        ASSERT_TRUE(receiver->ReadDirectory(QStringLiteral("\\ProgramFiles\\"),
                                            QStringLiteral("*.tap"), 0x1E, list, code));
        EXPECT_EQ(code, 0);
        ASSERT_EQ(listLength(list), 3);
        // ".." does not match *.tap and is still in the list: ReadDirectory does not filter, it
        // only stores the masks and attributes in Info for a later search.
        EXPECT_EQ(nodeName(list), QStringLiteral(".."));
        EXPECT_EQ(nodeName(list->Next), QStringLiteral("a.tap"));
        EXPECT_EQ(nodeName(list->Next->Next), QStringLiteral("b.tap"));
        EXPECT_EQ(recorder.requestCount(PacketCode::Success), c.acknowledgements);
        for (TDirEntryNode *n = list; n; n = n->Next) {
            EXPECT_EQ(n->First, list);
            EXPECT_EQ(n->Info, list->Info);
        }
        EXPECT_EQ(list->Info->FileMask, QStringLiteral("*.tap"));
        EXPECT_EQ(list->Info->DirMask, QStringLiteral("*.tap"));
        EXPECT_EQ(list->Info->ExcludeAttr, 0x1E);
        // The entry layout: type, 64-bit size, name.
        const auto &a = list->Next->Entry;
        // Type 2 marks a file and 1 a directory, as ".." below shows. The size has its high half
        // at byte 6 and its low half at byte 10.
        EXPECT_EQ(a[5], 2);
        EXPECT_EQ(tfdllex::Get32bit(a.data() + 6), 0);
        EXPECT_EQ(tfdllex::Get32bit(a.data() + 10), 300);
        EXPECT_EQ(list->Entry[5], 1);
        FreeSearchList(list);
    }
}

TEST_F(ReceiverPackets, readDirectory_wrongCodeMidway_keepsEarlierNodesForTheCaller) {
    connectReceiver();
    writeRecorderFile(QStringLiteral("ProgramFiles/a.tap"));
    writeRecorderFile(QStringLiteral("ProgramFiles/b.tap"));
    recorder.setEntriesPerPacket(1);
    // The fault hits the answer to the first acknowledgement, when one packet with one entry,
    // "..", has already been received.
    recorder.injectFault(RecorderFaultWrongReplyCode, PacketCode::Success, 1);
    const int before = TDirEntryNode::liveNodes();
    TDirEntryNode *list = nullptr;
    int code = -1;
    EXPECT_FALSE(receiver->ReadDirectory(QStringLiteral("\\ProgramFiles\\"), QStringLiteral("*"), 0,
                                         list, code));
    EXPECT_EQ(code, 0xF0003);
    ASSERT_EQ(listLength(list), 1);
    // Info is attached only when the whole read succeeds, so a partial list is freed as bare
    // entries.
    EXPECT_EQ(list->Info, nullptr);
    FreeEntryList(list);
    EXPECT_EQ(TDirEntryNode::liveNodes(), before);
}

TEST_F(ReceiverPackets, readDirectory_failedAcknowledgement_endsWithNothingReceived) {
    connectReceiver();
    writeRecorderFile(QStringLiteral("ProgramFiles/a.tap"));
    recorder.injectFault(RecorderFaultRefuseRequest, PacketCode::Success, 1);
    TDirEntryNode *list = nullptr;
    int code = -1;
    EXPECT_FALSE(receiver->ReadDirectory(QStringLiteral("\\ProgramFiles\\"), QStringLiteral("*"), 0,
                                         list, code));
    EXPECT_EQ(code, 0xF0004);
    // Both entries came in one packet before its acknowledgement was refused, so they stay in the
    // list although the read failed.
    EXPECT_EQ(listLength(list), 2);
    FreeEntryList(list);
}

TEST_F(ReceiverPackets, readDirectory_entryCutShort_repeatsThePayloadsLastByte) {
    connectReceiver();
    writeRecorderFile(QStringLiteral("ProgramFiles/a.tap"));
    recorder.setEntriesPerPacket(2);
    // Two entries of which only 6 bytes of the second arrive: 120 payload bytes.
    recorder.injectFault(RecorderFaultCutDirectoryData, PacketCode::ReadDirectory, 1);
    TDirEntryNode *list = nullptr;
    int code = -1;
    ASSERT_TRUE(receiver->ReadDirectory(QStringLiteral("\\ProgramFiles\\"), QStringLiteral("*"), 0,
                                        list, code));
    ASSERT_EQ(listLength(list), 2);
    const auto &cut = list->Next->Entry;
    const uint8_t last = cut[5]; // payload byte 119: the type byte of a.tap
    EXPECT_EQ(last, 2);
    // A short last entry is not an error: the missing bytes are filled with the last one received,
    // so the rest of this entry, from its size on, holds 2 throughout.
    for (size_t i = 6; i < cut.size(); ++i)
        ASSERT_EQ(cut[i], last) << i;
    FreeSearchList(list);
}

TEST_F(ReceiverPackets, requestsCannotReachOutsideTheRecordersDisk) {
    connectReceiver();
    folder.writeFile(QStringLiteral("outside.txt"), "keep");
    folder.makeDir(QStringLiteral("outdir"));
    int code = -1;
    for (const char *path : {"\\..\\outside.txt", "\\ProgramFiles/../../outside.txt",
                             "\\.\\..\\outside.txt", "..\\outside.txt"}) {
        EXPECT_FALSE(receiver->SendDelete(QString::fromLatin1(path), code)) << path;
        // The added x asks for a name that does not exist yet, so the refusal cannot come from
        // something already standing there.
        EXPECT_FALSE(receiver->SendMakeDir(QString::fromLatin1(path) + QStringLiteral("x"), code));
    }
    // The directory is empty, so its contents are no reason for the refusal.
    EXPECT_FALSE(receiver->SendDelete(QStringLiteral("\\..\\outdir"), code));
    TDirEntryNode *list = nullptr;
    EXPECT_FALSE(
        receiver->ReadDirectory(QStringLiteral("\\..\\"), QStringLiteral("*"), 0, list, code));
    FreeEntryList(list);
    EXPECT_EQ(folder.readFile(QStringLiteral("outside.txt")), "keep");
    EXPECT_TRUE(folder.exists(QStringLiteral("outdir")));
    EXPECT_FALSE(folder.exists(QStringLiteral("outside.txtx")));
    // A transfer to such a path does not start.
    folder.writeFile(QStringLiteral("PC/a"), "x");
    EXPECT_FALSE(receiver->CopyFile(folder.filePath(QStringLiteral("PC/a")),
                                    QStringLiteral("#:\\ProgramFiles/../../evil")));
    EXPECT_FALSE(folder.exists(QStringLiteral("evil")));
}

TEST_F(ReceiverPackets, readDirectory_isBoundedInEntriesAndEmptyPackets) {
    connectReceiver();
    makeRecorderDir(QStringLiteral("Big"));
    writeRecorderFile(QStringLiteral("Big/a.tap")); // the listing: "..", a.tap, again and again
    struct Case {
        int perPacket;
        long entriesSent; // -1: the listing never ends
        bool read;
        int nodes;
        long acknowledgements;
    };
    // A packet's 16-bit length allows 574 entries: 8 + 574 * 114 = 65444, and one more would
    // exceed 65535. 1742 full packets bring 999908 entries and a further 92 make the million. When
    // a packet would pass the million, none of its entries are added and it is not acknowledged,
    // hence 999908 and 1742 in the failing rows.
    const Case cases[] = {
        {1, 10001, true, 10001, 10001},        // packets of one entry: bounded by entries only
        {0, 1000000, true, 1000000, 1743},     // the most entries, in full packets of 574
        {0, 1000001, false, 999908, 1742},     // one entry more
        {0, -1, false, 999908, 1742},          // no end at all
    };
    const int before = TDirEntryNode::liveNodes();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.perPacket << " per packet, " << c.entriesSent);
        recorder.setEntriesPerPacket(c.perPacket);
        recorder.setListingLength("\\Big", c.entriesSent);
        recorder.resetCounters();
        TDirEntryNode *list = nullptr;
        int code = -1;
        EXPECT_EQ(
            receiver->ReadDirectory(QStringLiteral("\\Big\\"), QStringLiteral("*"), 0, list, code),
            c.read);
        EXPECT_EQ(code, c.read ? 0 : 0xF0003);
        EXPECT_EQ(listLength(list), c.nodes);
        EXPECT_EQ(recorder.requestCount(PacketCode::Success), c.acknowledgements);
        if (c.read)
            FreeSearchList(list);
        else
            FreeEntryList(list);
        EXPECT_EQ(TDirEntryNode::liveNodes(), before);
    }
}

TEST_F(ReceiverPackets, readDirectory_packetsWithoutEntries_failPastTheMost_anEndlessRunToo) {
    connectReceiver();
    QDir(diskPath(QString())).removeRecursively();
    makeRecorderDir(QString()); // the root: no entries, not even ".."
    struct Case {
        int perPacket;
        long entriesSent; // in packets of one entry, the packets sent; -1: no end
        bool read;
    };
    // Packets without entries have their own limit of 10000, because the limit on entries would
    // never stop them.
    const Case cases[] = {
        {1, 10000, true},  // the most packets without entries
        {1, 10001, false}, // one such packet more
        {0, -1, false},    // no end at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entriesSent);
        recorder.setEntriesPerPacket(c.perPacket);
        recorder.setListingLength("\\", c.entriesSent);
        recorder.resetCounters();
        TDirEntryNode *list = nullptr;
        int code = -1;
        EXPECT_EQ(receiver->ReadDirectory(QStringLiteral("\\"), QStringLiteral("*"), 0, list, code),
                  c.read);
        EXPECT_EQ(code, c.read ? 0 : 0xF0003);
        EXPECT_EQ(list, nullptr);
        // The same in every row: the 10001st empty packet ends the read before it is acknowledged.
        EXPECT_EQ(recorder.requestCount(PacketCode::Success), 10000);
    }
    // The search tries such a folder AttemptRetry + 1 times and gives its code.
    TTopfieldSearchRec f;
    recorder.resetCounters();
    EXPECT_EQ(receiver->FindFirst(QStringLiteral("#:\\*.*"), faAnyFile, f), 0xF0003);
    // The endless listing of the last row is still set, so each of the 3 + 1 tries fails.
    EXPECT_EQ(recorder.requestCount(PacketCode::ReadDirectory), 4);
}
