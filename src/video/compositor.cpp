// Compositing one 256x256 plane over another: a source pixel equal to the
// transparent key leaves the destination pixel as it is, any other value
// replaces it. Per lane: mask = (source == key), result = (destination AND
// mask) OR (source AND NOT mask). Runs twice a frame over whole planes, so
// x86-64 gets an SSE2 form; the scalar form is the definition and serves
// every other processor.
#include "video/blitter_forms.h"
#include "video/video.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kPlanePixels = kScreenWidth * kPlaneHeight;

// Written as a select over planes that do not overlap, which compilers turn
// into vector code on processors that have some.
void selectOpaque(const pixel_t* __restrict source, pixel_t* __restrict destination) {
    for (int i = 0; i < kPlanePixels; ++i) destination[i] = source[i] == kTransparent ? destination[i] : source[i];
}

}  // namespace

void _copyWithTransparencyScalar(const pixel_t* source, pixel_t* destination) { selectOpaque(source, destination); }

#if defined(__SSE2__)

namespace {

constexpr int kLanes = sizeof(__m128i) / sizeof(pixel_t);  // 8 pixels a vector
constexpr int kGroup = 4 * kLanes;                         // 32 pixels a pass

inline __m128i load(const pixel_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline void blend(pixel_t* destination, __m128i source, __m128i key) {
    const __m128i keep = _mm_cmpeq_epi16(source, key);
    const __m128i result = _mm_or_si128(_mm_and_si128(keep, load(destination)), _mm_andnot_si128(keep, source));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), result);
}

}  // namespace

// A group whose 32 source pixels are all the key (their AND is all ones)
// changes nothing and is skipped without touching the destination: the text
// layer is mostly blank.
void _copyWithTransparencySse2(const pixel_t* source, pixel_t* destination) {
    const __m128i key = _mm_set1_epi16(static_cast<short>(kTransparent));
    for (int i = 0; i < kPlanePixels; i += kGroup) {
        const pixel_t* src = source + i;
        pixel_t* dst = destination + i;
        const __m128i s0 = load(src), s1 = load(src + kLanes), s2 = load(src + 2 * kLanes), s3 = load(src + 3 * kLanes);
        const __m128i allBits = _mm_and_si128(_mm_and_si128(s0, s1), _mm_and_si128(s2, s3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(allBits, key)) == 0xFFFF) continue;
        blend(dst, s0, key);
        blend(dst + kLanes, s1, key);
        blend(dst + 2 * kLanes, s2, key);
        blend(dst + 3 * kLanes, s3, key);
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
