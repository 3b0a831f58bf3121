// The main window's size for a picture scale, and the scales a screen has
// room for. The window is the menu bar's row and the picture below it,
// nothing more, so that at scale 1 the picture fills the view exactly; the
// backend adds what its real menu bar is taller than the model's row.
#pragma once

#include "toolkit/interface.h"

namespace quelvan {

// The model's menu bar row: the picture's view starts below it.
constexpr int kMenuBarRows = 18;

// The window's content in pixels at a scale; turned, the picture is as
// wide as it is high upright, and as high as it is wide.
int windowWidth(int scale, bool turned = false);
int windowHeight(int scale, bool turned = false);

// The largest scale (kMinScale-kMaxScale) whose window fits `area` (a
// screen's available area), its height taken as `heightShare` of the
// area's; kMinScale when none does.
int largestScaleFitting(const BRect& area, float heightShare = 1.0f, bool turned = false);

// `scale` brought down to what fits `area` whole.
int clampScaleToArea(int scale, const BRect& area, bool turned = false);

}  // namespace quelvan
