// The keyboard's raw key numbering (the numbering of key_info.key_states),
// reached from the position of a key on the host keyboard: the Linux evdev
// key code, which X11 and Wayland report as their key code minus 8. A key
// is thus the same board input whatever the keyboard layout says it types.
#pragma once

#include <cstdint>

// X numbers the keys 8 above evdev.
constexpr uint32_t kX11KeycodeOffset = 8;

// The evdev position of an X key code; 0 for codes below the offset.
constexpr uint32_t evdev_for_x11_keycode(uint32_t keycode) {
    return keycode >= kX11KeycodeOffset ? keycode - kX11KeycodeOffset : 0;
}

// The raw key at that position, or 0 when the position has none.
uint8_t raw_key_for_evdev(uint32_t evdevCode);

// The evdev position of a raw key, or 0 when no position has it.
uint32_t evdev_for_raw_key(uint8_t rawKey);
