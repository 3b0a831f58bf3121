/*
 * Turns picture scales into window sizes and finds which scales a screen area can hold.
 */
#include "app/window_size.h"

#include <algorithm>

#include "app/options.h"
#include "core/frame_rotate.h"

namespace quelvan {

int windowWidth(int scale) { return scale * kPictureWidth; }

int windowHeight(int scale) { return kMenuBarRows + scale * kPictureHeight; }

int largestScaleFitting(const BRect& area, float heightShare) {
    // A BRect's width is its pixel count less one, hence the + 1: 0 to 1023 is 1024 pixels.
    const auto fits = [&](int scale) {
        return float(windowWidth(scale)) <= area.Width() + 1 &&
               float(windowHeight(scale)) <= heightShare * (area.Height() + 1);
    };
    int scale = kMinScale;
    while (scale < kMaxScale && fits(scale + 1)) ++scale;
    return scale;
}

// std::clamp needs ordered bounds; the search starts at kMinScale, so the upper one can't fall
// below it.
int clampScaleToArea(int scale, const BRect& area) { return std::clamp(scale, kMinScale, largestScaleFitting(area)); }

}  // namespace quelvan
