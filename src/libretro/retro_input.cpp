/*
 * Turns a RetroPadState into the board's port values, and can first merge two pads into one.
 * Directions are worked out by comparison, since opposite ones exclude each other, while the
 * buttons go through a table of ids, ports and bits. Nothing here keeps state between calls. The
 * descriptions at the end are separate from that table, so a changed mapping has to be changed in
 * both.
 */
#include "libretro/retro_input.h"

#include <libretro.h>

#include <cstdlib>

namespace quelvan {
namespace {

// Half the stick's travel each way, as the window's controller reading has it.
constexpr int kStickDeadZone = 16384;

constexpr uint16_t bitOf(unsigned id) { return uint16_t(1u << id); }

// The member pointer lets one loop set bits in different ports.
struct ButtonBit {
    unsigned id;
    uint8_t PortValues::*port;
    uint8_t bit;
};
constexpr ButtonBit kButtonBits[] = {
    {RETRO_DEVICE_ID_JOYPAD_A, &PortValues::f801, kPortButtonB},  // right face button
    {RETRO_DEVICE_ID_JOYPAD_B, &PortValues::f801, kPortButtonA},  // bottom
    {RETRO_DEVICE_ID_JOYPAD_START, &PortValues::f805, kPortStart},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, &PortValues::f805, kPortSelect},
    {RETRO_DEVICE_ID_JOYPAD_Y, &PortValues::f805, kPortButton3},  // left
    {RETRO_DEVICE_ID_JOYPAD_X, &PortValues::f805, kPortButton4},  // top
};

bool held(const RetroPadState& pad, unsigned id) { return pad.buttons & bitOf(id); }

// Each axis gives one bit at most, because the opposite direction is tested only in the else
// branch. D-pad left with stickX at 20000 gives kPortRight alone; stickX at exactly 16384 counts
// as centred.
uint8_t stickBits(const RetroPadState& pad) {
    uint8_t bits = 0;
    if (held(pad, RETRO_DEVICE_ID_JOYPAD_RIGHT) || pad.stickX > kStickDeadZone)
        bits |= kPortRight;
    else if (held(pad, RETRO_DEVICE_ID_JOYPAD_LEFT) || pad.stickX < -kStickDeadZone)
        bits |= kPortLeft;
    if (held(pad, RETRO_DEVICE_ID_JOYPAD_DOWN) || pad.stickY > kStickDeadZone)
        bits |= kPortDown;
    else if (held(pad, RETRO_DEVICE_ID_JOYPAD_UP) || pad.stickY < -kStickDeadZone)
        bits |= kPortUp;
    return bits;
}

}  // namespace

PortValues portValuesOfRetroPad(const RetroPadState& pad) {
    PortValues ports;
    ports.f803 = stickBits(pad);
    // Or-ing keeps the bits of buttons that share a port: Start and Select held together both end
    // up in f805.
    for (const ButtonBit& button : kButtonBits)
        if (held(pad, button.id)) ports.*button.port |= button.bit;
    return ports;
}

RetroPadState joinedRetroPads(const RetroPadState& a, const RetroPadState& b) {
    // A tie keeps the first pad's value; 12000 against -20000 gives -20000. Magnitudes are
    // compared as int because that of -32768 does not fit int16_t.
    const auto further = [](int16_t x, int16_t y) { return std::abs(int(y)) > std::abs(int(x)) ? y : x; };
    return RetroPadState{uint16_t(a.buttons | b.buttons), further(a.stickX, b.stickX), further(a.stickY, b.stickY)};
}

// clang-format off
const RetroPadInput kRetroPadInputs[] = {
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Stick left"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Stick right"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Stick up"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Stick down"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Button A"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Button B"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Select"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Button 3 (F805 bit 2)"},
    {RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Button 4 (F805 bit 3)"},
    {RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Stick left / right"},
    {RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Stick up / down"},
};
// clang-format on
const int kRetroPadInputCount = int(sizeof kRetroPadInputs / sizeof kRetroPadInputs[0]);

}  // namespace quelvan
