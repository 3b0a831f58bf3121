// Checksums of ROM images: the CRC32 (zlib) and SHA-1 (nettle) of the bytes
// the board uses of a file, and a set's identity, a short hash over its
// fifteen files. The loader records them for Rom info and for save states to
// recognise their set; the demo ROM builder writes our set's when it builds
// it. Both compute them here, so they cannot disagree. Depends on nothing of
// the board but its list of files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/rom_set.h"

using Sha1Digest = std::array<uint8_t, 20>;

struct RomChecksums {
    uint32_t crc32 = 0;
    Sha1Digest sha1{};
};

RomChecksums romChecksums(const uint8_t* data, size_t size);

// The set's identity: the first 16 hex digits of the SHA-1 over the files'
// SHA-1s (20 bytes each) in set order.
constexpr size_t kRomSetIdentityLength = 16;
std::string identityOfRomSet(const std::array<Sha1Digest, kRomFiles>& sha1s);

// Lower-case hex digits of `count` bytes.
std::string hexDigits(const uint8_t* bytes, size_t count);
// Eight lower-case hex digits.
std::string hexCrc32(uint32_t crc);

// zlib's CRC32 of any length (zlib itself takes at most 4 GB a call).
uint32_t crc32Of(const uint8_t* data, size_t size);
