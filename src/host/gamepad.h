// The game controller as the emulated board polls it: which of the pad's
// directions and buttons are held, as board-neutral bits.
//
// pollGamepad is called by the input unit's poll (input/input.h) once per
// frame, before the CPU runs. It reports nothing (0) until the application
// enables the pad (Controller > Joystick), while the window lacks focus
// (the window backend reports focus), and while no reader is installed;
// only when all three hold does it ask the reader. The window program
// installs the one over SDL2 (gamepad_sdl/gamepad_sdl.h); programs that
// only run the core install none, so they neither link nor start SDL.
#pragma once

#include <cstdint>
#include <string>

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

// Reads the held bits from the host's game controllers. Called only from
// pollGamepad, so on the thread that polls the board's inputs.
using GamepadReader = uint16_t (*)();

// The held bits, or 0 when disabled, unfocused or without a reader.
uint16_t pollGamepad();

// The connected pad's name, "" for none.
using GamepadNameReader = std::string (*)();

// For the dialog that binds pad buttons, on the window's thread: the held
// bits and the pad's name straight from the readers, whatever the
// controller choice and the focus; 0 and "" without a reader.
uint16_t readGamepadNow();
std::string gamepadName();

// Told by the reader when it takes a pad up (`connected`) or finds the one
// it read gone, with the pad's name; on the thread that reads, while the
// reader holds its own lock, so it must not call the readers back. None at
// start; nullptr removes it.
using GamepadChangeListener = void (*)(const std::string& name, bool connected);
void setGamepadChangeListener(GamepadChangeListener listener);
// For the reader: tells the listener, if there is one.
void notifyGamepadChanged(const std::string& name, bool connected);

// Any thread. Both switches start false; no reader is installed at start.
void setGamepadEnabled(bool enabled);
void setGamepadFocus(bool focused);
void setGamepadReader(GamepadReader reader);
void setGamepadNameReader(GamepadNameReader reader);

}  // namespace platform
