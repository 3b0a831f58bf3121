// The CRC32 of zlib and PNG for builds without zlib (the web build): the
// reflected polynomial, a byte at a time from a table made at compile time.
// The web build's Rom info test compares every file's CRC with the desktop's.
#include <array>

#include "checksums/rom_checksums.h"

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? kReflectedPolynomial ^ (crc >> 1) : crc >> 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
    crc ^= 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t crc32Of(const uint8_t* data, size_t size) { return crc32Update(0, data, size); }
