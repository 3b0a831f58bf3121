// The keyboard as the emulated board polls it: a snapshot of every key by
// its raw code (the keyboard numbering the input ports and the keyboard
// configuration menus use). Key k is down when bit (7 - k % 8) of
// key_states[k / 8] is set.
//
// The host side reports keys with set_key_state: the window does it from
// its key events (by physical position), tests and the headless runner
// directly. The state is safe to write from one thread and poll from another.
//
// A key held may also be tentative: its press may yet turn out to be the
// window's rather than the board's (Alt, until the key after it shows
// whether it opens a menu). The board sees it from the moment it goes down;
// once it turns out to be the window's, the host side takes it back, and
// the poll tells whoever runs the frames, who runs again without it the
// frames it was in (loop/emulation_loop.h, TentativeInput).
#pragma once

#include <cstdint>

#include "host/support.h"

struct key_info {
    uint32_t modifiers;
    uint8_t key_states[16];
};

// Key `rawKey` (below 128) in a snapshot, by the bit layout above.
constexpr bool keyIsDown(const key_info& keys, uint8_t rawKey) {
    return (keys.key_states[rawKey / 8] & (0x80 >> (rawKey % 8))) != 0;
}
constexpr void setKeyDown(key_info& keys, uint8_t rawKey, bool down) {
    const auto mask = uint8_t(0x80 >> (rawKey % 8));
    uint8_t& byte = keys.key_states[rawKey / 8];
    byte = down ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

// Reads the state the host side last reported with set_key_state, not the
// hardware: modifiers are always 0. Always B_OK.
status_t get_key_info(key_info* info);

// A release also ends the key's tentative time: what its press did stays.
void set_key_state(uint8_t rawKey, bool down);
void release_all_keys();

namespace quelvan {

// Puts `rawKey` (below 128) down as a tentative key.
void pressKeyTentatively(uint8_t rawKey);
// The tentative keys held turned out to be the window's: they are let go
// (their coming releases change nothing) and one more take-back is counted.
// Nothing when none is held.
void takeBackTentativeKeys();

// The snapshot as a frame's poll reads it, all of one moment: every key
// held, the same without the tentative ones, whether a tentative key is
// held, and the take-backs counted so far.
struct KeyboardPoll {
    key_info keys{};
    key_info sure{};
    bool tentativeHeld = false;
    uint32_t takeBacks = 0;
};
KeyboardPoll pollKeyboard();

}  // namespace quelvan
