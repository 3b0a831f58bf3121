// The window program's input mapping: the host keyboard's fixed keys, the
// keys the user chose for the board's four player functions, and the game
// controller's buttons, turned into the board's three port values
// (board/port_values.h, through core/core.h). The board knows nothing of
// keys or pads; other front ends (a libretro core, a web page) map their
// own controls onto the same port bits.
//
// The fixed keys, by raw code (host/keyboard.h): the arrow keys move the
// stick, Left alt is Button B, Space Button A, 1 to 4 of the top row are
// Start, Select and the buttons 3 and 4. The pad's directions move the
// stick; East, South, Start, Back, West and North press the same bits.
// The stick cannot point both ways at once: right beats left, down beats up.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "host/keyboard.h"

namespace quelvan {

// The board's four player functions, which the user may give keys of their
// own: Start (F805 bit 0), Select (F805 bit 1), Button A (F801 bit 1) and
// Button B (F801 bit 0). The fixed keys and the pad's buttons drive them too.
enum BoardFunction { kFunctionStart, kFunctionSelect, kFunctionButtonA, kFunctionButtonB, kBoardFunctions };

// Makes `rawKey` (a keyboard snapshot code below 128; 0 for none) drive
// `function`'s bit as well, from the next poll on. Any thread. No key is
// chosen until the application sets them.
void setFunctionKey(int function, uint8_t rawKey);

// The port values of the keys held in `keys` and the pad bits `pad`
// (host/gamepad.h), with the chosen function keys.
PortValues portValuesOf(const key_info& keys, uint16_t pad);

// The port values of the keyboard snapshot and the pad as they are now: the
// poll before a frame. Polls the pad, so call it on the thread that runs
// the frames (gamepad_sdl/gamepad_sdl.cpp says why SDL may be used there).
PortValues pollInputPorts();

}  // namespace quelvan
