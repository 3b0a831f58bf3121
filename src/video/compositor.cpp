// Compositing one 256x256 plane over another: a source pixel equal to the
// transparent key leaves the destination pixel as it is, any other value
// replaces it. Per lane: mask = (source == key), result = (destination AND
// mask) OR (source AND NOT mask). Runs twice a frame over whole planes, so
// x86-64 gets an SSE2 form; the scalar form is the definition and serves
// every other processor.
#include "video/video.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kPlanePixels = kScreenWidth * kPlaneHeight;
}

void _copyWithTransparencyScalar(const pixel_t* source, pixel_t* destination) {
    for (int i = 0; i < kPlanePixels; ++i)
        destination[i] = source[i] == kTransparent ? destination[i] : source[i];
}

#if defined(__SSE2__)

namespace {

constexpr int kLanes = sizeof(__m128i) / sizeof(pixel_t);  // 8 pixels a vector
constexpr int kUnroll = 4;                                 // 32 pixels a pass

inline void compositeVector(const pixel_t* source, pixel_t* destination, __m128i key) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination));
    const __m128i keep = _mm_cmpeq_epi16(src, key);
    const __m128i result = _mm_or_si128(_mm_and_si128(keep, dst), _mm_andnot_si128(keep, src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), result);
}

}  // namespace

void _copyWithTransparencySse2(const pixel_t* source, pixel_t* destination) {
    const __m128i key = _mm_set1_epi16(static_cast<short>(kTransparent));
    for (int i = 0; i < kPlanePixels; i += kLanes * kUnroll) {
        compositeVector(source + i, destination + i, key);
        compositeVector(source + i + kLanes, destination + i + kLanes, key);
        compositeVector(source + i + 2 * kLanes, destination + i + 2 * kLanes, key);
        compositeVector(source + i + 3 * kLanes, destination + i + 3 * kLanes, key);
    }
}

void _copyWithTransparency(const pixel_t* source, pixel_t* destination) {
    _copyWithTransparencySse2(source, destination);
}

#else

void _copyWithTransparency(const pixel_t* source, pixel_t* destination) {
    _copyWithTransparencyScalar(source, destination);
}

#endif
