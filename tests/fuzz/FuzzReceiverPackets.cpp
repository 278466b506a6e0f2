// The receiver's reply checks and directory reading over arbitrary reply
// bytes, against a reading of the reply layout written out here: the
// recorder's library is replaced by entries that hand out the fuzz input as
// replies, with the stand-in's byte order, checksum and dates.
#include "platform/core/Windows1252.h"
#include "recorder/Wire.h"
#include "tests/fuzz/FuzzInput.h"
#include "usblink/TopfieldReceiver.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Entry = std::array<uint8_t, DirEntrySize>;

// A reply has a two-byte length in the input, so this limit cuts none of them, while
// MostSimpleReply does cut: a 20-byte reply whose length field says 20 is read as 16 bytes and
// ends as error 5.
constexpr int MostDirectoryRead = 0xFFFF;
constexpr int MostSimpleReply = 16;
// Empty data packets are counted over the whole listing, not in a row: 10000 are taken, and the
// next one ends the reading with error 3.
constexpr int MostEmptyPackets = 10000;
constexpr int MostEntries = 1000000;

// The replies of one input and what the receiver sent.
struct Exchange {
    std::vector<std::vector<uint8_t>> replies;
    // Only usbRead moves this index. The expected readings count with an index of their own, so
    // they can run before the receiver without using up its replies.
    size_t next = 0;
    int refusedAcknowledgement = -1; // the index of the first acknowledgement not sent
    int acknowledgements = 0;
} exchange;

// Only Success packets count as acknowledgements; any other command is reported as sent. With
// refusedAcknowledgement 2, the first two acknowledgements go out and the third returns 0.
int usbCommandSend(uint32_t code, const void *, int) {
    if (code != PacketCode::Success)
        return 1;
    return exchange.acknowledgements++ == exchange.refusedAcknowledgement ? 0 : 1;
}
// Each call uses up one whole reply. Bytes beyond the asked size are dropped, not kept for the
// next call, and nextReply cuts in the same way. An empty reply and the end of the replies both
// return 0.
int usbRead(void *buffer, int size) {
    if (exchange.next >= exchange.replies.size())
        return 0;
    const std::vector<uint8_t> &reply = exchange.replies[exchange.next++];
    const size_t count = std::min(reply.size(), size_t(size));
    if (count > 0)
        std::memcpy(buffer, reply.data(), count);
    return int(count);
}
// A length of zero or less gives 0, because a negative one would turn into a huge size_t.
int getCrc16(const void *p, int length) {
    return length > 0 ? recorder::crc16(static_cast<const uint8_t *>(p), size_t(length)) : 0;
}
int get16(const void *p) {
    return int(recorder::get16(static_cast<const uint8_t *>(p)));
}
int get32(const void *p) {
    return int(recorder::get32(static_cast<const uint8_t *>(p)));
}
int put16(void *p, int value) {
    recorder::put16(static_cast<uint8_t *>(p), uint32_t(value));
    return 1;
}
int extractMjd(int mjd, uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *weekDay) {
    int y = 0, m = 0, d = 0, w = 0;
    recorder::extractMjd(mjd & 0xFFFF, y, m, d, w);
    *year = uint16_t(y);
    *month = uint8_t(m);
    *day = uint8_t(d);
    *weekDay = uint8_t(w);
    return 1;
}

// Built once and kept for all inputs, so what differs between inputs has to sit in exchange. The
// application keeps references to argc and argv, which is why they are static too.
TTopfieldReceiver &connectedReceiver() {
    static int argc = 1;
    static char name[] = "fuzz_receiver_packets";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TTopfieldReceiver *receiver = [] {
        tfdllex::SetLibraryFolder(QStringLiteral("/nonexistent"));
        auto *r = new TTopfieldReceiver(nullptr);
        // Assigned after the constructor has run, so these entries replace whatever it left in the
        // pointers.
        tfdllex::UsbCommandSend = usbCommandSend;
        tfdllex::UsbRead = usbRead;
        tfdllex::GetCrc16 = getCrc16;
        tfdllex::Get16bit = get16;
        tfdllex::Get32bit = get32;
        tfdllex::Put16bit = put16;
        tfdllex::ExtractMjd = extractMjd;
        r->FConnected = true;
        // The expected readings take one reply per step; a second attempt would use up another
        // reply and put the two sides out of step.
        r->SetAttemptRetry(0);
        return r;
    }();
    return *receiver;
}

