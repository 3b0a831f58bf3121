// The keys a window keeps for itself: Tab, Backspace, F6, F12, F1-F4 (the
// quick states) and the key left of 1 (` on US keyboards, fast-forward on
// and off beside Tab's hold), and F11 and Esc (full screen), by their position on
// the keyboard. The window system never reports them to the
// keyboard snapshot (host/keyboard.h), so the board cannot see them; it
// posts the window a message instead, kMsgWindowKeyDown + key on the press
// (not on the repeats while held) and kMsgWindowKeyUp + key on the release.
// A window that loses the keyboard gets the releases of the keys still down.
// What the keys do is the window's business (app/play_controls.h).
#pragma once

#include <cstdint>

enum WindowKey : uint32_t {
    kWindowKeyTab,
    kWindowKeyBackspace,
    kWindowKeyF6,
    kWindowKeyF12,
    kWindowKeyF1,
    kWindowKeyF2,
    kWindowKeyF3,
    kWindowKeyF4,
    kWindowKeyGrave,
    kWindowKeys
};

constexpr uint32_t kMsgWindowKeyDown = 0x574B4400;  // 'WKD' + key
constexpr uint32_t kMsgWindowKeyUp = 0x574B5500;    // 'WKU' + key

// The window key at a Linux evdev key position, or kWindowKeys for none.
WindowKey windowKeyForEvdev(uint32_t evdevCode);

// The window keeps two keys more for itself, for full screen: F11 toggles
// it, Esc leaves it; they too never reach the board.
constexpr uint32_t kEvdevEscape = 1, kEvdevF11 = 87;
bool isFullScreenKey(uint32_t evdevCode);

// Whether the window keeps the key at this position for itself (a window
// key or a full-screen key), so that a board input bound to it would never
// be pressed: the input dialog and the stored bindings refuse these.
bool isWindowOwnKey(uint32_t evdevCode);
