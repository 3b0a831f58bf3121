/*
 * Keeps each view's picture as a private copy of the last bitmap drawn and works out which parts
 * of it a new draw altered. DrawBitmap goes through replaceContent, which either takes the whole
 * bitmap or has copyChangedRows and addChangedRuns compare it in bands and collect rectangles in
 * changed_; the backend then gets that list. The content mutex covers the copying, while the
 * window's lock keeps two draws from sharing the scratch vectors. Setters that affect the layout
 * notify the backend only once the view is attached to a window.
 */
#include "toolkit/view.h"

#include <algorithm>
#include <cstring>

#include "toolkit/backend.h"
#include "toolkit/window.h"

namespace {
int32_t bytesPerPixel(color_space space) { return space == B_RGB15 ? 2 : 4; }
}  // namespace

// Bounds are inclusive, hence the + 1, and an inverted rectangle gives an empty bitmap. With
// B_RGB15 and bounds 0 to 224 wide, a row is 225 pixels or 450 bytes, rounded up to 452 by the + 3
// and the mask.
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

void BView::SetTurned(bool turned) {
    turned_ = turned;
    if (window_) platform::backend().windowLayoutChanged(window_);
}

void BView::SetSharpFit(bool fit) {
    sharpFit_ = fit;
    if (window_) platform::backend().windowLayoutChanged(window_);
}

// Left and top stay put, so a view that follows an edge grows. The backend is not told here:
// ResizeTo does that once, after all views have been adjusted.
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
        // The lock ends before the backend is called: ReadContent takes this same non-recursive
        // mutex, so a backend that reads the picture from viewDrawn would otherwise deadlock.
        std::lock_guard lock(contentMutex_);
        if (!replaceContent(*bitmap)) return;
        ++content_.draws;
    }
    platform::backend().viewDrawn(this, changed_);
}

// The bitmap becomes the content; whether that changed anything, and if so
// what, in changed_.
bool BView::replaceContent(const BBitmap& bitmap) {
    changed_.clear();
    const auto* bits = static_cast<const uint8_t*>(bitmap.Bits());
    // Rows can be compared only while size, stride and colour space all match; otherwise the old
    // bytes have a different layout and the whole picture counts as changed.
    if (content_.width == bitmap.Width() && content_.height == bitmap.Height() &&
        content_.bytesPerRow == bitmap.BytesPerRow() && content_.space == bitmap.ColorSpace()) {
        copyChangedRows(bits);
        return !changed_.empty();
    }
    content_.bits.assign(bits, bits + bitmap.BitsLength());
    content_.width = bitmap.Width();
    content_.height = bitmap.Height();
    content_.bytesPerRow = bitmap.BytesPerRow();
    content_.space = bitmap.ColorSpace();
    changed_.push_back(BRect(0, 0, float(content_.width - 1), float(content_.height - 1)));
    return true;
}

// Band by band of kChangeSquare rows: a row that differs is copied, and the
// squares it differs in are marked. A row that does not costs one compare.
void BView::copyChangedRows(const uint8_t* bits) {
    // Only pixel bytes are compared and copied; the padding at the end of a row can differ without
    // causing a repaint.
    const size_t rowBytes = size_t(content_.width) * size_t(bytesPerPixel(content_.space));
    const size_t squareBytes = size_t(kChangeSquare) * size_t(bytesPerPixel(content_.space));
    // Rounded up so that a partial square at the right edge has a mark too: 225 pixels need 15
    // squares, the last one a single pixel wide.
    bandSquares_.resize(size_t((content_.width + kChangeSquare - 1) / kChangeSquare));
    for (int32_t top = 0; top < content_.height; top += kChangeSquare) {
        const int32_t bottom = std::min(top + kChangeSquare, content_.height) - 1;
        std::fill(bandSquares_.begin(), bandSquares_.end(), uint8_t(0));
        bool changed = false;
        for (int32_t y = top; y <= bottom; ++y) {
            const uint8_t* from = bits + size_t(y) * size_t(content_.bytesPerRow);
            uint8_t* to = content_.bits.data() + size_t(y) * size_t(content_.bytesPerRow);
            if (std::memcmp(from, to, rowBytes) == 0) continue;
            // A square marked by an earlier row of the band is not compared again. The last
            // compare is cut to what remains of the row: at 450 bytes with 32-byte squares, it
            // covers 2 bytes. The copy must come after this loop, which needs the old row.
            for (size_t square = 0, at = 0; at < rowBytes; ++square, at += squareBytes)
                if (!bandSquares_[square])
                    bandSquares_[square] = std::memcmp(from + at, to + at, std::min(squareBytes, rowBytes - at)) != 0;
            std::memcpy(to, from, rowBytes);
            changed = true;
        }
        if (changed) addChangedRuns(top, bottom);
    }
}

// Each run of marked squares in the band from `top` to `bottom` as one
// rectangle.
void BView::addChangedRuns(int32_t top, int32_t bottom) {
    const auto squares = int32_t(bandSquares_.size());
    for (int32_t first = 0; first < squares; ++first) {
        if (!bandSquares_[size_t(first)]) continue;
        int32_t last = first;
        while (last + 1 < squares && bandSquares_[size_t(last + 1)]) ++last;
        // Clipped to the picture: with a width of 225, marked squares 13 and 14 give columns 208
        // to 224, not 239.
        const int32_t right = std::min((last + 1) * kChangeSquare, content_.width) - 1;
        changed_.push_back(BRect(float(first * kChangeSquare), float(top), float(right), float(bottom)));
        first = last;
    }
}

BRect BScreen::Frame() const { return platform::backend().screenFrame(); }

uint8_t BScreen::IndexForColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t) const {
    // Packs the top three bits of red and green and the top two of blue: 255, 128, 64 gives 0xE0 |
    // 0x10 | 0x01 = 0xF1.
    return uint8_t((red & 0xE0) | ((green & 0xE0) >> 3) | (blue >> 6));
}
