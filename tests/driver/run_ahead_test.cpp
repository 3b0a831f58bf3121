// Run-ahead in the emulation loop: what is shown is N frames ahead, and the
// machine's own timeline (its frames, the rewind history, states, movies)
// is the one it would have been without run-ahead.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "loop/emulation_loop.h"
#include "loop/movie_file.h"
#include "loop_harness.h"

namespace {

using loop_harness::busyInput;
using loop_harness::Pass;
using loop_harness::runPasses;
using quelvan::EmulationLoop;

std::vector<uint32_t> checksumsOf(const std::vector<Pass>& passes) {
    std::vector<uint32_t> sums;
    for (const Pass& pass : passes) sums.push_back(pass.checksum);
    return sums;
}

bool samePictures(const std::vector<Pass>& a, size_t fromA, const std::vector<Pass>& b, size_t fromB, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[fromA + i].picture != b[fromB + i].picture) {
            ADD_FAILURE() << "pictures " << fromA + i << " and " << fromB + i << " differ";
            return false;
        }
    return true;
}

class RunAheadLoop : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(core, nullptr);
        const quelvan::Result loaded = loop_harness::loadDemoSet(*core);
        ASSERT_TRUE(loaded.ok()) << loaded.message;
        loop = std::make_unique<EmulationLoop>(*core);
        loop->fastForward.store(1);
    }
    void powerOn(int ahead) {
        ASSERT_TRUE(core->powerOn().ok());
        loop->runAheadFrames.store(ahead);
    }

    std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    std::unique_ptr<EmulationLoop> loop;
};

TEST_P(RunAheadLoop, SwitchedOffItGivesTheRunThereWouldHaveBeen) {
    powerOn(0);
    const std::vector<Pass> plain = runPasses(*loop, 160, busyInput);
    powerOn(GetParam());
    std::vector<Pass> ahead = runPasses(*loop, 80, busyInput);
    loop->runAheadFrames.store(0);
    for (Pass& pass : runPasses(*loop, 80, busyInput)) ahead.push_back(pass);
    EXPECT_EQ(checksumsOf(ahead), checksumsOf(plain)) << "the machine's own frames changed";
    EXPECT_TRUE(samePictures(ahead, 80, plain, 80, 80));
}

TEST_P(RunAheadLoop, WithTheInputHeldEachPictureIsTheOneNFramesOn) {
    const int n = GetParam();
    powerOn(0);
    const std::vector<Pass> plain = runPasses(*loop, 100 + n, [](uint64_t f) { return busyInput(f < 60 ? f : 59); });
    powerOn(n);
    const std::vector<Pass> ahead = runPasses(*loop, 100, [](uint64_t f) { return busyInput(f < 60 ? f : 59); });
    // From frame 59 on the input is held: the picture shown there is the
    // one the plain run shows N frames later.
    EXPECT_TRUE(samePictures(ahead, 59, plain, size_t(59 + n), 41));
}

// Rewinding, saving a state and loading it, with and without run-ahead:
// the same machine at every pass.
TEST_P(RunAheadLoop, RewindAndStatesSeeTheRealFramesOnly) {
    const auto session = [&](int ahead) {
        powerOn(ahead);
        std::vector<Pass> passes = runPasses(*loop, 50, busyInput);
        std::vector<uint8_t> state;
        EXPECT_TRUE(core->saveStateBytes(0, state).ok());
        loop->rewinding.store(1);
        for (Pass& pass : runPasses(*loop, 6)) passes.push_back(pass);
        loop->rewinding.store(0);
        for (Pass& pass : runPasses(*loop, 30, busyInput)) passes.push_back(pass);
        EXPECT_TRUE(core->loadStateBytes(state).ok());
        for (Pass& pass : runPasses(*loop, 30, busyInput)) passes.push_back(pass);
        return passes;
    };
    const std::vector<Pass> plain = session(0);
    const std::vector<Pass> ahead = session(GetParam());
    EXPECT_EQ(checksumsOf(ahead), checksumsOf(plain));
    ASSERT_EQ(ahead.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(ahead[i].frame, plain[i].frame) << "pass " << i;
}

TEST_P(RunAheadLoop, AMovieRecordedWithItPlaysBackWithoutIt) {
    powerOn(GetParam());
    ASSERT_TRUE(loop->startRecording(true).ok());
    const std::vector<Pass> recorded = runPasses(*loop, 130, busyInput);
    quelvan::Movie movie;
    ASSERT_TRUE(loop->stopRecording(movie).ok());
    EXPECT_EQ(movie.frames.size(), 130u);
    loop->runAheadFrames.store(0);
    ASSERT_TRUE(loop->startPlayback(movie).ok());
    const std::vector<Pass> played = runPasses(*loop, 130);
    EXPECT_EQ(loop->takeMovieNote(), "");
    EXPECT_EQ(checksumsOf(played), checksumsOf(recorded));
}

// A window hidden for a while and now and then: each picture it shows once
// seen again is the one a window shown all along shows at that frame, with
// run-ahead and without.
TEST_P(RunAheadLoop, AfterFramesNobodySawThePictureIsTheOneShownAllAlong) {
    const auto seen = [](uint64_t frame) { return (frame < 20 || frame >= 45) && frame % 7 != 3; };
    for (int ahead : {0, GetParam()}) {
        powerOn(ahead);
        const std::vector<Pass> all = runPasses(*loop, 160, busyInput);
        powerOn(ahead);
        const std::vector<Pass> some = runPasses(*loop, 90, busyInput, seen);
        ASSERT_LT(some.back().frame, all.size());
        for (const Pass& pass : some) {
            const Pass& same = all[pass.frame - 1];
            ASSERT_EQ(same.frame, pass.frame);
            EXPECT_EQ(pass.checksum, same.checksum) << "frame " << pass.frame << ", run-ahead " << ahead;
            EXPECT_TRUE(pass.picture == same.picture) << "frame " << pass.frame << ", run-ahead " << ahead;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, RunAheadLoop, testing::Values(1, 2, 3));

}  // namespace
