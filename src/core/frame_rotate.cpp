#include "core/frame_rotate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kRenderSize = 256;
constexpr int kLastShownRow = 239;
constexpr int kBlock = 8;
// Blocks are walked in tiles of 32x32 pixels: 64 bytes of each row read and
// of each row written (128 for the 32-bit form), whole cache lines on both sides.
constexpr int kTile = 32;
constexpr uint32_t kLevelMask = 0x1F;

// The 15-bit form's 5-bit levels widened to 8 bits, as the PNG pictures
// widen them (files/png_image.h): the top bits repeated into the bottom.
constexpr uint32_t level8(uint32_t level5) { return level5 << 3 | level5 >> 2; }

constexpr uint32_t xrgbOf(uint16_t pixel) {
    return level8(uint32_t(pixel >> 10) & kLevelMask) << 16 | level8(uint32_t(pixel >> 5) & kLevelMask) << 8 |
           level8(pixel & kLevelMask);
}

// The blocks of the picture in tile order; `turnBlock(x0, y0)` turns one.
template <class TurnBlock>
void forEachBlock(TurnBlock turnBlock) {
    for (int tx = 0; tx < kPictureWidth; tx += kTile)
        for (int ty = 0; ty < kPictureHeight; ty += kTile)
            for (int x0 = tx; x0 < tx + kTile; x0 += kBlock)
                for (int y0 = ty; y0 < ty + kTile; y0 += kBlock) turnBlock(x0, y0);
}

// Picture pixels (x0..x0+7, y0..y0+7) come from render rows 239-x0 down to
// 232-x0, columns y0..y0+7: an 8x8 block turned over its diagonal.
#if defined(__SSE2__)

// t[j] is picture row y0 + j, pixels x0..x0+7. Inlined, so that t stays in registers.
__attribute__((always_inline)) inline void turnBlock(const uint16_t* image, int x0, int y0, __m128i t[8]) {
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
    t[0] = _mm_unpacklo_epi64(b0, b4), t[1] = _mm_unpackhi_epi64(b0, b4);
    t[2] = _mm_unpacklo_epi64(b1, b5), t[3] = _mm_unpackhi_epi64(b1, b5);
    t[4] = _mm_unpacklo_epi64(b2, b6), t[5] = _mm_unpackhi_epi64(b2, b6);
    t[6] = _mm_unpacklo_epi64(b3, b7), t[7] = _mm_unpackhi_epi64(b3, b7);
}

void rotateBlock(const uint16_t* image, uint16_t* bits, int pixelsPerRow, int x0, int y0) {
    __m128i t[8];
    turnBlock(image, x0, y0, t);
    uint16_t* out = bits + y0 * pixelsPerRow + x0;
    for (int j = 0; j < 8; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * pixelsPerRow), t[j]);
}

// Eight pixels as eight XRGB8888 words: blue in byte 0, green 1, red 2, 0 in
// 3. Widening a 5-bit level v is (v * 33) >> 2, done on each level where it
// lies: blue as it is; green, at bits 5-9, times 66 lands its widened level
// in the high byte; red, at bits 10-14, times 528 lands it in the high half
// of the 32-bit product.
inline void storeXrgb(uint32_t* out, __m128i pixels) {
    const __m128i blue =
        _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(pixels, _mm_set1_epi16(0x001F)), _mm_set1_epi16(33)), 2);
    const __m128i green =
        _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(pixels, _mm_set1_epi16(0x03E0)), _mm_set1_epi16(66)),
                      _mm_set1_epi16(static_cast<short>(0xFF00)));
    const __m128i red = _mm_mulhi_epu16(_mm_and_si128(pixels, _mm_set1_epi16(0x7C00)), _mm_set1_epi16(528));
    const __m128i blueGreen = _mm_or_si128(blue, green);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(blueGreen, red));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(blueGreen, red));
}

void rotateBlockXrgb(const uint16_t* image, uint32_t* bits, int pixelsPerRow, int x0, int y0) {
    __m128i t[8];
    turnBlock(image, x0, y0, t);
    uint32_t* out = bits + y0 * pixelsPerRow + x0;
    for (int j = 0; j < 8; ++j) storeXrgb(out + j * pixelsPerRow, t[j]);
}

#else

template <class Pixel, class Convert>
void rotateBlockScalar(const uint16_t* image, Pixel* bits, int pixelsPerRow, int x0, int y0, Convert convert) {
    for (int y = y0; y < y0 + kBlock; ++y)
        for (int x = x0; x < x0 + kBlock; ++x)
            bits[y * pixelsPerRow + x] = convert(image[(kLastShownRow - x) * kRenderSize + y]);
}

void rotateBlock(const uint16_t* image, uint16_t* bits, int pixelsPerRow, int x0, int y0) {
    rotateBlockScalar(image, bits, pixelsPerRow, x0, y0, [](uint16_t pixel) { return pixel; });
}

void rotateBlockXrgb(const uint16_t* image, uint32_t* bits, int pixelsPerRow, int x0, int y0) {
    rotateBlockScalar(image, bits, pixelsPerRow, x0, y0, xrgbOf);
}

#endif

}  // namespace

void tn_rotateFrame(const uint16_t* image, uint16_t* bits, int pixelsPerRow) {
    forEachBlock([&](int x0, int y0) { rotateBlock(image, bits, pixelsPerRow, x0, y0); });
}

namespace quelvan {

uint32_t xrgb8888Of(uint16_t pixel) { return xrgbOf(pixel); }

void rotateFrameToXrgb8888(const uint16_t* image, uint32_t* bits, int pixelsPerRow) {
    forEachBlock([&](int x0, int y0) { rotateBlockXrgb(image, bits, pixelsPerRow, x0, y0); });
}

}  // namespace quelvan
