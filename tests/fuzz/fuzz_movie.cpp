// The movie reader on arbitrary files: each input is read as it is and,
// when its CRC does not match, once more with the CRC made right, so that
// the checks behind the CRC are reached too. The reader must never read out
// of bounds, crash or leak; a refusal must give a reason and leave the
// caller's movie untouched; whatever it accepts must come back the same
// through the writer.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loop/movie_file.h"

namespace {

constexpr size_t kIdentityAt = 20;
constexpr size_t kIdentityLength = 16;
constexpr uint32_t kSentinel = 0xA5A5A5A5;

bool sameMovie(const quelvan::Movie& a, const quelvan::Movie& b) {
    if (a.frames.size() != b.frames.size()) return false;
    for (size_t i = 0; i < a.frames.size(); ++i)
        if (!(a.frames[i].ports == b.frames[i].ports) || a.frames[i].cycles != b.frames[i].cycles ||
            a.frames[i].resetBefore != b.frames[i].resetBefore)
            return false;
    return a.setIdentity == b.setIdentity && a.startState == b.startState && a.resetAtEnd == b.resetAtEnd &&
           a.checks == b.checks && a.finalChecksum == b.finalChecksum;
}

void checkOne(const uint8_t* data, size_t size) {
    // The file's own identity, so that the set check lets it through.
    const std::string identity = size >= kIdentityAt + kIdentityLength
                                     ? std::string(reinterpret_cast<const char*>(data) + kIdentityAt, kIdentityLength)
                                     : std::string(kIdentityLength, '0');
    quelvan::Movie movie;
    movie.finalChecksum = kSentinel;
    const quelvan::Result read = quelvan::decodeMovie({data, size}, identity, movie);
    if (!read.ok()) {
        if (movie.finalChecksum != kSentinel || !movie.frames.empty()) std::abort();  // a refusal touched the movie
        return;
    }
    std::vector<uint8_t> again;
    if (!quelvan::encodeMovie(movie, again).ok()) std::abort();
    quelvan::Movie back;
    if (!quelvan::decodeMovie(again, identity, back).ok()) std::abort();
    if (!sameMovie(movie, back)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkOne(data, size);
    if (size < 4) return 0;
    std::vector<uint8_t> signed_(data, data + size);
    const size_t end = size - 4;
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), signed_.data(), uInt(end)));
    for (int i = 0; i < 4; ++i) signed_[end + size_t(i)] = uint8_t(crc >> (8 * i));
    if (std::memcmp(signed_.data(), data, size) != 0) checkOne(signed_.data(), size);
    return 0;
}
