#include "input/input.h"

#include <atomic>

#include "host/gamepad.h"

namespace quelvan {
namespace {

constexpr int kNoFunction = -1;

// The stick's directions: the fixed arrow key (raw code) and the pad's
// direction, either of which holds it.
struct Direction {
    uint8_t key;
    uint16_t pad;
};
constexpr Direction kLeft{0x61, platform::kPadLeft}, kRight{0x63, platform::kPadRight};
constexpr Direction kDown{0x62, platform::kPadDown}, kUp{0x57, platform::kPadUp};

// Every button bit and what holds it: a fixed key (raw code), the key the
// user chose for its function if it has one, and a pad button.
struct ButtonBit {
    uint8_t PortValues::*port;
    uint8_t bit;
    uint8_t fixedKey;
    int function;
    uint16_t pad;
};
constexpr ButtonBit kButtonBits[] = {
    {&PortValues::f801, kPortButtonB, 0x5D, kFunctionButtonB, platform::kPadEast},   // Left alt
    {&PortValues::f801, kPortButtonA, 0x5E, kFunctionButtonA, platform::kPadSouth},  // Space
    {&PortValues::f805, kPortStart, 0x12, kFunctionStart, platform::kPadStart},      // 1 of the top row
    {&PortValues::f805, kPortSelect, 0x13, kFunctionSelect, platform::kPadBack},     // 2
    {&PortValues::f805, kPortButton3, 0x14, kNoFunction, platform::kPadWest},        // 3
    {&PortValues::f805, kPortButton4, 0x15, kNoFunction, platform::kPadNorth},       // 4
};

// Written by the application's thread, read by the poll; 0 is no key.
std::atomic<uint8_t> functionKeys[kBoardFunctions];

struct Inputs {
    const key_info& keys;
    uint16_t pad;
};

bool isDown(const key_info& keys, uint8_t code) { return keys.key_states[code / 8] & (0x80 >> (code % 8)); }

bool held(const Inputs& in, Direction direction) { return isDown(in.keys, direction.key) || (in.pad & direction.pad); }

bool held(const Inputs& in, const ButtonBit& button) {
    if (isDown(in.keys, button.fixedKey) || (in.pad & button.pad)) return true;
    if (button.function == kNoFunction) return false;
    const uint8_t chosen = functionKeys[button.function].load(std::memory_order_relaxed);
    return chosen != 0 && isDown(in.keys, chosen);
}

uint8_t stickBits(const Inputs& in) {
    uint8_t bits = 0;
    if (held(in, kRight))
        bits |= kPortRight;
    else if (held(in, kLeft))
        bits |= kPortLeft;
    if (held(in, kDown))
        bits |= kPortDown;
    else if (held(in, kUp))
        bits |= kPortUp;
    return bits;
}

}  // namespace

void setFunctionKey(int function, uint8_t rawKey) {
    if (function < 0 || function >= kBoardFunctions || rawKey >= 128) return;
    functionKeys[function].store(rawKey, std::memory_order_relaxed);
}

PortValues portValuesOf(const key_info& keys, uint16_t pad) {
    const Inputs in{keys, pad};
    PortValues ports;
    ports.f803 = stickBits(in);
    for (const ButtonBit& button : kButtonBits)
        if (held(in, button)) ports.*button.port |= button.bit;
    return ports;
}

PortValues pollInputPorts() {
    key_info keys;
    get_key_info(&keys);
    return portValuesOf(keys, platform::pollGamepad());
}

}  // namespace quelvan
