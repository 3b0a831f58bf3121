// The emulation loop's play controls, run on the test's own thread with a
// sink that counts passes: frame advance while paused, and rewinding one
// point of the history a pass with play going on from the point reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/demo_rom_set.h"
#include "board/board.h"
#include "loop/emulation_loop.h"
#include "core/frame_rotate.h"
#include "loop/rewind_history.h"

namespace {

class PassCountingSink final : public FrameSink {
public:
    explicit PassCountingSink(int passes) : passes_(passes) {}
    Picture picture() override { return {bits_.data(), kPictureWidth}; }
    bool present() override {
        --passes_;
        return true;
    }
    bool stopRequested() override { return passes_ <= 0; }

private:
    int passes_;
    std::vector<uint16_t> bits_ = std::vector<uint16_t>(size_t(kPictureWidth) * kPictureHeight);
};

void runPasses(int passes) {
    PassCountingSink sink(passes);
    runEmulationLoop(sink);
}

class PlayLoop : public testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        const std::string why = loadDemoRomSet(QUELVAN_BINARY_DIR);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(why, "");
        fastForward.store(1);  // no pacing between the passes that play
    }
    void TearDown() override {
        wpaused.store(0);
        fastForward.store(0);
        rewinding.store(0);
        tn_freeGraphics();
    }
};

TEST_F(PlayLoop, WhilePausedEachAdvanceRunsOneFrame) {
    wpaused.store(0xFF);
    requestFrameAdvance();
    requestFrameAdvance();
    runPasses(6);
    EXPECT_EQ(frameNumber, 2u);

    wpaused.store(0);
    requestFrameAdvance();  // not paused: dropped
    runPasses(3);
    EXPECT_EQ(frameNumber, 5u);
    wpaused.store(0xFF);
    runPasses(3);
    EXPECT_EQ(frameNumber, 5u) << "an advance asked for while playing was kept";
}

TEST_F(PlayLoop, RewindingStepsBackAPointAPassAndPlayGoesOnFromThere) {
    runPasses(40);
    ASSERT_EQ(frameNumber, 40u);
    rewinding.store(1);
    runPasses(5);
    EXPECT_EQ(frameNumber, uint64_t(40 - 5 * kRewindFramesPerPoint));
    rewinding.store(0);
    runPasses(4);
    EXPECT_EQ(frameNumber, uint64_t(40 - 5 * kRewindFramesPerPoint + 4));
}

TEST_F(PlayLoop, RewindingWhilePausedStillStepsBack) {
    runPasses(20);
    wpaused.store(0xFF);
    rewinding.store(1);
    runPasses(3);
    EXPECT_EQ(frameNumber, uint64_t(20 - 3 * kRewindFramesPerPoint));
}

}  // namespace
