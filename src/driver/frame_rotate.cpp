#include "driver/frame_rotate.h"

namespace {
constexpr int kRenderSize = 256;
constexpr int kLastShownRow = 239;
// Walking the picture in square blocks keeps both the rows written and the
// render columns read within a few cache lines.
constexpr int kBlock = 16;
}  // namespace

void tn_rotateFrame(const uint16_t* image, uint16_t* bits, int pixelsPerRow) {
    for (int y0 = 0; y0 < kPictureHeight; y0 += kBlock)
        for (int x0 = 0; x0 < kPictureWidth; x0 += kBlock)
            for (int y = y0; y < y0 + kBlock; ++y) {
                uint16_t* out = bits + y * pixelsPerRow;
                const uint16_t* in = image + y;
                for (int x = x0; x < x0 + kBlock; ++x) out[x] = in[(kLastShownRow - x) * kRenderSize];
            }
}
