// Plain geometry and the constants of the window system: rectangles in
// inclusive pixel coordinates (a rectangle from 0 to 224 is 225 pixels
// wide), colours, the colour space of the emulated picture, window types
// and flags, resizing modes and menu layouts.
//
// Everything here is plain data shared by the window, view, bitmap and menu
// classes and by both backends; nothing depends on a toolkit.
#pragma once

#include <cstdint>

using int32 = int32_t;
using uint32 = uint32_t;

struct BRect {
    float left = 0, top = 0, right = -1, bottom = -1;
    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    // Inclusive coordinates: a rectangle from 0 to 224 covers 225 pixels.
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr int32 IntegerWidth() const { return int32(right - left); }
    constexpr int32 IntegerHeight() const { return int32(bottom - top); }
    void OffsetBy(float dx, float dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
};

struct rgb_color {
    uint8_t red, green, blue, alpha;
};

// 16 bits a pixel: bit 15 unused, red 14-10, green 9-5, blue 4-0.
enum color_space : uint32 { B_NO_COLOR_SPACE = 0, B_RGB15 = 0x0010 };

enum window_type { B_TITLED_WINDOW = 1 };

enum : uint32 {
    B_NOT_ZOOMABLE = 0x00000040,
    B_NOT_RESIZABLE = 0x00000002,
};

constexpr uint32 B_CURRENT_WORKSPACE = 0;

// Resizing modes: how a view follows its parent's edges.
enum : uint32 {
    B_FOLLOW_LEFT = 0x1 << 12,
    B_FOLLOW_RIGHT = 0x2 << 12,
    B_FOLLOW_LEFT_RIGHT = 0x3 << 12,
    B_FOLLOW_TOP = 0x1,
    B_FOLLOW_BOTTOM = 0x2,
    B_FOLLOW_TOP_BOTTOM = 0x3,
    B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
};

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN };
