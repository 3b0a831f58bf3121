// The CRC32 from zlib, for builds that have it.
#include <zlib.h>

#include "checksums/rom_checksums.h"

// zlib takes lengths as uInt; feed it in pieces that always fit.
uint32_t crc32Of(const uint8_t* data, size_t size) {
    constexpr size_t kPiece = 1u << 30;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t done = 0; done < size; done += kPiece)
        crc = crc32(crc, data + done, uInt(size - done < kPiece ? size - done : kPiece));
    return uint32_t(crc);
}
