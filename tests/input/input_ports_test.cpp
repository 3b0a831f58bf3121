// The three input ports as the input unit maps held keys and the board
// writes them.
#include "../board/board_fixture.h"
#include "input/input.h"

namespace board_test {
namespace {

// These are the same key numbers that set_key_state takes. They are spelled out here, so a changed
// code in the input unit shows up as a failure.
constexpr uint8_t kLeftAlt = 0x5D, kSpace = 0x5E;
constexpr uint8_t kLeft = 0x61, kRight = 0x63, kDown = 0x62, kUp = 0x57;
constexpr uint8_t k1 = 0x12, k2 = 0x13, k3 = 0x14, k4 = 0x15;

// The expected values are whole port bytes. With nothing held a port reads 0xF0, and each held key
// sets a bit in the low half.
struct KeyCase {
    const char* label;
    std::vector<uint8_t> keys;
    uint8_t f801, f803, f805;
};

// Key state and board memory outlive a single test, so both are put back: the board before each
// case, the keys after it.
class InputPorts : public testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { resetBoardState(); }
    void TearDown() override { release_all_keys(); }
};

// Follows a key press all the way: set_key_state marks it held, pollInputPorts turns held keys
// into port values, and acquire_keyboard writes those to IOBuffer. Space, up and 4 together give
// 0xF2, 0xF8 and 0xF8, one bit in each port.
TEST_P(InputPorts, HeldKeysSetTheirBits) {
    const KeyCase& c = GetParam();
    std::memset(IOBuffer, 0xCC, sizeof IOBuffer);  // the poll must clear what it does not set
    for (uint8_t key : c.keys) set_key_state(key, true);
    acquire_keyboard(quelvan::pollInputPorts());
    EXPECT_EQ(IOBuffer[1], c.f801);
    EXPECT_EQ(IOBuffer[3], c.f803);
    EXPECT_EQ(IOBuffer[5], c.f805);
    // The buffer was filled with 0xCC, so a zero here proves the entry was written and not merely
    // left alone.
    for (int i = 0; i < 256; ++i)
        if (i != 1 && i != 3 && i != 5) {
            EXPECT_EQ(IOBuffer[i], 0) << "entry " << i;
        }
}

// Opposite arrows don't add up: right wins over left and down over up, so all four give 0xF0 |
// 0x02 | 0x04 = 0xF6. Arrows on different axes do combine, as up and right give 0xF0 | 0x08 | 0x02
// = 0xFA.
INSTANTIATE_TEST_SUITE_P(
    Keys, InputPorts,
    testing::Values(KeyCase{"none", {}, 0xF0, 0xF0, 0xF0},
                    KeyCase{"unused_key", {0x20, 0x5C, 0x16}, 0xF0, 0xF0, 0xF0},
                    KeyCase{"left", {kLeft}, 0xF0, 0xF1, 0xF0},
                    KeyCase{"right", {kRight}, 0xF0, 0xF2, 0xF0},
                    KeyCase{"down", {kDown}, 0xF0, 0xF4, 0xF0},
                    KeyCase{"up", {kUp}, 0xF0, 0xF8, 0xF0},
                    KeyCase{"left_and_right", {kLeft, kRight}, 0xF0, 0xF2, 0xF0},
                    KeyCase{"up_and_down", {kUp, kDown}, 0xF0, 0xF4, 0xF0},
                    KeyCase{"up_and_right", {kUp, kRight}, 0xF0, 0xFA, 0xF0},
                    KeyCase{"down_and_left", {kDown, kLeft}, 0xF0, 0xF5, 0xF0},
                    KeyCase{"all_arrows", {kLeft, kRight, kUp, kDown}, 0xF0, 0xF6, 0xF0},
                    KeyCase{"key_1", {k1}, 0xF0, 0xF0, 0xF1},
                    KeyCase{"key_3", {k3}, 0xF0, 0xF0, 0xF4},
                    KeyCase{"keys_2_and_4", {k2, k4}, 0xF0, 0xF0, 0xFA},
                    KeyCase{"keys_1_to_4", {k1, k2, k3, k4}, 0xF0, 0xF0, 0xFF},
                    KeyCase{"left_alt", {kLeftAlt}, 0xF1, 0xF0, 0xF0},
                    KeyCase{"space", {kSpace}, 0xF2, 0xF0, 0xF0},
                    KeyCase{"left_alt_and_space", {kLeftAlt, kSpace}, 0xF3, 0xF0, 0xF0},
                    KeyCase{"one_of_each_port", {kSpace, kUp, k4}, 0xF2, 0xF8, 0xF8}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.label); });

// Runs outside the fixture, so it resets the board itself and releases its only key. The first
// check has to stop the test on failure: if the press never arrived, its absence later would prove
// nothing.
TEST(InputPoll, AReleasedKeyIsGoneAtTheNextPoll) {
    resetBoardState();
    set_key_state(kRight, true);
    acquire_keyboard(quelvan::pollInputPorts());
    ASSERT_EQ(IOBuffer[3], 0xF2);
    set_key_state(kRight, false);
    acquire_keyboard(quelvan::pollInputPorts());
    EXPECT_EQ(IOBuffer[3], 0xF0);
}

}  // namespace
}  // namespace board_test
