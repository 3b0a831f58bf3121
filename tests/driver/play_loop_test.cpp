// The emulation loop's play controls, run on the test's own thread with a
// sink that counts passes: frame advance while paused, and rewinding one
// point of the history a pass with play going on from the point reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/demo_rom_set.h"
#include "board/board.h"
#include "loop/emulation_loop.h"
#include "loop/rewind_history.h"

namespace {

using quelvan::EmulationLoop;

class PassCountingSink final : public quelvan::FrameSink {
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

class NoInput final : public quelvan::InputSource {
public:
    quelvan::PortValues poll() override { return {}; }
};

class PlayLoop : public testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        const std::string why = loadDemoRomSet(QUELVAN_BINARY_DIR);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(why, "");
        ASSERT_NE(core, nullptr);
        loop = std::make_unique<EmulationLoop>(*core);
        loop->fastForward.store(1);  // no pacing between the passes that play
    }
    void TearDown() override { tn_freeGraphics(); }

    void runPasses(int passes) {
        PassCountingSink sink(passes);
        NoInput input;
        loop->run(sink, input);
    }

    std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    std::unique_ptr<EmulationLoop> loop;
};

TEST_F(PlayLoop, WhilePausedEachAdvanceRunsOneFrame) {
    loop->wpaused.store(0xFF);
    loop->requestFrameAdvance();
    loop->requestFrameAdvance();
    runPasses(6);
    EXPECT_EQ(frameNumber, 2u);

    loop->wpaused.store(0);
    loop->requestFrameAdvance();  // not paused: dropped
    runPasses(3);
    EXPECT_EQ(frameNumber, 5u);
    loop->wpaused.store(0xFF);
    runPasses(3);
    EXPECT_EQ(frameNumber, 5u) << "an advance asked for while playing was kept";
}

TEST_F(PlayLoop, RewindingStepsBackAPointAPassAndPlayGoesOnFromThere) {
    runPasses(40);
    ASSERT_EQ(frameNumber, 40u);
    loop->rewinding.store(1);
    runPasses(5);
    EXPECT_EQ(frameNumber, uint64_t(40 - 5 * kRewindFramesPerPoint));
    loop->rewinding.store(0);
    runPasses(4);
    EXPECT_EQ(frameNumber, uint64_t(40 - 5 * kRewindFramesPerPoint + 4));
}

TEST_F(PlayLoop, RewindingWhilePausedStillStepsBack) {
    runPasses(20);
    loop->wpaused.store(0xFF);
    loop->rewinding.store(1);
    runPasses(3);
    EXPECT_EQ(frameNumber, uint64_t(20 - 3 * kRewindFramesPerPoint));
}

}  // namespace
