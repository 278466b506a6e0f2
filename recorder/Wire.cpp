#include "Wire.h"

#include <algorithm>

namespace recorder {

namespace {
// Tables for eight bytes a step: table[0] holds the checksum of each byte
// value, table[k] that of the value followed by k zero bytes. Directory
// listings run to many megabytes, and a byte a step would be most of their
// cost. Plain arrays, so that an unoptimised build indexes them inline too.
struct CrcTables {
    uint16_t table[8][256];
};
constexpr CrcTables crcTables = [] {
    CrcTables t{};
    for (unsigned value = 0; value < 256; ++value) {
        uint16_t crc = uint16_t(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        t.table[0][value] = crc;
    }
    for (int k = 1; k < 8; ++k)
        for (unsigned value = 0; value < 256; ++value) {
            const uint16_t before = t.table[k - 1][value];
            t.table[k][value] = uint16_t((before >> 8) ^ t.table[0][before & 0xFF]);
        }
    return t;
}();
} // namespace

uint16_t crc16(const uint8_t *data, size_t length) {
    const auto &t = crcTables.table;
    uint16_t crc = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const uint8_t *p = data + i;
        crc = uint16_t(t[7][(p[0] ^ crc) & 0xFF] ^ t[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ t[5][p[2]] ^
                       t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; i < length; ++i)
        crc = uint16_t((crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF]);
    return crc;
}

std::vector<uint8_t> makePacket(uint32_t code, const uint8_t *payload, size_t length) {
    std::vector<uint8_t> packet(HeaderSize + (payload ? length : 0));
    if (payload)
        std::copy(payload, payload + length, packet.begin() + HeaderSize);
    put16(packet.data(), uint32_t(packet.size()));
    put32(packet.data() + 4, code);
    put16(packet.data() + 2, crc16(packet.data() + 4, packet.size() - 4));
    return packet;
}

int makeMjd(int year, int month, int day) {
    // Years start in March here, putting the leap day last: 2000-01-01 becomes month 10 of 1999
    // and gives 51544.
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    const long jdn = day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
    return int(jdn - 2400001);
}

void extractMjd(int mjd, int &year, int &month, int &day, int &weekDay) {
    const long a = long(mjd) + 2400001 + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    day = int(e - (153 * m + 2) / 5 + 1);
    month = int(m + 3 - 12 * (m / 10));
    year = int(100 * b + d - 4800 + m / 10);
    weekDay = (mjd + 3) % 7; // MJD 0 was a Wednesday
}

} // namespace recorder
