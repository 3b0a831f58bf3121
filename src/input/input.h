// The window program's input mapping: the keys and pad buttons bound to
// each of the board's inputs (input/bindings.h) turned into the board's
// three port values (board/port_values.h, through core/core.h). The board
// knows nothing of keys or pads; other front ends (a libretro core, a web
// page) map their own controls onto the same port bits.
//
// The unit starts with the fixed bindings: the arrow keys move the stick,
// Left alt is Button B, Space Button A, 1 to 4 of the top row are Start,
// Select and the buttons 3 and 4, by raw code (host/keyboard.h); the pad's
// directions move the stick, and East, South, Start, Back, West and North
// press the same bits. The application hands it the user's set.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "host/keyboard.h"
#include "input/bindings.h"

namespace quelvan {

// The board's four player functions, which the keyboard configuration
// menus choose a key for: each is the input of the same number, and its
// chosen key is that input's second key.
enum BoardFunction { kFunctionStart, kFunctionSelect, kFunctionButtonA, kFunctionButtonB, kBoardFunctions };
static_assert(int(kFunctionStart) == kInputStart && int(kFunctionSelect) == kInputSelect &&
              int(kFunctionButtonA) == kInputButtonA && int(kFunctionButtonB) == kInputButtonB);

// The set the poll maps through, from the next poll on (each binding
// cleaned by normalised()). Any thread; a poll meanwhile may see part of
// the change, for that one frame.
void setActiveBindings(const Bindings& bindings);
Bindings activeBindings();

// Makes `rawKey` (below 128; 0 for none) the second key of `function`'s
// input in the active set.
void setFunctionKey(int function, uint8_t rawKey);

// The port values of the keys held in `keys` and the pad bits `pad`
// (host/gamepad.h) under the active set.
PortValues portValuesOf(const key_info& keys, uint16_t pad);

// The port values of the keyboard snapshot and the pad as they are now: the
// poll before a frame. Polls the pad, so call it on the thread that runs
// the frames (gamepad_sdl/gamepad_sdl.cpp says why SDL may be used there).
PortValues pollInputPorts();

}  // namespace quelvan
