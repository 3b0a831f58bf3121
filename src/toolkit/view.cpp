#include "toolkit/view.h"

#include <algorithm>
#include <cstring>

#include "toolkit/backend.h"
#include "toolkit/window.h"

namespace {
int32_t bytesPerPixel(color_space space) { return space == B_RGB15 ? 2 : 4; }
}  // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool, bool)
    : bounds_(bounds),
      space_(space),
      width_(std::max(0, bounds.IntegerWidth() + 1)),
      height_(std::max(0, bounds.IntegerHeight() + 1)),
      bytesPerRow_((width_ * bytesPerPixel(space) + 3) & ~3),
      bits_(size_t(bytesPerRow_) * size_t(height_), 0) {}

BView::BView(BRect frame, const char* name, uint32_t resizingMode, uint32_t flags)
    : frame_(frame), name_(name ? name : ""), resizingMode_(resizingMode), flags_(flags) {}

void BView::MoveBy(float dx, float dy) {
    frame_.OffsetBy(dx, dy);
    if (window_) platform::backend().windowLayoutChanged(window_);
}

void BView::SetIntegerScaling(int32_t width, int32_t height) {
    scaledWidth_ = width;
    scaledHeight_ = height;
    if (window_) platform::backend().windowLayoutChanged(window_);
}

void BView::followParent(float dx, float dy) {
    if (resizingMode_ & B_FOLLOW_RIGHT) frame_.right += dx;
    if (resizingMode_ & B_FOLLOW_BOTTOM) frame_.bottom += dy;
}

void BView::SetViewColor(rgb_color color) {
    viewColor_ = color;
    if (window_) platform::backend().windowLayoutChanged(window_);
}

void BView::DrawBitmap(const BBitmap* bitmap) {
    if (!bitmap) return;
    {
        std::lock_guard lock(contentMutex_);
        const auto* bits = static_cast<const uint8_t*>(bitmap->Bits());
        content_.bits.assign(bits, bits + bitmap->BitsLength());
        content_.width = bitmap->Width();
        content_.height = bitmap->Height();
        content_.bytesPerRow = bitmap->BytesPerRow();
        content_.space = bitmap->ColorSpace();
        ++content_.draws;
    }
    platform::backend().viewDrawn(this);
}

BRect BScreen::Frame() const { return platform::backend().screenFrame(); }

uint8_t BScreen::IndexForColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t) const {
    return uint8_t((red & 0xE0) | ((green & 0xE0) >> 3) | (blue >> 6));
}
