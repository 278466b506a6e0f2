// The request and reply exchange with the recorder and the directory read.

#include "usblink/TopfieldReceiver.h"

#include "platform/core/Windows1252.h"

#include <cstring>
#include <vector>

using namespace tfdllex;

namespace {
constexpr int ReceiveBufferSize = 0x10FFF;
constexpr int MostDirectoryRead = 0xFFFF;
constexpr int MostSimpleReply = 16;
constexpr int HeaderSize = 8;
// One directory read takes at most this many entries, and this many packets
// without entries: a device that never sends the end of a directory fails the
// read instead of holding the program in it. Both lie far above any folder a
// recorder holds, whatever number of entries each packet carries.
constexpr int MostEntriesPerRead = 1000000;
constexpr int MostEmptyPacketsPerRead = 10000;

// Local protocol errors.
constexpr int ErrChecksum = 1;
constexpr int ErrCode = 3;
constexpr int ErrNothing = 4;
constexpr int ErrLength = 5;

// A request needs every entry of the exchange; one the library lacks makes
// the request count as refused instead of being called through nothing.
bool exchangeEntriesBound() {
    return UsbCommandSend && UsbRead && GetCrc16 && Get16bit && Get32bit;
}

// A path as the recorder reads it, in its code page and ended by a NUL;
// nothing when some character has no form there.
std::optional<QByteArray> withNul(const QString &path) {
    std::optional<QByteArray> bytes = platform::encodeWindows1252(path);
    if (bytes)
        bytes->append('\0');
    return bytes;
}
} // namespace

bool TTopfieldReceiver::CheckPacket(const uint8_t *Buffer, int Count, int &Code, int &Error,
                                    const uint8_t *&Payload, int &PayloadLength) const {
    Code = 0;
    if (!Buffer || Count == 0) {
        Error = ErrNothing;
        return false;
    }
    Error = 0;
    // Fewer bytes than a header have no valid length whatever their first two
    // say; they are not read, as the buffer may hold no more than Count bytes.
    if (uint32_t(Count) < HeaderSize) {
        Error = ErrLength;
        return false;
    }
    const uint32_t length = uint32_t(Call(Get16bit, Buffer)) & 0xFFFF;
    if (length > uint32_t(Count) || length < HeaderSize) {
        Error = ErrLength;
        return false;
    }
    if ((uint32_t(Call(Get16bit, Buffer + 2)) & 0xFFFF) !=
        (uint32_t(Call(GetCrc16, Buffer + 4, int(length) - 4)) & 0xFFFF)) {
        Error = ErrChecksum;
        return false;
    }
    Code = Call(Get32bit, Buffer + 4);
    Payload = Buffer + HeaderSize;
    PayloadLength = int(length) - HeaderSize;
    return true;
}

bool TTopfieldReceiver::SendRequest(uint32_t Code, const std::optional<QByteArray> &Payload) {
    // A request whose path the recorder cannot carry is not sent at all.
    if (!Payload || !exchangeEntriesBound())
        return false;
    return Call(UsbCommandSend, Code, Payload->isEmpty() ? nullptr : Payload->constData(),
                int(Payload->size())) != 0;
}

int TTopfieldReceiver::ReadReply(uint8_t *Buffer, int Most) {
    std::memset(Buffer, 0, ReceiveBufferSize);
    return Call(UsbRead, Buffer, Most);
}

bool TTopfieldReceiver::SimpleExchange(uint32_t Code, const std::optional<QByteArray> &Payload,
                                       int &ErrorCode) {
    ErrorCode = PvrErrorCode::NotConnected;
    if (!FConnected)
        return false;
    std::lock_guard guard(FCommandLock);
    if (!SendRequest(Code, Payload)) {
        ErrorCode = FConnected ? PvrErrorCode::NothingReceived : PvrErrorCode::NotConnected;
        return false;
    }
    std::vector<uint8_t> buffer(ReceiveBufferSize);
    const int count = ReadReply(buffer.data(), MostSimpleReply);
    int code = 0, error = 0, payloadLength = 0;
    const uint8_t *payload = nullptr;
    if (CheckPacket(buffer.data(), count, code, error, payload, payloadLength)) {
        if (uint32_t(code) == PacketCode::Success) {
            ErrorCode = 0;
            return true;
        }
        error = ErrCode;
    }
    ErrorCode = FConnected ? ProtocolError(error) : PvrErrorCode::NotConnected;
    return false;
}

