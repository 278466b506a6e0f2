/*
 * Builds checksummed packets and converts between calendar dates and day numbers. makePacket()
 * frames a payload with the put helpers and crc16(); the two date functions are each other's
 * inverse and work in integers only.
 */
#include "Wire.h"

namespace recorder {

uint16_t crc16(const uint8_t *data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // Works from the low bit up: the single byte 0x01 gives 0xC0C1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

std::vector<uint8_t> makePacket(uint32_t code, const uint8_t *payload, size_t length) {
    std::vector<uint8_t> packet(HeaderSize + (payload ? length : 0));
    for (size_t i = HeaderSize; i < packet.size(); ++i)
        packet[i] = payload[i - HeaderSize];
    put16(packet.data(), uint32_t(packet.size()));
    put32(packet.data() + 4, code);
    // Comes last because it covers the code and payload.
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
