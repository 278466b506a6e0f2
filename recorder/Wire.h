#pragma once

// How the stand-in puts numbers and packets on the wire: big-endian fields,
// CRC-16/ARC (polynomial $8005 reflected, initial value 0) over the packet
// from its code on, and packets framed as length, checksum, code, payload.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recorder {

uint16_t crc16(const uint8_t *data, size_t length);

inline uint32_t get16(const uint8_t *p) {
    return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t get24(const uint8_t *p) {
    return uint32_t(p[0]) << 16 | get16(p + 1);
}
inline uint32_t get32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | get24(p + 1);
}
inline void put16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put24(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    put16(p + 1, v);
}
inline void put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    put24(p + 1, v);
}

constexpr size_t HeaderSize = 8;
constexpr size_t MaxPacketSize = 0xFFFF;

std::vector<uint8_t> makePacket(uint32_t code, const uint8_t *payload, size_t length);

// Modified Julian Date; weekDay counts from 0 on Sunday.
int makeMjd(int year, int month, int day);
void extractMjd(int mjd, int &year, int &month, int &day, int &weekDay);

} // namespace recorder
