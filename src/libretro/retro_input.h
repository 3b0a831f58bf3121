// The RetroPad as the board's input, mapped as the window maps a game
// controller (input/input.h): the D-pad and the left stick move the stick
// (the stick beyond half its travel), right beats left and down beats up;
// Start and Select; the face buttons by position, as README's table gives
// them: bottom (RetroPad B) is Button A, right (RetroPad A) is Button B,
// left (Y) and top (X) are F805 bits 2 and 3. The libretro core polls the
// front end into a RetroPadState and turns it into port values here;
// kRetroPadInputs names each input for RetroArch's remapping menu.
#pragma once

#include <cstdint>

#include "board/port_values.h"

namespace quelvan {

// What the front end reports for one port: the buttons as a mask of
// (1 << RETRO_DEVICE_ID_JOYPAD_*), the left stick's axes (-0x8000 to
// 0x7FFF, positive right and down).
struct RetroPadState {
    uint16_t buttons = 0;
    int16_t stickX = 0;
    int16_t stickY = 0;
};

PortValues portValuesOfRetroPad(const RetroPadState& pad);

// Two pads as one, for a board with one player: the buttons either holds,
// each stick axis as the pad that pushes it further has it.
RetroPadState joinedRetroPads(const RetroPadState& a, const RetroPadState& b);

// One RetroPad input the board uses, and the board function it drives.
struct RetroPadInput {
    unsigned device;  // RETRO_DEVICE_JOYPAD or RETRO_DEVICE_ANALOG
    unsigned index;   // 0, or RETRO_DEVICE_INDEX_ANALOG_LEFT
    unsigned id;      // RETRO_DEVICE_ID_JOYPAD_* or RETRO_DEVICE_ID_ANALOG_*
    const char* description;
};
extern const RetroPadInput kRetroPadInputs[];
extern const int kRetroPadInputCount;

}  // namespace quelvan
