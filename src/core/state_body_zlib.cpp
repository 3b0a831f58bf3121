// The state body through zlib, at its fastest level: a state is saved
// between two frames, and its RAM image compresses well enough so.
#include <zlib.h>

#include "core/state_body.h"

quelvan::Result packStateBody(const std::vector<uint8_t>& plain, std::vector<uint8_t>& packed) {
    uLongf packedSize = compressBound(uLong(plain.size()));
    packed.resize(packedSize);
    const int result = compress2(packed.data(), &packedSize, plain.data(), uLong(plain.size()), Z_BEST_SPEED);
    if (result != Z_OK) return std::string("compressing the state failed (zlib: ") + zError(result) + ")";
    packed.resize(packedSize);
    return {};
}

quelvan::Result unpackStateBody(const uint8_t* packed, size_t size, size_t capacity, std::vector<uint8_t>& plain) {
    plain.resize(capacity);
    uLongf plainSize = uLongf(capacity);
    const int result = uncompress(plain.data(), &plainSize, packed, uLong(size));
    if (result != Z_OK) return std::string("the body does not decompress (zlib: ") + zError(result) + ")";
    plain.resize(plainSize);
    return {};
}