bool TTopfieldReceiver::SendMakeDir(const QString &Path, int &ErrorCode) {
    // One byte per character in the recorder's code page.
    if (Path.size() >= 0xFFFF) {
        ErrorCode = PvrErrorCode::BadPathname;
        return false;
    }
    std::optional<QByteArray> payload = withNul(Path);
    if (payload && Put16bit) {
        QByteArray length(2, '\0');
        Put16bit(length.data(), int(Path.size()) + 1);
        payload->prepend(length);
    } else {
        payload.reset();
    }
    return SimpleExchange(PacketCode::MakeDirectory, payload, ErrorCode);
}

bool TTopfieldReceiver::SendDelete(const QString &Path, int &ErrorCode) {
    return SimpleExchange(PacketCode::Delete, withNul(Path), ErrorCode);
}

bool TTopfieldReceiver::ReadDirectory(const QString &Path, const QString &Mask, int ExcludeAttr,
                                      TDirEntryNode *&List, int &ErrorCode) {
    ErrorCode = PvrErrorCode::NotConnected;
    List = nullptr;
    if (!FConnected)
        return false;
    std::lock_guard guard(FCommandLock);
    // The search turns dates with ExtractMjd: a library without it cannot list.
    if (!ExtractMjd || !SendRequest(PacketCode::ReadDirectory, withNul(Path))) {
        ErrorCode = FConnected ? PvrErrorCode::NothingReceived : PvrErrorCode::NotConnected;
        return false;
    }
    auto *info = new TFileSearchInfo{Mask, DirectoryMask(Mask), ExcludeAttr};
    TDirEntryNode *last = nullptr;
    std::vector<uint8_t> buffer(ReceiveBufferSize);
    int error = 0;
    bool ended = false;
    int emptyPackets = 0;
    int entries = 0;
    for (;;) {
        const int count = ReadReply(buffer.data(), MostDirectoryRead);
        int code = 0, payloadLength = 0;
        const uint8_t *payload = nullptr;
        if (!CheckPacket(buffer.data(), count, code, error, payload, payloadLength))
            break;
        if (uint32_t(code) == PacketCode::DirectoryEnd) {
            ended = true;
            break;
        }
        const int packetEntries = (payloadLength + DirEntrySize - 1) / DirEntrySize;
        // Past the bounds, more directory data stands where its end was due.
        if (uint32_t(code) != PacketCode::DirectoryData ||
            (packetEntries == 0 && ++emptyPackets > MostEmptyPacketsPerRead) ||
            packetEntries > MostEntriesPerRead - entries) {
            error = ErrCode;
            break;
        }
        entries += packetEntries;
        for (int offset = 0; offset < payloadLength; offset += DirEntrySize) {
            auto *node = new TDirEntryNode;
            const int taken = std::min(DirEntrySize, payloadLength - offset);
            std::memcpy(node->Entry.data(), payload + offset, size_t(taken));
            // An entry cut short repeats the payload's last byte.
            std::fill(node->Entry.begin() + taken, node->Entry.end(), payload[payloadLength - 1]);
            node->First = List ? List : node;
            node->Info = info;
            if (last)
                last->Next = node;
            else
                List = node;
            last = node;
        }
        if (!SendRequest(PacketCode::Success, QByteArray())) {
            error = 0;
            break;
        }
    }
    if (ended) {
        ErrorCode = 0;
        if (!List)
            delete info;
        return true;
    }
    delete info;
    for (TDirEntryNode *node = List; node; node = node->Next)
        node->Info = nullptr;
    if (!FConnected)
        ErrorCode = PvrErrorCode::NotConnected;
    else
        ErrorCode = error != 0 ? ProtocolError(error) : PvrErrorCode::NothingReceived;
    return false;
}
