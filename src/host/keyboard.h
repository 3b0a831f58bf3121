// The keyboard as the emulated board polls it: a snapshot of every key by
// its raw code (the keyboard numbering the input ports and the keyboard
// configuration menus use). Key k is down when bit (7 - k % 8) of
// key_states[k / 8] is set.
//
// The host side reports keys with set_key_state: the window does it from
// its key events (by physical position), tests and the headless runner
// directly. The state is safe to write from one thread and poll from another.
#pragma once

#include <cstdint>

#include "host/support.h"

struct key_info {
    uint32_t modifiers;
    uint8_t key_states[16];
};

// Reads the state the host side last reported with set_key_state, not the
// hardware: modifiers are always 0. Always B_OK.
status_t get_key_info(key_info* info);

void set_key_state(uint8_t rawKey, bool down);
void release_all_keys();
