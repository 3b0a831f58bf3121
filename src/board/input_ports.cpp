// The three input ports, written from the port values the front end hands
// the frame step before every frame. Bits 0-3 are the player's; bits 4-7
// always read 1. The rest of the I/O page reads 0.
#include <cstring>

#include "board/board.h"

namespace {

constexpr uint8_t kIdleBits = 0xF0;
constexpr uint8_t kPlayerBits = 0x0F;
constexpr int kF801 = 1, kF803 = 3, kF805 = 5;  // IOBuffer entries of the ports

}  // namespace

void acquire_keyboard(const quelvan::PortValues& ports) {
    std::memset(IOBuffer, 0, sizeof IOBuffer);
    IOBuffer[kF801] = uint8_t(kIdleBits | (ports.f801 & kPlayerBits));
    IOBuffer[kF803] = uint8_t(kIdleBits | (ports.f803 & kPlayerBits));
    IOBuffer[kF805] = uint8_t(kIdleBits | (ports.f805 & kPlayerBits));
}
