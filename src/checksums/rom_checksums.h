// Checksums of ROM images: the CRC32 and SHA-1 of the bytes the board uses
// of a file, and a set's identity, a short hash over its fifteen files. The
// loader records them for Rom info and for save states to recognise their
// set; the demo ROM builder writes our set's when it builds it. Both compute
// them here, so they cannot disagree. Depends on nothing of the board but
// its list of files.
//
// The two sums come from one of two pairs of sources, chosen by the build:
// zlib's CRC32 and nettle's SHA-1 on the desktop; in the web build, where
// neither library exists, a CRC32 table of our own and the browser's Web
// Crypto SHA-1 (sha1_web.cpp waits for it through Asyncify).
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

// The CRC32 of zlib and PNG (reflected polynomial 0xEDB88320), of any length;
// crc32Update carries one on over more bytes, from 0 for none.
uint32_t crc32Of(const uint8_t* data, size_t size);
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size);
// The SHA-1 of any bytes.
Sha1Digest sha1Of(const uint8_t* data, size_t size);