// One reply as the layout reads it: local error 0 (accepted), 1, 4 or 5.
struct Reply {
    // Error 4 is the starting value, so a default Reply already stands for a read that brought
    // nothing.
    int error = 4;
    uint32_t code = 0;
    const uint8_t *payload = nullptr;
    int payloadLength = 0;
};

// The layout is length (2 bytes), checksum (2), code (4), then payload. The length counts the
// whole packet: with length 12 in 20 bytes read, the checksum covers the 8 bytes from offset 4,
// the payload is 4 bytes and the last 8 bytes are ignored.
Reply readReply(const uint8_t *bytes, int count) {
    Reply r;
    if (!bytes || count == 0)
        return r;
    const int length = int(recorder::get16(bytes));
    // This has to come before the checksum, whose span is length - 4. Any count from 1 to 7 ends
    // here, since no length can be both at least 8 and within the count.
    if (length > count || length < 8) {
        r.error = 5;
        return r;
    }
    if (recorder::get16(bytes + 2) != recorder::crc16(bytes + 4, size_t(length) - 4)) {
        r.error = 1;
        return r;
    }
    r.error = 0;
    r.code = recorder::get32(bytes + 4);
    r.payload = bytes + 8;
    r.payloadLength = length - 8;
    return r;
}

// Bytes as a read leaves them: in a receive buffer filled with zeros first.
Reply readIntoBuffer(const std::vector<uint8_t> &bytes, int count) {
    // The buffer is shared by all calls, so a Reply's payload pointer holds only until the next
    // one; expectedListing copies the entries out before it reads on. Clearing it keeps an earlier
    // reply's bytes from showing behind a shorter one.
    static std::vector<uint8_t> buffer(0x10FFF);
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy(bytes.begin(), bytes.begin() + count, buffer.begin());
    return readReply(buffer.data(), count);
}

// The next reply of the input, cut to what one read takes.
Reply nextReply(size_t &next, int most) {
    if (next >= exchange.replies.size())
        return {};
    const std::vector<uint8_t> &reply = exchange.replies[next++];
    return readIntoBuffer(reply, int(std::min(reply.size(), size_t(most))));
}

// After a failure, entries keeps what was read before it, and code is 0xF0000 plus the local
// error.
struct Listing {
    bool read = false;
    int code = 0;
    std::vector<Entry> entries;
};

// A directory read: data packets cut into entries (the last one filled with
// the payload's last byte), each acknowledged, until the end packet.
Listing expectedListing() {
    Listing listing;
    size_t next = 0;
    int emptyPackets = 0;
    // The loop ends for any input: each round takes one reply, and once they run out nextReply
    // gives error 4. The counter is the index of the acknowledgement due for the current data
    // packet; the end packet returns before it gets one.
    for (int acknowledgement = 0;; ++acknowledgement) {
        const Reply r = nextReply(next, MostDirectoryRead);
        if (r.error != 0) {
            listing.code = 0xF0000 + r.error;
            return listing;
        }
        if (r.code == PacketCode::DirectoryEnd) {
            listing.read = true;
            return listing;
        }
        // Rounded up, so a payload one byte longer than an entry counts as two entries and an
        // empty one as none.
        const size_t count = (size_t(r.payloadLength) + DirEntrySize - 1) / DirEntrySize;
        if (r.code != PacketCode::DirectoryData ||
            (count == 0 && ++emptyPackets > MostEmptyPackets) ||
            listing.entries.size() + count > size_t(MostEntries)) {
            listing.code = 0xF0003;
            return listing;
        }
        for (int offset = 0; offset < r.payloadLength; offset += DirEntrySize) {
            Entry e;
            // The fill comes first and the copy goes over it, so only the missing tail of a short
            // last entry keeps the fill byte. The index is valid because the loop body runs only
            // for a payload that is not empty.
            e.fill(r.payload[r.payloadLength - 1]);
            std::memcpy(e.data(), r.payload + offset,
                        size_t(std::min(DirEntrySize, r.payloadLength - offset)));
            listing.entries.push_back(e);
        }
        // Tested after the entries are stored: those of a packet whose acknowledgement fails stay
        // in the listing.
        if (acknowledgement == exchange.refusedAcknowledgement) {
            listing.code = 0xF0004;
            return listing;
        }
    }
}

