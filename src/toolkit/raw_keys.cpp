#include "toolkit/raw_keys.h"

#include <array>
#include <utility>

namespace {

// (evdev code, raw key), by rows of the keyboard.
// clang-format off
constexpr std::pair<uint16_t, uint8_t> kPositions[] = {
    // Esc, F1-F10, F11, F12, Print, Scroll lock, Pause
    {1, 0x01}, {59, 0x02}, {60, 0x03}, {61, 0x04}, {62, 0x05}, {63, 0x06}, {64, 0x07},
    {65, 0x08}, {66, 0x09}, {67, 0x0A}, {68, 0x0B}, {87, 0x0C}, {88, 0x0D},
    {99, 0x0E}, {70, 0x0F}, {119, 0x10},
    // ` 1 2 3 4 5 6 7 8 9 0 - = Backspace, Insert Home PgUp, NumLock / * -
    {41, 0x11}, {2, 0x12}, {3, 0x13}, {4, 0x14}, {5, 0x15}, {6, 0x16}, {7, 0x17},
    {8, 0x18}, {9, 0x19}, {10, 0x1A}, {11, 0x1B}, {12, 0x1C}, {13, 0x1D}, {14, 0x1E},
    {110, 0x1F}, {102, 0x20}, {104, 0x21}, {69, 0x22}, {98, 0x23}, {55, 0x24}, {74, 0x25},
    // Tab Q W E R T Y U I O P [ ] \, Delete End PgDn, keypad 7 8 9 +
    {15, 0x26}, {16, 0x27}, {17, 0x28}, {18, 0x29}, {19, 0x2A}, {20, 0x2B}, {21, 0x2C},
    {22, 0x2D}, {23, 0x2E}, {24, 0x2F}, {25, 0x30}, {26, 0x31}, {27, 0x32}, {43, 0x33},
    {111, 0x34}, {107, 0x35}, {109, 0x36}, {71, 0x37}, {72, 0x38}, {73, 0x39}, {78, 0x3A},
    // Caps A S D F G H J K L ; ' Enter, keypad 4 5 6
    {58, 0x3B}, {30, 0x3C}, {31, 0x3D}, {32, 0x3E}, {33, 0x3F}, {34, 0x40}, {35, 0x41},
    {36, 0x42}, {37, 0x43}, {38, 0x44}, {39, 0x45}, {40, 0x46}, {28, 0x47},
    {75, 0x48}, {76, 0x49}, {77, 0x4A},
    // LShift Z X C V B N M , . / RShift, Up, keypad 1 2 3 Enter
    {42, 0x4B}, {44, 0x4C}, {45, 0x4D}, {46, 0x4E}, {47, 0x4F}, {48, 0x50}, {49, 0x51},
    {50, 0x52}, {51, 0x53}, {52, 0x54}, {53, 0x55}, {54, 0x56}, {103, 0x57},
    {79, 0x58}, {80, 0x59}, {81, 0x5A}, {96, 0x5B},
    // LCtrl LAlt Space RAlt RCtrl, Left Down Right, keypad 0 .
    {29, 0x5C}, {56, 0x5D}, {57, 0x5E}, {100, 0x5F}, {97, 0x60},
    {105, 0x61}, {108, 0x62}, {106, 0x63}, {82, 0x64}, {83, 0x65},
    // LWin RWin Menu, the extra key of ISO keyboards
    {125, 0x66}, {126, 0x67}, {127, 0x68}, {86, 0x69},
};
// clang-format on

constexpr std::array<uint8_t, 128> buildTable() {
    std::array<uint8_t, 128> table{};
    for (auto [evdev, raw] : kPositions) table[evdev] = raw;
    return table;
}
constexpr auto kTable = buildTable();

}  // namespace

uint8_t raw_key_for_evdev(uint32_t evdevCode) { return evdevCode < kTable.size() ? kTable[evdevCode] : 0; }

uint32_t evdev_for_raw_key(uint8_t rawKey) {
    for (auto [evdev, raw] : kPositions)
        if (raw == rawKey && rawKey != 0) return evdev;
    return 0;
}
