// The three input ports, polled from the host keyboard and game controller
// before every frame. Bits 0-3 are active high; bits 4-7 always read 1.
//
// The poll runs on the emulation thread, first thing in the frame step and
// before the CPU, so the pad's reader runs there too; why SDL may be used
// from that thread is said in gamepad_sdl/gamepad_sdl.cpp.
#include <atomic>
#include <cstring>

#include "board/board.h"
#include "host/gamepad.h"
#include "host/keyboard.h"

namespace {

constexpr uint8_t kIdleBits = 0xF0;
constexpr int kF801 = 1, kF803 = 3, kF805 = 5;  // IOBuffer entries of the ports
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
    int port;
    uint8_t bit;
    uint8_t fixedKey;
    int function;
    uint16_t pad;
};
constexpr ButtonBit kButtonBits[] = {
    {kF801, 0x01, 0x5D, kFunctionButtonB, platform::kPadEast},   // Left alt
    {kF801, 0x02, 0x5E, kFunctionButtonA, platform::kPadSouth},  // Space
    {kF805, 0x01, 0x12, kFunctionStart, platform::kPadStart},    // 1 of the top row
    {kF805, 0x02, 0x13, kFunctionSelect, platform::kPadBack},    // 2
    {kF805, 0x04, 0x14, kNoFunction, platform::kPadWest},        // 3
    {kF805, 0x08, 0x15, kNoFunction, platform::kPadNorth},       // 4
};

// Written by the application's thread, read by the poll; 0 is no key.
std::atomic<uint8_t> functionKeys[kBoardFunctions];

struct Inputs {
    key_info keys;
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

// The stick cannot point both ways at once: right beats left, down beats up.
uint8_t stickPort(const Inputs& in) {
    uint8_t bits = 0;
    if (held(in, kRight))
        bits |= 0x02;
    else if (held(in, kLeft))
        bits |= 0x01;
    if (held(in, kDown))
        bits |= 0x04;
    else if (held(in, kUp))
        bits |= 0x08;
    return bits | kIdleBits;
}

}  // namespace

void tn_setFunctionKey(int function, uint8_t rawKey) {
    if (function < 0 || function >= kBoardFunctions || rawKey >= 128) return;
    functionKeys[function].store(rawKey, std::memory_order_relaxed);
}

void acquire_keyboard() {
    std::memset(IOBuffer, 0, sizeof IOBuffer);
    Inputs in;
    get_key_info(&in.keys);
    in.pad = platform::pollGamepad();
    IOBuffer[kF803] = stickPort(in);
    IOBuffer[kF805] = kIdleBits;
    IOBuffer[kF801] = kIdleBits;
    for (const ButtonBit& button : kButtonBits)
        if (held(in, button)) IOBuffer[button.port] |= button.bit;
}
