// Tentative presses in the emulation loop: Alt (Button B) held tentatively
// is the board's from the frame it goes down; taken back, the loop runs the
// frames since again without it and the machine ends exactly as in a run
// that never had the key: the same pictures and checksums from then on, a
// movie recorded meanwhile without the press, a rewind history that still
// reaches back past it. A span that was seen (a debugger stop) or grew too
// long, and a take-back after the release, leave the press the board's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "debug/debug_session.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "loop/emulation_loop.h"
#include "loop/take_back.h"
#include "loop_harness.h"

namespace {

using loop_harness::busyInput;
using loop_harness::Pass;
using loop_harness::runPasses;
using quelvan::EmulationLoop;
using quelvan::PortValues;

constexpr uint64_t kAltDown = 100;
constexpr uint64_t kLetter = 112;  // the frame whose poll finds the take-back
constexpr uint64_t kNever = UINT64_MAX;
constexpr int kPasses = 220;

// The demo's input with Alt held tentatively over [from, until) and again
// from `again` on (Button B then reaches the board, and the sure input
// leaves it out), and a take-back counted at the poll of frame
// `takeBackAt`, which lets Alt go as the window's key tracker does.
class TentativeAlt final : public quelvan::InputSource {
public:
    TentativeAlt(const quelvan::Core& core, uint64_t from, uint64_t until, uint64_t takeBackAt, uint64_t again = kNever)
        : core_(core), from_(from), until_(until), again_(again), takeBackAt_(takeBackAt) {}
    PortValues poll() override {
        const uint64_t frame = core_.frameNumber();
        if (frame >= takeBackAt_) takenBack_ = true;
        sure_ = busyInput(frame);
        held_ = ((frame >= from_ && frame < until_) || frame >= again_) && !takenBack_;
        PortValues ports = sure_;
        if (held_) ports.f801 |= quelvan::kPortButtonB;
        return ports;
    }
    quelvan::TentativeInput tentative(const PortValues&) override { return {sure_, held_, takenBack_ ? 1u : 0u}; }

private:
    const quelvan::Core& core_;
    const uint64_t from_, until_, again_, takeBackAt_;
    bool takenBack_ = false;
    bool held_ = false;
    PortValues sure_;
};

// Button B pressed for good over [from, until): what a press that stays the
// board's must come to.
loop_harness::Input pressedB(uint64_t from, uint64_t until) {
    return [=](uint64_t frame) {
        PortValues ports = busyInput(frame);
        if (frame >= from && frame < until) ports.f801 |= quelvan::kPortButtonB;
        return ports;
    };
}

class TakeBackLoop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(core, nullptr);
        const quelvan::Result loaded = loop_harness::loadDemoSet(*core);
        ASSERT_TRUE(loaded.ok()) << loaded.message;
        ASSERT_TRUE(core->powerOn().ok());
        loop = std::make_unique<EmulationLoop>(*core);
        loop->fastForward.store(1);
    }
    void TearDown() override {
        quelvan::setStopHandler({});
        quelvan::clearBreakpointsAndWatchpoints();
        tn_freeGraphics();
    }

    std::vector<Pass> runTentative(int passes, uint64_t from, uint64_t until, uint64_t takeBackAt) {
        loop_harness::ShowingSink sink(*core, passes);
        TentativeAlt input(*core, from, until, takeBackAt);
        loop->run(sink, input);
        return std::move(sink.passes);
    }

    // The same run with plain input, from power-on.
    std::vector<Pass> reference(const loop_harness::Input& input, int passes = kPasses) {
        EXPECT_TRUE(core->powerOn().ok());
        return runPasses(*loop, passes, input);
    }

    std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    std::unique_ptr<EmulationLoop> loop;
};

