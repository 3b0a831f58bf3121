// What the checksums are made of; the CRC32 and the SHA-1 themselves come
// from the build's choice of implementation (see the header).
#include "checksums/rom_checksums.h"

#include <cstdio>
#include <cstring>

RomChecksums romChecksums(const uint8_t* data, size_t size) {
    return RomChecksums{crc32Of(data, size), sha1Of(data, size)};
}

// The SHA-1 over the files' digests one after the other.
std::string identityOfRomSet(const std::array<Sha1Digest, kRomFiles>& sha1s) {
    std::array<uint8_t, kRomFiles * sizeof(Sha1Digest)> joined;
    for (int file = 0; file < kRomFiles; ++file)
        std::memcpy(joined.data() + file * sizeof(Sha1Digest), sha1s[file].data(), sizeof(Sha1Digest));
    const Sha1Digest digest = sha1Of(joined.data(), joined.size());
    return hexDigits(digest.data(), digest.size()).substr(0, kRomSetIdentityLength);
}

std::string hexDigits(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string hexCrc32(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(crc));
    return text;
}
