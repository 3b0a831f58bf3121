// The CRC32 from zlib, for builds that have it.
#include <zlib.h>

#include "checksums/rom_checksums.h"

// zlib takes lengths as uInt; feed it in pieces that always fit.
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
    constexpr size_t kPiece = 1u << 30;
    uLong running = crc;
    for (size_t done = 0; done < size; done += kPiece)
        running = crc32(running, data + done, uInt(size - done < kPiece ? size - done : kPiece));
    return uint32_t(running);
}

uint32_t crc32Of(const uint8_t* data, size_t size) { return crc32Update(0, data, size); }