// The passes from the one that ended at frame `from` on, the same in both.
void expectSameFrom(uint64_t from, const std::vector<Pass>& seen, const std::vector<Pass>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    bool compared = false;
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].frame, expected[i].frame) << "pass " << i;
        if (seen[i].frame < from) continue;
        compared = true;
        ASSERT_EQ(seen[i].checksum, expected[i].checksum) << "the machine after frame " << seen[i].frame;
        ASSERT_TRUE(seen[i].picture == expected[i].picture) << "the picture of frame " << seen[i].frame;
    }
    EXPECT_TRUE(compared);
}

struct SpanCase {
    const char* name;
    uint64_t until;          // Alt released at the poll of this frame
    uint64_t again;          // and pressed again at the poll of this one
    uint64_t takeBackAt;     // kNever: no take-back
    uint64_t bFrom, bUntil;  // where the machine's timeline ends up with Button B
    uint64_t sameFrom;       // the first frame that ends as in that timeline
};

TEST_F(TakeBackLoop, ATakeBackLeavesTheMachineAsWithoutTheKeyAndAnythingElseLeavesTheBoardsPress) {
    constexpr uint64_t kBeyond = kAltDown + quelvan::kTakeBackFrames + 10;
    const SpanCase cases[] = {
        {"Alt and a letter", kNever, kNever, kLetter, 0, 0, kLetter + 1},
        {"Alt alone", kLetter, kNever, kNever, kAltDown, kLetter, 0},
        {"a take-back after the release", kLetter, kNever, kLetter + 5, kAltDown, kLetter, 0},
        {"held beyond what is taken back", kNever, kNever, kBeyond, kAltDown, kBeyond, 0},
        {"Alt alone, then at once Alt and a letter", kLetter, kLetter + 1, kLetter + 8, kAltDown, kLetter, kLetter + 9},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loop->startRecording(true).ok());  // from power-on
        const int passes = int(std::max<uint64_t>(kPasses, std::min(c.until, c.takeBackAt) + 20));
        loop_harness::ShowingSink sink(*core, passes);
        TentativeAlt input(*core, kAltDown, c.until, c.takeBackAt, c.again);
        loop->run(sink, input);
        quelvan::Movie movie;
        ASSERT_TRUE(loop->stopRecording(movie).ok());
        const std::vector<Pass> without = reference(busyInput, passes);
        const std::vector<Pass> expected = reference(pressedB(c.bFrom, c.bUntil), passes);
        // Button B from the very frame Alt went down.
        ASSERT_NE(sink.passes[kAltDown].checksum, without[kAltDown].checksum) << "Alt did not reach the board at once";
        expectSameFrom(c.sameFrom, sink.passes, expected);
        // What the machine's timeline holds: Button B over the presses that
        // stayed, nowhere a press was taken back.
        ASSERT_EQ(movie.frames.size(), size_t(passes));
        for (size_t f = 0; f < movie.frames.size(); ++f) {
            const bool pressed = f >= c.bFrom && f < c.bUntil;
            ASSERT_EQ((movie.frames[f].ports.f801 & quelvan::kPortButtonB) != 0, pressed) << "frame " << f;
        }
    }
}

// A stop in the span showed the machine with the press: it stays.
TEST_F(TakeBackLoop, ASpanADebuggerStopShowedIsNotTakenBack) {
    int stops = 0;
    quelvan::setStopHandler([&](const quelvan::StopReason&) {
        ++stops;
        quelvan::setBreakpoint(0x0038, false);
        quelvan::continueRun();
    });
    loop_harness::ShowingSink sink(*core, kPasses, [&](uint64_t frame) {
        if (frame == kAltDown + 3) quelvan::setBreakpoint(0x0038, true);  // the frame interrupt's
        return true;
    });
    TentativeAlt input(*core, kAltDown, kNever, kLetter);
    loop->run(sink, input);
    EXPECT_EQ(stops, 1);
    expectSameFrom(0, sink.passes, reference(pressedB(kAltDown, kLetter)));
}

