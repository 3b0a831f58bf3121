#include "checksums/rom_checksums.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <cstdio>

// zlib takes lengths as uInt; feed it in pieces that always fit.
uint32_t crc32Of(const uint8_t* data, size_t size) {
    constexpr size_t kPiece = 1u << 30;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t done = 0; done < size; done += kPiece)
        crc = crc32(crc, data + done, uInt(size - done < kPiece ? size - done : kPiece));
    return uint32_t(crc);
}

RomChecksums romChecksums(const uint8_t* data, size_t size) {
    RomChecksums sums;
    sums.crc32 = crc32Of(data, size);
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, size, data);
    sha1_digest(&context, sums.sha1.size(), sums.sha1.data());
    return sums;
}

std::string identityOfRomSet(const std::array<Sha1Digest, kRomFiles>& sha1s) {
    sha1_ctx context;
    sha1_init(&context);
    for (const Sha1Digest& sha1 : sha1s)
        sha1_update(&context, sha1.size(), sha1.data());
    Sha1Digest digest;
    sha1_digest(&context, digest.size(), digest.data());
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
