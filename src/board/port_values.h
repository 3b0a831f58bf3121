// The board's input as its three ports hold it before a frame: F801 the two
// buttons, F803 the stick, F805 Start, Select and two more buttons. Only
// bits 0-3 are the player's (active high); the board sets bits 4-7 itself,
// so a front end fills in the low bits alone, from whatever its host has:
// keys, a pad, a recording.
#pragma once

#include <cstdint>

namespace quelvan {

struct PortValues {
    uint8_t f801 = 0;
    uint8_t f803 = 0;
    uint8_t f805 = 0;
    bool operator==(const PortValues&) const = default;
};

// The player's bits of each port.
constexpr uint8_t kPortButtonB = 0x01;  // F801
constexpr uint8_t kPortButtonA = 0x02;
constexpr uint8_t kPortLeft = 0x01;  // F803
constexpr uint8_t kPortRight = 0x02;
constexpr uint8_t kPortDown = 0x04;
constexpr uint8_t kPortUp = 0x08;
constexpr uint8_t kPortStart = 0x01;  // F805
constexpr uint8_t kPortSelect = 0x02;
constexpr uint8_t kPortButton3 = 0x04;
constexpr uint8_t kPortButton4 = 0x08;

}  // namespace quelvan