// The movie recorded meanwhile holds the input without the press and plays
// back to the run without the key.
TEST_F(TakeBackLoop, AMovieRecordedOverATakeBackHoldsNoneOfThePress) {
    ASSERT_TRUE(loop->startRecording(true).ok());
    runTentative(kPasses, kAltDown, kNever, kLetter);
    quelvan::Movie movie;
    ASSERT_TRUE(loop->stopRecording(movie).ok());
    ASSERT_EQ(movie.frames.size(), size_t(kPasses));
    for (size_t i = 0; i < movie.frames.size(); ++i)
        ASSERT_EQ(movie.frames[i].ports.f801 & quelvan::kPortButtonB, 0) << "Button B recorded at frame " << i;
    const std::vector<Pass> without = reference(busyInput);
    EXPECT_EQ(movie.finalChecksum, without.back().checksum);
    ASSERT_TRUE(loop->startPlayback(movie).ok());
    const std::vector<Pass> played = runPasses(*loop, kPasses);
    EXPECT_EQ(loop->takeMovieNote(), "");
    expectSameFrom(0, played, without);
}

// The rewind history keeps what came before the span, and the frames run
// again: rewinding goes back past the press to the machine without it.
TEST_F(TakeBackLoop, RewindingAfterATakeBackGoesBackPastThePressToTheMachineWithoutIt) {
    constexpr uint64_t kDown = 40, kTakeBack = 52;
    constexpr int kPlayed = 100, kSteps = 40;  // each step goes back a point, two frames
    runTentative(kPlayed, kDown, kNever, kTakeBack);
    loop->rewinding.store(1);
    const std::vector<Pass> rewound = runPasses(*loop, kSteps);
    loop->rewinding.store(0);
    ASSERT_LT(rewound.back().frame, kDown) << "the history did not reach back past the press";
    const std::vector<Pass> without = reference(busyInput, kPlayed);
    for (const Pass& pass : rewound) {
        const uint32_t expected = without[pass.frame - 1].checksum;
        ASSERT_EQ(pass.checksum, expected) << "rewound to frame " << pass.frame;
    }
}

// The window's side: Alt pressed tentatively reaches the board's port at
// once and is left out of the sure keys; taken back, it is up and one more
// take-back is counted; released, it is no longer tentative.
TEST(TentativeKeys, TheSnapshotTellsTentativeKeysApartAndCountsTakeBacks) {
    constexpr uint8_t kLeftAlt = 0x5D, kSpace = 0x5E;
    release_all_keys();
    const uint32_t before = quelvan::pollKeyboard().takeBacks;
    set_key_state(kSpace, true);
    quelvan::pressKeyTentatively(kLeftAlt);
    quelvan::KeyboardPoll poll = quelvan::pollKeyboard();
    EXPECT_TRUE(poll.tentativeHeld);
    EXPECT_TRUE(keyIsDown(poll.keys, kLeftAlt));
    EXPECT_FALSE(keyIsDown(poll.sure, kLeftAlt));
    EXPECT_TRUE(keyIsDown(poll.sure, kSpace));
    EXPECT_EQ(quelvan::portValuesOf(poll.keys, 0).f801, quelvan::kPortButtonA | quelvan::kPortButtonB);
    EXPECT_EQ(quelvan::portValuesOf(poll.sure, 0).f801, quelvan::kPortButtonA);

    quelvan::takeBackTentativeKeys();
    poll = quelvan::pollKeyboard();
    EXPECT_EQ(poll.takeBacks, before + 1);
    EXPECT_FALSE(poll.tentativeHeld);
    EXPECT_FALSE(keyIsDown(poll.keys, kLeftAlt));
    EXPECT_TRUE(keyIsDown(poll.keys, kSpace));
    quelvan::takeBackTentativeKeys();  // nothing held: nothing counted
    EXPECT_EQ(quelvan::pollKeyboard().takeBacks, before + 1);

    quelvan::pressKeyTentatively(kLeftAlt);
    set_key_state(kLeftAlt, false);
    quelvan::takeBackTentativeKeys();
    poll = quelvan::pollKeyboard();
    EXPECT_FALSE(poll.tentativeHeld);
    EXPECT_EQ(poll.takeBacks, before + 1) << "a released key was taken back";
    release_all_keys();
}

}  // namespace
