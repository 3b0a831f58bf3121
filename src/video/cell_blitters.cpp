// Drawing one 8x8 cell of pens through a 16-colour palette slice. Both forms
// are unrolled at compile time into 64 lookups and stores with the row step
// folded into constant offsets: they run thousands of times a frame when a
// palette write forces a full redraw.
#include <cstddef>
#include <utility>

#include "video/video.h"

namespace {

constexpr int kCellSide = 8;

// __restrict: stores into the plane cannot change the pens or the palette,
// so the compiler need not reload them after every store.
template <size_t Stride, size_t... I>
inline void drawCell(pixel_t* __restrict destination, const pixel_t* __restrict palette,
                     const uint8_t* __restrict pens, std::index_sequence<I...>) {
    ((destination[(I / kCellSide) * Stride + I % kCellSide] = palette[pens[I]]), ...);
}

constexpr auto kCellPixels = std::make_index_sequence<kCellSide * kCellSide>{};

}  // namespace

void _displayChar8x8(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    drawCell<kScreenWidth>(destination, palette, pens, kCellPixels);
}

void _displayChar8x8x512(pixel_t* destination, const pixel_t* palette, const uint8_t* pens) {
    drawCell<kCacheWidth>(destination, palette, pens, kCellPixels);
}
