// The request and reply exchange with the recorder and the directory read.

#include "usblink/TopfieldReceiver.h"

#include <cstring>
#include <vector>

using namespace tfdllex;

namespace {
constexpr int ReceiveBufferSize = 0x10FFF;
constexpr int MostDirectoryRead = 0xFFFF;
constexpr int MostSimpleReply = 16;
constexpr int HeaderSize = 8;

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

QByteArray withNul(const QString &path) {
    QByteArray bytes = path.toLatin1();
    bytes.append('\0');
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

bool TTopfieldReceiver::SendRequest(uint32_t Code, const QByteArray &Payload) {
    if (!exchangeEntriesBound())
        return false;
    return Call(UsbCommandSend, Code, Payload.isEmpty() ? nullptr : Payload.constData(),
                int(Payload.size())) != 0;
}

int TTopfieldReceiver::ReadReply(uint8_t *Buffer, int Most) {
    std::memset(Buffer, 0, ReceiveBufferSize);
    return Call(UsbRead, Buffer, Most);
}

bool TTopfieldReceiver::SimpleExchange(uint32_t Code, const QByteArray &Payload, int &ErrorCode) {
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
    const QByteArray path = Path.toLatin1();
    if (path.size() >= 0xFFFF) {
        ErrorCode = PvrErrorCode::BadPathname;
        return false;
    }
    if (!Put16bit) {
        ErrorCode = FConnected ? PvrErrorCode::NothingReceived : PvrErrorCode::NotConnected;
        return false;
    }
    QByteArray payload(2, '\0');
    Put16bit(payload.data(), int(path.size()) + 1);
    payload.append(path);
    payload.append('\0');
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
        if (uint32_t(code) != PacketCode::DirectoryData) {
            error = ErrCode;
            break;
        }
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
