// The game controller as the emulated board polls it: which of the pad's
// directions and buttons are held, as board-neutral bits, read from the
// first connected game controller through SDL2's game controller API.
//
// pollGamepad is called by the board's input poll once per frame, before
// the CPU runs. It reports nothing (0) until the application enables the
// pad (Controller > Joystick) and while the window lacks focus (the window
// backend reports focus), and it touches SDL only while both hold. A pad
// connected while running is picked up within half a second; a pad
// unplugged reports nothing from the next poll on.
#pragma once

#include <cstdint>

namespace platform {

// Directions come from the D-pad or the left stick beyond its dead zone;
// both ways of an axis can be reported at once (D-pad one way, stick the
// other). Face buttons are named by position, whatever their labels.
enum GamepadBit : uint16_t {
    kPadLeft = 1 << 0,
    kPadRight = 1 << 1,
    kPadUp = 1 << 2,
    kPadDown = 1 << 3,
    kPadStart = 1 << 4,
    kPadBack = 1 << 5,
    kPadSouth = 1 << 6,
    kPadEast = 1 << 7,
    kPadWest = 1 << 8,
    kPadNorth = 1 << 9,
};

// The held bits, or 0 when disabled, unfocused, without a pad or when SDL
// could not start its game controller support (said once on standard
// error). Callers on several threads are serialised; the program calls it
// from the emulation thread only.
uint16_t pollGamepad();

// Any thread. Both start false.
void setGamepadEnabled(bool enabled);
void setGamepadFocus(bool focused);

}  // namespace platform
