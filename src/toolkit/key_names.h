// What a key is called where the user sees it (the input dialog): the
// character the user's keyboard layout types on it, as its cap shows it
// (capitals for letters: "Q" on a US keyboard is "A" on a French one), and
// for keys that type no character (Shift, the arrows, F1, the keypad, Space)
// a fixed name. Keys stay numbered by position (toolkit/raw_keys.h); only
// their names follow the layout.
#pragma once

#include <cstdint>
#include <string>

// The name of raw key `rawKey` given the X keysym of its first level in the
// user's layout; keysym 0 (no layout known) names it as on a US keyboard.
// "" for a raw code no key has.
std::string keyName(uint8_t rawKey, uint32_t keysym);
