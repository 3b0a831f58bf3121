// The keyboard's raw key numbering (the numbering of key_info.key_states),
// reached from the position of a key on the host keyboard: the Linux evdev
// key code, which X11 and Wayland report as their key code minus 8. A key
// is thus the same board input whatever the keyboard layout says it types.
#pragma once

#include <cstdint>

// The raw key at that position, or 0 when the position has none.
uint8_t raw_key_for_evdev(uint32_t evdevCode);

// The evdev position of a raw key, or 0 when no position has it.
uint32_t evdev_for_raw_key(uint8_t rawKey);
