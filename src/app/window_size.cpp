/*
 * Sizes the window from a scale, and climbs through the scales to find the largest an area holds.
 */
#include "app/window_size.h"

#include <algorithm>

#include "app/options.h"
#include "core/frame_rotate.h"

namespace quelvan {

int windowWidth(int scale, bool turned) { return scale * (turned ? kPictureHeight : kPictureWidth); }

int windowHeight(int scale, bool turned) { return kMenuBarRows + scale * (turned ? kPictureWidth : kPictureHeight); }

int largestScaleFitting(const BRect& area, float heightShare, bool turned) {
    // BRect's Width() is right minus left: columns 0 to 1919 give 1919, hence the + 1.
    const auto fits = [&](int scale) {
        return float(windowWidth(scale, turned)) <= area.Width() + 1 &&
               float(windowHeight(scale, turned)) <= heightShare * (area.Height() + 1);
    };
    // Starts at kMinScale untested, so the result never falls below the lower bound std::clamp
    // gets in clampScaleToArea.
    int scale = kMinScale;
    while (scale < kMaxScale && fits(scale + 1)) ++scale;
    return scale;
}

int clampScaleToArea(int scale, const BRect& area, bool turned) {
    return std::clamp(scale, kMinScale, largestScaleFitting(area, 1.0f, turned));
}

}  // namespace quelvan