// A failed read still hands back the entries it got, but without the shared Info record. The
// caller owns the list in both cases and frees it with FreeSearchList when Info is set, otherwise
// with FreeEntryList.
void checkReadDirectory(TTopfieldReceiver &receiver) {
    const Listing expected = expectedListing();
    TDirEntryNode *list = nullptr;
    int code = -1;
    const bool read =
        receiver.ReadDirectory(QStringLiteral("\\Dir\\"), QStringLiteral("*.*"), 0x1E, list, code);
    FUZZ_CHECK(read == expected.read);
    FUZZ_CHECK(code == (read ? 0 : expected.code));
    size_t i = 0;
    for (const TDirEntryNode *n = list; n; n = n->Next, ++i) {
        FUZZ_CHECK(i < expected.entries.size());
        FUZZ_CHECK(std::equal(n->Entry.begin(), n->Entry.end(), expected.entries[i].begin()));
        FUZZ_CHECK(n->First == list);
        FUZZ_CHECK(read ? n->Info == list->Info : n->Info == nullptr);
    }
    FUZZ_CHECK(i == expected.entries.size());
    if (read) {
        FUZZ_CHECK(!list ||
                   (list->Info->FileMask == QStringLiteral("*.*") &&
                    list->Info->DirMask == QStringLiteral("*") && list->Info->ExcludeAttr == 0x1E));
        FreeSearchList(list);
    } else {
        FreeEntryList(list);
    }
}

// What the search makes of an entry: its name to the first NUL in the
// field's 94 bytes, its attributes, and whether the search takes it.
struct Found {
    QString name;
    int attr = 0;
    bool taken = false;
};

// Folders are matched against the folder mask, files against the file mask. An entry named ".."
// counts as a folder whatever its bytes say, and its own attributes are replaced, not added to.
Found expectedFound(const Entry &e, const QString &fileMask, const QString &dirMask,
                    int excludeAttr) {
    Found f;
    const auto *name = reinterpret_cast<const char *>(e.data() + 14);
    f.name = platform::decodeWindows1252(QByteArrayView(name, qsizetype(strnlen(name, 94))));
    f.attr = e[110];
    const QString *mask = &fileMask;
    if (e[5] == 1) {
        f.attr |= faDirectory;
        mask = &dirMask;
    }
    if (f.name == QStringLiteral("..")) {
        f.attr = faDirectory;
        mask = &dirMask;
    }
    // One shared bit is enough to leave an entry out: with excludeAttr 0x0E, attributes 0x02 are
    // refused and 0x20 are taken.
    f.taken = MatchFileMask(f.name, *mask) && (f.attr & excludeAttr) == 0;
    return f;
}

// The entry's date and time packed, or nothing when they are no valid date and time of day.
std::optional<int32_t> packedStamp(const Entry &e, int &weekDay) {
    // The year is cut to 16 bits as the extractMjd entry does, so both sides judge the same
    // number. An hour of 24, for example, gives no stamp, and checkSearch then expects
    // EConvertError.
    int year = 0, month = 0, day = 0;
    recorder::extractMjd(int(recorder::get16(e.data())), year, month, day, weekDay);
    year = uint16_t(year);
    if (year < 1 || year > 9999 || !QDate::isValid(year, uint8_t(month), uint8_t(day)) ||
        !QTime::isValid(e[2], e[3], e[4]))
        return std::nullopt;
    return PackDosDateTime(year, uint8_t(month), uint8_t(day), e[2], e[3], e[4]);
}

