// The CRC32 table of the web build (checksums/crc32_table.cpp) gives
// zlib's CRC32 for every length class: empty, a byte, shorter and longer
// than a table step, and all 256 byte values.
#include <zlib.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "checksums/rom_checksums.h"

namespace {

uint32_t zlibCrc(const std::vector<uint8_t>& bytes) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size())));
}

std::vector<uint8_t> counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0x5A));
    return bytes;
}

}  // namespace

TEST(WebCrc32, TableMatchesZlib) {
    const std::vector<std::vector<uint8_t>> cases = {
        {}, {0x00}, {0xFF}, {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, counting(256), counting(65536 + 3),
    };
    for (const auto& bytes : cases) EXPECT_EQ(crc32Of(bytes.data(), bytes.size()), zlibCrc(bytes)) << bytes.size();
}

TEST(WebCrc32, KnownCheckValue) {
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32Of(digits, sizeof digits), 0xCBF43926u);
}
