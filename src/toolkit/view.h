// Drawing: a view (a rectangle of a window with a background colour), the
// off-screen bitmap the emulation thread fills, and the screen's colour map.
//
// A view has no drawing code of its own: DrawBitmap copies the bitmap's
// pixels into the view's content, which the backend shows (the Qt one on its
// next repaint; several draws before that repaint coalesce into one). The
// copy is taken at once, so the caller may go on writing the bitmap. Call
// DrawBitmap with the window locked, as for any view operation.
//
// Only what a draw changes is shown again: the backend is told which
// squares of kChangeSquare pixels of the content differ from before, and a
// draw that changes nothing tells it nothing. Whatever else makes the
// window repaint (a resize, an exposure, what is shown over the picture)
// repaints from the content, which always holds the last picture drawn.
//
// A B_RGB15 bitmap holds 16-bit pixels (bit 15 unused, red 14-10, green 9-5,
// blue 4-0) in rows of BytesPerRow() bytes, each row padded to 4 bytes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/interface.h"

class BWindow;

// The side of the squares in which a view tells its backend what a draw
// changed: a few changed pixels repaint little, and a picture changed all
// over still comes as a few rectangles a band.
constexpr int32_t kChangeSquare = 16;

class BBitmap {
public:
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    BRect Bounds() const { return bounds_; }
    color_space ColorSpace() const { return space_; }
    void* Bits() { return bits_.data(); }
    const void* Bits() const { return bits_.data(); }
    int32_t BytesPerRow() const { return bytesPerRow_; }
    int32_t BitsLength() const { return int32_t(bits_.size()); }
    int32_t Width() const { return width_; }    // in pixels
    int32_t Height() const { return height_; }  // in pixels

private:
    BRect bounds_;
    color_space space_;
    int32_t width_, height_, bytesPerRow_;
    std::vector<uint8_t> bits_;
};

class BView {
public:
    BView(BRect frame, const char* name, uint32_t resizingMode, uint32_t flags);
    virtual ~BView() = default;
    BView(const BView&) = delete;
    BView& operator=(const BView&) = delete;

    BRect Frame() const { return frame_; }
    const char* Name() const { return name_.c_str(); }
    uint32_t ResizingMode() const { return resizingMode_; }
    uint32_t Flags() const { return flags_; }
    BWindow* Window() const { return window_; }

    void MoveBy(float dx, float dy);
    void SetViewColor(rgb_color color);
    void SetViewColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) {
        SetViewColor(rgb_color{red, green, blue, alpha});
    }
    rgb_color ViewColor() const { return viewColor_; }

    // Copies the bitmap to the view's origin. A bitmap of another size or
    // colour space than the content's changes all of it.
    void DrawBitmap(const BBitmap* bitmap);

    // Shows the top left width x height pixels of what is drawn at the
    // largest whole multiple that fits the view (at least 1), in device
    // pixels, nearest neighbour, centred on the view colour. 0 x 0 (the
    // default) shows the bitmap as it is, at the origin.
    void SetIntegerScaling(int32_t width, int32_t height);
    int32_t ScaledWidth() const { return scaledWidth_; }
    int32_t ScaledHeight() const { return scaledHeight_; }
    // Shows the picture a quarter turn counter-clockwise (for a monitor on
    // its side), scaled as above: its width x height shown as height x width.
    void SetTurned(bool turned);
    bool Turned() const { return turned_; }
    // Fills the view as far as the aspect allows instead: scaled up to the
    // next whole multiple by nearest neighbour, then down smoothly (sharp
    // bilinear), centred on the view colour.
    void SetSharpFit(bool fit);
    bool SharpFit() const { return sharpFit_; }

    // Called by BWindow::ResizeTo: the parent grew by dx, dy.
    void followParent(float dx, float dy);

    // The view's picture: the last bitmap drawn (none yet: width 0). The
    // backend reads it, with the content lock, to repaint. `draws` counts
    // the draws that changed it.
    struct Content {
        std::vector<uint8_t> bits;
        int32_t width = 0, height = 0, bytesPerRow = 0;
        color_space space = B_NO_COLOR_SPACE;
        uint64_t draws = 0;
    };
    template <class Reader>
    void ReadContent(Reader read) const {
        std::lock_guard lock(contentMutex_);
        read(content_);
    }

    // For the backend: its own data for this view.
    void* backendData = nullptr;
    // Called by BWindow::AddChild.
    void attachTo(BWindow* window) { window_ = window; }

private:
    bool replaceContent(const BBitmap& bitmap);
    void copyChangedRows(const uint8_t* bits);
    void addChangedRuns(int32_t top, int32_t bottom);

    BRect frame_;
    std::string name_;
    uint32_t resizingMode_, flags_;
    rgb_color viewColor_{255, 255, 255, 255};
    int32_t scaledWidth_ = 0, scaledHeight_ = 0;
    bool turned_ = false;
    bool sharpFit_ = false;
    BWindow* window_ = nullptr;
    mutable std::mutex contentMutex_;
    Content content_;
    // What the draw under way changed, kept to be reused (every draw holds
    // the window's lock): the rectangles, and the squares of one band of
    // kChangeSquare rows.
    std::vector<BRect> changed_;
    std::vector<uint8_t> bandSquares_;
};

// The screen a window is on. Its colour map is a fixed 3-3-2 palette of 256
// entries (index 0 black).
class BScreen {
public:
    // There is one screen: the window names none in particular.
    explicit BScreen(BWindow* = nullptr) {}
    // The area windows may take, in screen coordinates.
    BRect Frame() const;
    uint8_t IndexForColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) const;
    uint8_t IndexForColor(rgb_color color) const {
        return IndexForColor(color.red, color.green, color.blue, color.alpha);
    }
};
