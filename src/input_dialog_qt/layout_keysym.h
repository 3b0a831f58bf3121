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

}  // namespace quelvan
