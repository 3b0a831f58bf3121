#include "core/frame_rotate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kRenderSize = 256;
constexpr int kLastShownRow = 239;
constexpr int kBlock = 8;
// Blocks are walked in tiles of 32x32 pixels: 64 bytes of each row read and
// of each row written, whole cache lines on both sides.
constexpr int kTile = 32;

// Picture pixels (x0..x0+7, y0..y0+7) come from render rows 239-x0 down to
// 232-x0, columns y0..y0+7: an 8x8 block turned over its diagonal.
#if defined(__SSE2__)
void rotateBlock(const uint16_t* image, uint16_t* bits, int pixelsPerRow, int x0, int y0) {
    const uint16_t* in = image + (kLastShownRow - x0) * kRenderSize + y0;
    __m128i r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in - k * kRenderSize));
    // Transpose 8x8 16-bit lanes in three rounds of interleaving.
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    const __m128i t[8] = {
        _mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5), _mm_unpackhi_epi64(b1, b5),
        _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6), _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7),
    };
    uint16_t* out = bits + y0 * pixelsPerRow + x0;
    for (int j = 0; j < 8; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * pixelsPerRow), t[j]);
}
#else
void rotateBlock(const uint16_t* image, uint16_t* bits, int pixelsPerRow, int x0, int y0) {
    for (int y = y0; y < y0 + kBlock; ++y)
        for (int x = x0; x < x0 + kBlock; ++x)
            bits[y * pixelsPerRow + x] = image[(kLastShownRow - x) * kRenderSize + y];
}
#endif

}  // namespace

void tn_rotateFrame(const uint16_t* image, uint16_t* bits, int pixelsPerRow) {
    for (int tx = 0; tx < kPictureWidth; tx += kTile)
        for (int ty = 0; ty < kPictureHeight; ty += kTile)
            for (int x0 = tx; x0 < tx + kTile; x0 += kBlock)
                for (int y0 = ty; y0 < ty + kTile; y0 += kBlock) rotateBlock(image, bits, pixelsPerRow, x0, y0);
}
