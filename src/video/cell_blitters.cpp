// Drawing one 8x8 cell of pens through a 16-colour palette slice, into a
// plane 256 or 512 pixels wide. Thousands of cells are drawn in a frame after
// a palette write, so there are two straight-line forms:
//  - the scalar form, the definition: 64 lookups and stores unrolled at
//    compile time, the row step folded into constant offsets;
//  - on x86 processors with SSSE3 and in WebAssembly, a table-shuffle form:
//    the slice is split into a table of low bytes and one of high bytes, and
//    one PSHUFB looks up 16 pens at once. PSHUFB sees only the low 4 bits of a pen, so a cell with
//    any pen above 15 (the graphics never hold one) goes the scalar way.
// Both give the same pixels; tests hold them to that.
#include <cstddef>
#include <utility>

#include "video/blitter_forms.h"
#include "video/video.h"

#if QUELVAN_HAS_SSSE3_CELLS
#include <tmmintrin.h>
#endif

// On x86 the shuffle form is compiled for SSSE3 alone and chosen at run
// time; WebAssembly has no such choice: the whole module is built with it.
#if defined(__wasm__)
#define QUELVAN_SSSE3_FUNCTION
#else
#define QUELVAN_SSSE3_FUNCTION __attribute__((target("ssse3")))
#endif

namespace {

// __restrict: stores into the plane cannot change the pens or the palette,
// so the compiler need not reload them after every store.
template <size_t Stride, size_t... I>
inline void drawCellScalar(pixel_t* __restrict destination, const pixel_t* __restrict palette,
                           const uint8_t* __restrict pens, std::index_sequence<I...>) {
    ((destination[(I / kCellSide) * Stride + I % kCellSide] = palette[pens[I]]), ...);
}

constexpr auto kCellPixels = std::make_index_sequence<kCellSide * kCellSide>{};

#if QUELVAN_HAS_SSSE3_CELLS

// Two rows of pens (16 bytes) through the split palette, stored as two rows of pixels.
template <size_t Stride>
QUELVAN_SSSE3_FUNCTION inline void drawTwoRows(pixel_t* destination, __m128i lowBytes, __m128i highBytes,
                                               __m128i pens) {
    const __m128i low = _mm_shuffle_epi8(lowBytes, pens);
    const __m128i high = _mm_shuffle_epi8(highBytes, pens);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + Stride), _mm_unpackhi_epi8(low, high));
}

// Returns false, having drawn nothing, when a pen does not fit the 16-entry tables.
template <size_t Stride>
QUELVAN_SSSE3_FUNCTION bool drawCellSsse3(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    const __m128i* penRows = reinterpret_cast<const __m128i*>(pens);
    const __m128i rows01 = _mm_loadu_si128(penRows);
    const __m128i rows23 = _mm_loadu_si128(penRows + 1);
    const __m128i rows45 = _mm_loadu_si128(penRows + 2);
    const __m128i rows67 = _mm_loadu_si128(penRows + 3);
    const __m128i anyPen = _mm_or_si128(_mm_or_si128(rows01, rows23), _mm_or_si128(rows45, rows67));
    const __m128i highNibbles = _mm_and_si128(anyPen, _mm_set1_epi8(static_cast<char>(0xF0)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(highNibbles, _mm_setzero_si128())) != 0xFFFF) return false;

    const __m128i colours0to7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette));
    const __m128i colours8to15 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + 8));
    const __m128i byteMask = _mm_set1_epi16(0x00FF);
    const __m128i lowBytes =
        _mm_packus_epi16(_mm_and_si128(colours0to7, byteMask), _mm_and_si128(colours8to15, byteMask));
    const __m128i highBytes = _mm_packus_epi16(_mm_srli_epi16(colours0to7, 8), _mm_srli_epi16(colours8to15, 8));

    drawTwoRows<Stride>(destination, lowBytes, highBytes, rows01);
    drawTwoRows<Stride>(destination + 2 * Stride, lowBytes, highBytes, rows23);
    drawTwoRows<Stride>(destination + 4 * Stride, lowBytes, highBytes, rows45);
    drawTwoRows<Stride>(destination + 6 * Stride, lowBytes, highBytes, rows67);
    return true;
}

#if defined(__wasm__)
bool detectSsse3() { return true; }
#else
bool detectSsse3() {
    __builtin_cpu_init();  // may run before the library's own start-up detection
    return __builtin_cpu_supports("ssse3");
}
#endif

const bool kHasSsse3 = detectSsse3();

#endif

template <size_t Stride>
inline void drawCell(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
#if QUELVAN_HAS_SSSE3_CELLS
    if (kHasSsse3 && drawCellSsse3<Stride>(destination, palette, pens)) return;
#endif
    drawCellScalar<Stride>(destination, palette, pens, kCellPixels);
}

}  // namespace

void _displayChar8x8(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    drawCell<kScreenWidth>(destination, palette, pens);
}

void _displayChar8x8x512(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    drawCell<kCacheWidth>(destination, palette, pens);
}

void _displayChar8x8Scalar(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    drawCellScalar<kScreenWidth>(destination, palette, pens, kCellPixels);
}

void _displayChar8x8x512Scalar(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    drawCellScalar<kCacheWidth>(destination, palette, pens, kCellPixels);
}

#if QUELVAN_HAS_SSSE3_CELLS

bool tn_cellsUseSsse3() { return kHasSsse3; }

void _displayChar8x8Ssse3(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    if (!drawCellSsse3<kScreenWidth>(destination, palette, pens))
        drawCellScalar<kScreenWidth>(destination, palette, pens, kCellPixels);
}

void _displayChar8x8x512Ssse3(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    if (!drawCellSsse3<kCacheWidth>(destination, palette, pens))
        drawCellScalar<kCacheWidth>(destination, palette, pens, kCellPixels);
}

#else

bool tn_cellsUseSsse3() { return false; }

#endif
