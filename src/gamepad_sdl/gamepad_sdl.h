// The game controller reader over SDL2's game controller API, for
// platform::setGamepadReader (host/gamepad.h): the first connected
// game controller, a pad plugged in while running picked up within half a
// second, a pad unplugged releasing everything it held at the next read.
// SDL is started on the first read, for game controllers only (no video,
// no signal handlers), and stopped at exit.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The held bits of platform::GamepadBit; 0 without a pad, or when SDL could
// not start its game controller support (said once on standard error).
// Callers on several threads are serialised.
uint16_t readSdlGamepad();
// The name SDL gives the pad the reads use, "" while there is none (or SDL
// is unavailable). Looks for a pad as a read does.
std::string sdlGamepadName();

}  // namespace platform