void checkSearch(TTopfieldReceiver &receiver, const QString &mask, int attr) {
    const Listing listing = expectedListing();
    const QString dirMask = receiver.DirectoryMask(mask);
    // Turns the wanted attributes into the refused ones, within the bits of 0x1E: attr 0x10 gives
    // 0x0E, and attr 0 gives 0x1E.
    const int excludeAttr = ~attr & 0x1E;
    const int nodesBefore = TDirEntryNode::liveNodes();
    TTopfieldSearchRec f;
    bool first = true;
    for (const Entry &e : listing.entries) {
        // After a failed read no entry may be handed out, so the loop is left and the FindFirst
        // below has to return the read's code.
        if (!listing.read)
            break;
        const Found expected = expectedFound(e, mask, dirMask, excludeAttr);
        if (!expected.taken)
            continue;
        int weekDay = 0;
        const bool dotDot = expected.name == QStringLiteral("..");
        // The date bytes of ".." are not looked at, so a bad date there must not throw.
        const std::optional<int32_t> stamp =
            dotDot ? std::optional<int32_t>(0) : packedStamp(e, weekDay);
        int result = -1;
        try {
            result = first ? receiver.FindFirst(QStringLiteral("#:\\Dir\\") + mask, attr, f)
                           : receiver.FindNext(f);
        } catch (const EConvertError &) {
            FUZZ_CHECK(!stamp);
            // The search ends at the first entry with a bad date, and FindClose still has to
            // release the whole list after the throw.
            receiver.FindClose(f);
            FUZZ_CHECK(TDirEntryNode::liveNodes() == nodesBefore);
            return;
        }
        FUZZ_CHECK(stamp);
        FUZZ_CHECK(result == 0);
        first = false;
        FUZZ_CHECK(f.Name == expected.name);
        FUZZ_CHECK(f.Attr == expected.attr);
        FUZZ_CHECK(f.ExcludeAttr == excludeAttr);
        if (dotDot) {
            FUZZ_CHECK(f.Size == 0 && f.WeekDay == 1);
        } else {
            FUZZ_CHECK(f.Time == *stamp && f.WeekDay == weekDay + 1);
            // The size is stored as two 32-bit halves, the high one first: 1 at offset 6 and 0 at
            // offset 10 make 4294967296.
            FUZZ_CHECK(f.Size == int64_t(uint64_t(recorder::get32(e.data() + 6)) << 32 |
                                         recorder::get32(e.data() + 10)));
        }
    }
    // No further entry: the first call fails with the read's code or 2, a later one with 2.
    const int result = first ? receiver.FindFirst(QStringLiteral("#:\\Dir\\") + mask, attr, f)
                             : receiver.FindNext(f);
    FUZZ_CHECK(result == (first && !listing.read ? listing.code : 2));
    receiver.FindClose(f);
    FUZZ_CHECK(TDirEntryNode::liveNodes() == nodesBefore);
}

void checkSimpleExchange(TTopfieldReceiver &receiver) {
    size_t next = 0;
    const Reply r = nextReply(next, MostSimpleReply);
    int code = -1;
    const bool done = receiver.SendDelete(QStringLiteral("\\Dir\\a"), code);
    const bool expected = r.error == 0 && r.code == PacketCode::Success;
    FUZZ_CHECK(done == expected);
    // A well-formed reply with a code other than Success gives 0xF0003; a wrong checksum gives
    // 0xF0001.
    FUZZ_CHECK(code == (expected ? 0 : 0xF0000 + (r.error != 0 ? r.error : 3)));
}

