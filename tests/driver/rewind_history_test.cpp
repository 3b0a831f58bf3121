// The rewind history: a demo run stepped back to a point and played on ends
// exactly as a straight run does, 30 seconds of the demo stay within their
// memory bound, and a full ring drops its oldest points.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../support/demo_rom_set.h"
#include "board/board.h"
#include "core/frame.h"
#include "core/machine_state.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "loop/rewind_history.h"
#include "video/video.h"

namespace {

struct KeyChange {
    int frame;
    uint8_t rawKey;
    bool down;
};

// The demo's speed, colour and bank keys and the arrows, spread over the
// frames both sides of the point stepped back to.
constexpr uint8_t kKey1 = 0x12, kKey3 = 0x14, kRight = 0x63, kUp = 0x57, kSpace = 0x5E;
const KeyChange kScript[] = {
    {20, kKey1, true},    {24, kKey1, false}, {60, kRight, true},  {90, kRight, false}, {150, kSpace, true},
    {156, kSpace, false}, {205, kKey3, true}, {209, kKey3, false}, {230, kUp, true},    {260, kUp, false},
};

constexpr size_t kPictureBytes = sizeof render_offscreen;
constexpr size_t kMaxBytesFor30s = 32u << 20;

// The keys the script holds down while frame `frame` runs.
void holdKeysFor(int frame) {
    release_all_keys();
    for (const KeyChange& change : kScript)
        if (change.frame <= frame) set_key_state(change.rawKey, change.down);
}

class RewindHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        const std::string why = loadDemoRomSet(QUELVAN_BINARY_DIR);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(why, "");
        captureMachineState(*start);
    }
    void TearDown() override {
        release_all_keys();
        tn_freeGraphics();
    }

    // From the start, frames up to (not including) frame `end`, each with its
    // keys, each recorded when a history is given.
    static void playOn(int end, RewindHistory* history) {
        for (int frame = int(frameNumber); frame < end; ++frame) {
            holdKeysFor(frame);
            tn_render(quelvan::pollInputPorts(), false, false, 0);
            if (history) history->recordMachine();
        }
    }

    std::unique_ptr<MachineState> start = std::make_unique<MachineState>();
};

TEST_F(RewindHistoryTest, SteppedBackAndPlayedOnEndsAsTheStraightRun) {
    constexpr int kRecordedTo = 300, kPoint = 200, kEnd = 280;
    restoreMachineState(*start);
    playOn(kEnd, nullptr);
    auto straight = std::make_unique<MachineState>();
    captureMachineState(*straight);
    std::vector<uint8_t> straightPicture(kPictureBytes);
    std::memcpy(straightPicture.data(), render_offscreen, kPictureBytes);

    restoreMachineState(*start);
    RewindHistory history;
    playOn(kRecordedTo, &history);
    auto point = std::make_unique<MachineState>();
    uint64_t now = frameNumber;
    while (now > kPoint) {
        ASSERT_TRUE(history.stepBack(now, *point)) << "no point before frame " << now;
        now = point->frameNumber;
    }
    ASSERT_EQ(now, uint64_t(kPoint));
    restoreMachineState(*point);
    playOn(kEnd, &history);

    auto rewound = std::make_unique<MachineState>();
    captureMachineState(*rewound);
    EXPECT_TRUE(sameMachineState(*rewound, *straight));
    EXPECT_EQ(std::memcmp(render_offscreen, straightPicture.data(), kPictureBytes), 0) << "the pictures differ";
}

TEST_F(RewindHistoryTest, ThirtySecondsOfTheDemoFitTheirBound) {
    restoreMachineState(*start);
    RewindHistory history;
    playOn(kRewindSeconds * 60, &history);
    EXPECT_EQ(history.points(), size_t(kRewindPoints));
    EXPECT_LE(history.bytes(), kMaxBytesFor30s);
}

// Machines that differ in a few bytes at each frame: the frame number, a
// counter in RAM and a stripe that moves through memory.
std::unique_ptr<MachineState> syntheticState(uint64_t frame) {
    auto state = std::make_unique<MachineState>();
    state->frameNumber = frame;
    state->cpu.z80pc = uint16_t(frame * 3);
    state->mainRam[0xC000] = uint8_t(frame);
    std::memset(state->mainRam + (frame * 97) % 60000, int(frame), 300);
    return state;
}

TEST(RewindHistoryRing, AFullRingDropsItsOldestPoints) {
    constexpr size_t kCapacity = 4;
    RewindHistory history(kCapacity);
    for (uint64_t frame = 2; frame <= 20; frame += 2) history.record(*syntheticState(frame));
    EXPECT_EQ(history.points(), kCapacity);

    auto point = std::make_unique<MachineState>();
    uint64_t now = 21;
    for (uint64_t expected : {20, 18, 16, 14}) {
        ASSERT_TRUE(history.stepBack(now, *point));
        EXPECT_TRUE(sameMachineState(*point, *syntheticState(expected))) << "frame " << expected;
        now = point->frameNumber;
    }
    EXPECT_FALSE(history.stepBack(now, *point)) << "a point older than the ring holds came back";
    EXPECT_EQ(point->frameNumber, 14u);
}

// Differences of a few blocks are kept as they are, of many deflated: both
// must come back exactly.
TEST(RewindHistoryRing, SmallAndLargeDifferencesComeBackExactly) {
    std::mt19937 random(17);
    std::vector<std::unique_ptr<MachineState>> states;
    for (size_t changed : {size_t(10), size_t(40000), size_t(3), size_t(65536)}) {
        auto state = std::make_unique<MachineState>(states.empty() ? MachineState{} : *states.back());
        state->frameNumber = 2 * (states.size() + 1);
        for (size_t i = 0; i < changed; ++i) state->mainRam[(i * 7919) % kAddressSpaceSize] = uint8_t(random());
        states.push_back(std::move(state));
    }
    RewindHistory history;
    for (const auto& state : states) history.record(*state);
    auto point = std::make_unique<MachineState>();
    uint64_t now = states.back()->frameNumber + 1;
    for (size_t i = states.size(); i-- > 0;) {
        ASSERT_TRUE(history.stepBack(now, *point));
        EXPECT_TRUE(sameMachineState(*point, *states[i])) << "point " << i;
        now = point->frameNumber;
    }
}

TEST(RewindHistoryRing, AnEarlierFrameBeginsANewHistory) {
    RewindHistory history;
    for (uint64_t frame = 2; frame <= 10; frame += 2) history.record(*syntheticState(frame));
    history.record(*syntheticState(4));  // a reset, and play up to frame 4 again
    EXPECT_EQ(history.points(), 1u);
    auto point = std::make_unique<MachineState>();
    ASSERT_TRUE(history.stepBack(5, *point));
    EXPECT_TRUE(sameMachineState(*point, *syntheticState(4)));
    EXPECT_FALSE(history.stepBack(4, *point));
}

TEST(RewindHistoryRing, PlayAfterSteppingBackRecordsFromThere) {
    RewindHistory history;
    for (uint64_t frame = 2; frame <= 10; frame += 2) history.record(*syntheticState(frame));
    auto point = std::make_unique<MachineState>();
    ASSERT_TRUE(history.stepBack(10, *point));  // to frame 8
    ASSERT_TRUE(history.stepBack(8, *point));   // to frame 6
    history.record(*syntheticState(8));
    EXPECT_EQ(history.points(), 4u);  // 2, 4, 6 and the new 8
    ASSERT_TRUE(history.stepBack(8, *point));
    EXPECT_TRUE(sameMachineState(*point, *syntheticState(6)));
}

}  // namespace
