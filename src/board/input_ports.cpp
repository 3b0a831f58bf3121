// The three input ports, polled from the host keyboard before every frame.
// Bits 0-3 are active high; bits 4-7 always read 1.
#include <cstring>

#include "board/board.h"
#include "platform/keyboard.h"

namespace {

constexpr uint8_t kIdleBits = 0xF0;

// Raw key codes.
constexpr uint8_t kLeftAlt = 0x5D, kSpace = 0x5E;
constexpr uint8_t kLeft = 0x61, kRight = 0x63, kDown = 0x62, kUp = 0x57;
constexpr uint8_t kTopRow[4] = {0x12, 0x13, 0x14, 0x15};  // keys 1-4

bool isDown(const key_info& keys, uint8_t code) { return keys.key_states[code / 8] & (0x80 >> (code % 8)); }

// The stick cannot point both ways at once: right beats left, down beats up.
uint8_t stickPort(const key_info& keys) {
    uint8_t bits = 0;
    if (isDown(keys, kRight))
        bits |= 0x02;
    else if (isDown(keys, kLeft))
        bits |= 0x01;
    if (isDown(keys, kDown))
        bits |= 0x04;
    else if (isDown(keys, kUp))
        bits |= 0x08;
    return bits | kIdleBits;
}

uint8_t topRowPort(const key_info& keys) {
    uint8_t bits = 0;
    for (int i = 0; i < 4; ++i)
        if (isDown(keys, kTopRow[i])) bits |= uint8_t(1 << i);
    return bits | kIdleBits;
}

uint8_t buttonPort(const key_info& keys) {
    uint8_t bits = 0;
    if (isDown(keys, kLeftAlt)) bits |= 0x01;
    if (isDown(keys, kSpace)) bits |= 0x02;
    return bits | kIdleBits;
}

}  // namespace

void acquire_keyboard() {
    std::memset(IOBuffer, 0, sizeof IOBuffer);
    key_info keys;
    get_key_info(&keys);
    IOBuffer[3] = stickPort(keys);
    IOBuffer[5] = topRowPort(keys);
    IOBuffer[1] = buttonPort(keys);
}
