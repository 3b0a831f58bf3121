// The emulation loop's play controls, run on the test's own thread with a
// sink that counts passes: frame advance while paused, and rewinding one
// point of the history a pass with play going on from the point reached.
// Then the loop on a thread of its own: paused it waits and presents
// nothing, and unpaused it goes on from the frame it stopped at; with the
// picture unseen its frames run but are neither turned nor presented.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../support/demo_rom_set.h"
#include "board/board.h"
#include "loop/emulation_loop.h"
#include "loop/rewind_history.h"

namespace {

using quelvan::EmulationLoop;
using quelvan::kPeriodAt60;
using quelvan::kRewindStepPeriod;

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

// For a loop on its own thread: the frame number of every picture
// presented, and the passes run; stopped by the loop's stop().
class FrameRecordingSink final : public quelvan::FrameSink {
public:
    FrameRecordingSink(const quelvan::Core& core, bool seen) : core_(core), seen_(seen) {}
    Picture picture() override {
        turns_.fetch_add(1);
        return {bits_.data(), kPictureWidth};
    }
    bool present() override {
        std::lock_guard lock(mutex_);
        presented_.push_back(core_.frameNumber());
        return true;
    }
    bool stopRequested() override { return thread_stop_requested(); }
    bool shown() override {
        passes_.fetch_add(1);
        return seen_;
    }

    std::vector<uint64_t> presented() const {
        std::lock_guard lock(mutex_);
        return presented_;
    }
    int passes() const { return passes_.load(); }
    int turns() const { return turns_.load(); }

private:
    const quelvan::Core& core_;
    const bool seen_;
    mutable std::mutex mutex_;
    std::vector<uint64_t> presented_;
    std::atomic<int> passes_{0}, turns_{0};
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

// The loop run on a thread of its own for as long as this lives.
class LoopThread {
public:
    LoopThread(EmulationLoop& loop, quelvan::FrameSink& sink) : loop_(loop), sink_(sink) {
        thread_ = spawn_thread(entry, "loop", B_NORMAL_PRIORITY, this);
        resume_thread(thread_);
    }
    ~LoopThread() { loop_.stop(thread_); }
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

private:
    static int32_t entry(void* data) {
        auto* self = static_cast<LoopThread*>(data);
        NoInput input;
        self->loop_.run(self->sink_, input);
        return 0;
    }
    EmulationLoop& loop_;
    quelvan::FrameSink& sink_;
    thread_id thread_ = -1;
};

// Far beyond what any step takes on a loaded machine; only a hang meets it.
bool eventually(const std::function<bool()>& done) {
    constexpr bigtime_t kLimit = 30'000'000;
    for (const bigtime_t start = system_time(); !done();)
        if (system_time() - start > kLimit || snooze(1000) != B_OK) return done();
    return true;
}

// The machine between two frames of the loop's thread.
std::unique_ptr<MachineState> machineNow() {
    auto machine = std::make_unique<MachineState>();
    (void)quelvan::atFrameBoundary([&] {
        captureMachineState(*machine);
        return std::string();
    });
    return machine;
}

// Paused, the loop runs one pass for each advance (and a run always
// starts with one pass).
// Fast-forward's limit divides the chosen speed's period; at 0 (unlimited)
// or with an unlimited speed chosen, nothing paces it. Rewinding keeps the
// history's pace whatever the limit.
TEST_F(PlayLoop, FastForwardRunsAtItsLimitTimesTheChosenSpeed) {
    const int32_t at30 = 2 * kPeriodAt60;
    const struct {
        int32_t chosen;
        uint8_t fast, times, rewinding;
        int32_t period;
    } cases[] = {
        {kPeriodAt60, 0, 4, 0, kPeriodAt60},
        {kPeriodAt60, 1, 0, 0, 0},
        {kPeriodAt60, 1, 2, 0, kPeriodAt60 / 2},
        {kPeriodAt60, 1, 3, 0, kPeriodAt60 / 3},
        {kPeriodAt60, 1, 4, 0, kPeriodAt60 / 4},
        {at30, 1, 2, 0, kPeriodAt60},
        {0, 1, 4, 0, 0},
        {kPeriodAt60, 1, 2, 1, kRewindStepPeriod},
    };
    for (const auto& c : cases) {
        loop->snoozeTime.store(c.chosen);
        loop->fastForward.store(c.fast);
        loop->fastForwardTimes.store(c.times);
        loop->rewinding.store(c.rewinding);
        EXPECT_EQ(loop->passPeriod(), c.period)
            << "chosen " << c.chosen << ", fast " << int(c.fast) << ", times " << int(c.times);
    }
}

TEST_F(PlayLoop, WhilePausedEachAdvanceRunsOneFrame) {
    loop->wpaused.store(0xFF);
    loop->requestFrameAdvance();
    loop->requestFrameAdvance();
    runPasses(2);
    EXPECT_EQ(frameNumber, 2u);

    loop->wpaused.store(0);
    loop->requestFrameAdvance();  // not paused: dropped
    runPasses(3);
    EXPECT_EQ(frameNumber, 5u);
    loop->wpaused.store(0xFF);
    runPasses(1);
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

TEST_F(PlayLoop, PausedItPresentsNothingAndUnpausedItGoesOnFromTheFrameItStoppedAt) {
    FrameRecordingSink sink(*core, true);
    const LoopThread running(*loop, sink);
    ASSERT_TRUE(eventually([&] { return sink.presented().size() >= 3; }));
    loop->wpaused.store(0xFF);
    loop->wake();
    ASSERT_TRUE(eventually([&] { return loop->waiting(); }));
    const auto atPause = machineNow();  // work at a boundary wakes it for one pass
    ASSERT_TRUE(eventually([&] { return loop->waiting(); }));

    const size_t shown = sink.presented().size();
    const int passes = sink.passes();
    snooze(1'000'000);
    EXPECT_EQ(sink.presented().size(), shown) << "a paused loop presented";
    EXPECT_EQ(sink.passes(), passes) << "a paused loop ran passes";
    EXPECT_TRUE(sameMachineState(*machineNow(), *atPause));
    ASSERT_TRUE(eventually([&] { return loop->waiting(); }));

    const size_t beforeUnpause = sink.presented().size();
    loop->wpaused.store(0);
    loop->wake();
    ASSERT_TRUE(eventually([&] { return sink.presented().size() > beforeUnpause; }));
    EXPECT_EQ(sink.presented()[beforeUnpause], atPause->frameNumber + 1);
}

TEST_F(PlayLoop, UnseenFramesRunButAreNeitherTurnedNorPresented) {
    FrameRecordingSink sink(*core, false);
    {
        const LoopThread running(*loop, sink);
        ASSERT_TRUE(eventually([&] { return sink.passes() >= 5; }));
    }
    EXPECT_GE(frameNumber, 5u);
    EXPECT_EQ(sink.turns(), 0);
    EXPECT_TRUE(sink.presented().empty());
}

}  // namespace
