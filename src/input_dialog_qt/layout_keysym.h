// What the user's keyboard layout puts on a key, asked of the X server the
// Qt window runs on: kept apart because Xlib's headers define names (KeyPress,
// None) that clash with Qt's.
#pragma once

#include <cstdint>

namespace quelvan {

// The keysym on the first level of the raw key's position in the layout
// group in use; 0 without an X display (Wayland, offscreen) or for a raw
// code no position has.
uint32_t layoutKeysym(uint8_t rawKey);

// The evdev position of an X key code (X numbers keys 8 above evdev); 0
// for codes below that.
uint32_t evdevOfKeycode(uint32_t keycode);

}  // namespace quelvan