void checkPacket(TTopfieldReceiver &receiver, const std::vector<uint8_t> &bytes, int count) {
    int code = -1, error = -1, length = -1;
    const uint8_t *payload = nullptr;
    // The receiver gets no more bytes than the count: it must read none past them.
    const Reply r = bytes.empty() ? Reply{} : readIntoBuffer(bytes, count);
    const bool accepted = receiver.CheckPacket(bytes.empty() ? nullptr : bytes.data(), count, code,
                                               error, payload, length);
    FUZZ_CHECK(accepted == (r.error == 0));
    FUZZ_CHECK(error == r.error);
    // A refused packet must report code 0, even when its code field could be read.
    FUZZ_CHECK(uint32_t(code) == r.code);
    if (accepted) {
        // The payload has to point into the caller's bytes, not into a copy.
        FUZZ_CHECK(payload == bytes.data() + 8 && length == r.payloadLength && length + 8 <= count);
    }
}

// Replies of the input: a two-byte length, then that many bytes; when asked,
// their length fields and checksums are made right so that the reading gets past them.
std::vector<std::vector<uint8_t>> repliesFrom(const uint8_t *data, size_t size, bool fixLength,
                                              bool fixChecksum) {
    std::vector<std::vector<uint8_t>> replies;
    for (size_t at = 0; at + 2 <= size;) {
        // A length beyond the input is cut to what is left: 500 with 10 bytes remaining makes a
        // 10-byte reply. The loop condition keeps the subtraction from going below zero, and a
        // single last byte is dropped.
        const size_t n = std::min(size_t(recorder::get16(data + at)), size - at - 2);
        std::vector<uint8_t> reply(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        if (fixLength && reply.size() >= 2)
            recorder::put16(reply.data(), uint32_t(reply.size()));
        // Read after the length was set right, because it decides how many bytes the checksum
        // covers. Lengths below 4 are skipped, as length - 4 would wrap around.
        const size_t length = reply.size() >= 2 ? recorder::get16(reply.data()) : 0;
        if (fixChecksum && length >= 4 && length <= reply.size())
            recorder::put16(reply.data() + 2, recorder::crc16(reply.data() + 4, length - 4));
        replies.push_back(std::move(reply));
    }
    return replies;
}

// Picked by data[3] modulo the number of masks, so adding one changes which mask a saved input
// uses.
const QString Masks[] = {QStringLiteral("*.*"),   QStringLiteral("*"),   QStringLiteral("*.tap"),
                         QStringLiteral("a*"),    QStringLiteral("?.?"), QStringLiteral("*a*"),
                         QStringLiteral("ab.??"), QStringLiteral("..*")};

} // namespace

// Bits 0 and 1 of the first byte ask for right lengths and checksums, bits 2 and 3 pick the check:
// 0x07 asks for both and runs checkSearch. The second byte is the acknowledgement to refuse, 0xFF
// for none. The next two are attributes and mask for the search, or the byte count for
// checkPacket.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    TTopfieldReceiver &receiver = connectedReceiver();
    const uint8_t flags = data[0];
    exchange = Exchange{};
    exchange.refusedAcknowledgement = data[1] == 0xFF ? -1 : data[1];
    exchange.replies = repliesFrom(data + 4, size - 4, flags & 1, flags & 2);
    const int nodesBefore = TDirEntryNode::liveNodes();
    switch ((flags >> 2) & 3) {
    case 0:
        checkReadDirectory(receiver);
        break;
    case 1:
        checkSearch(receiver, Masks[data[3] % std::size(Masks)], data[2] & 0x3F);
        break;
    case 2:
        checkSimpleExchange(receiver);
        break;
    default: {
        const std::vector<uint8_t> bytes(data + 4, data + size);
        // The count is little-endian and never above the bytes there are: 4 and 1 give 260, or 100
        // when only 100 bytes follow. These bytes are checked as they came, without the
        // corrections of repliesFrom.
        checkPacket(receiver, bytes, int(std::min<size_t>(bytes.size(), data[2] + 256u * data[3])));
    }
    }
    FUZZ_CHECK(TDirEntryNode::liveNodes() == nodesBefore);
    return 0;
}
