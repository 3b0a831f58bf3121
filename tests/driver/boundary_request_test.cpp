// Requests for a frame boundary that the asking thread does not wait for:
// the window's thread asks while a frame is held up (as the console
// monitor's prompt holds one) and must go on at once; the work runs on the
// loop's thread between two frames and its result comes back from there.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/demo_rom_set.h"
#include "board/board.h"
#include "loop/emulation_loop.h"
#include "loop/save_state.h"

namespace {

using quelvan::EmulationLoop;

// The picture goes nowhere; stops once told to.
class StoppableSink final : public quelvan::FrameSink {
public:
    Picture picture() override { return {bits_.data(), kPictureWidth}; }
    bool present() override {
        presented.store(frameNumberOf_ ? frameNumberOf_() : 0);
        return true;
    }
    bool stopRequested() override { return stop.load(); }
    // What tells the frame number of the machine presented.
    void tellFramesBy(std::function<uint64_t()> frameNumber) { frameNumberOf_ = std::move(frameNumber); }

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> presented{0};  // the machine's frame number at the last present

private:
    std::vector<uint16_t> bits_ = std::vector<uint16_t>(size_t(kPictureWidth) * kPictureHeight);
    std::function<uint64_t()> frameNumberOf_;
};

// Holds the frame it is polled for up, as a prompt waiting for a line
// does, until released; says when a frame is held.
class HeldInput final : public quelvan::InputSource {
public:
    quelvan::PortValues poll() override {
        std::unique_lock lock(mutex_);
        if (holdNext_) {
            held_ = true;
            ++holds_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holdNext_ || letGo_ > 0; });
            if (letGo_ > 0) --letGo_;
            held_ = false;
        }
        return {};
    }
    // Lets the frame held go on and holds the next one again.
    void letOneGo() {
        std::lock_guard lock(mutex_);
        ++letGo_;
        changed_.notify_all();
    }
    // Until `count` frames have been held since the start.
    void waitUntilHeldTimes(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holds_ >= count; });
    }
    void hold() {
        std::lock_guard lock(mutex_);
        holdNext_ = true;
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        holdNext_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdNext_ = false, held_ = false;
    int holds_ = 0, letGo_ = 0;
};

class BoundaryRequest : public testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        const std::string why = loadDemoRomSet(QUELVAN_BINARY_DIR);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(why, "");
        ASSERT_NE(core, nullptr);
        loop = std::make_unique<EmulationLoop>(*core);
        loop->fastForward.store(1);
    }
    void TearDown() override {
        sink.stop.store(true);
        input.release();
        if (runner.joinable()) runner.join();
        tn_freeGraphics();
    }

    void startLoop() {
        runner = std::thread([this] { loop->run(sink, input); });
    }

    // A request that notes which thread ran it and at which frame, and hands
    // its result to a future.
    void request(std::promise<std::string>& result, std::thread::id& ranOn, uint64_t& frame) {
        quelvan::requestAtFrameBoundary(
            [&] {
                ranOn = std::this_thread::get_id();
                frame = core->frameNumber();
                return std::string("done at the boundary");
            },
            [&](const std::string& why) { result.set_value(why); });
    }

    std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    std::unique_ptr<EmulationLoop> loop;
    StoppableSink sink;
    HeldInput input;
    std::thread runner;
};

TEST_F(BoundaryRequest, WhileAFrameIsHeldUpTheRequestReturnsAtOnceAndRunsAfterTheFrame) {
    input.hold();
    startLoop();
    input.waitUntilHeld();
    const uint64_t heldFrame = core->frameNumber();

    std::promise<std::string> result;
    std::thread::id ranOn;
    uint64_t frame = 0;
    request(result, ranOn, frame);  // returns although the frame waits
    std::future<std::string> handedBack = result.get_future();
    EXPECT_EQ(handedBack.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the work ran while a frame was held up";

    input.release();
    EXPECT_EQ(handedBack.get(), "done at the boundary");
    EXPECT_EQ(ranOn, runner.get_id()) << "the work did not run on the loop's thread";
    EXPECT_EQ(frame, heldFrame + 1) << "the work did not see the held frame finished";
}

// A stop held inside a frame (a debugger's) asks whether work wants the
// frame's end: a request queued does, as a caller waiting does.
TEST_F(BoundaryRequest, AHeldFrameIsToldThatARequestWantsItsEnd) {
    input.hold();
    startLoop();
    input.waitUntilHeld();
    EXPECT_FALSE(quelvan::frameBoundaryWanted());
    std::promise<std::string> result;
    std::thread::id ranOn;
    uint64_t frame = 0;
    request(result, ranOn, frame);
    EXPECT_TRUE(quelvan::frameBoundaryWanted()) << "a stop would hold the request for as long as it lasts";
    input.release();
    EXPECT_EQ(result.get_future().get(), "done at the boundary");
    EXPECT_FALSE(quelvan::frameBoundaryWanted());
}

// A machine put back by a request is shown before the next frame runs, so
// that a frame held after it (at a debugger's stop) does not leave the
// picture of the machine before.
TEST_F(BoundaryRequest, AMachinePutBackIsShownBeforeTheNextFrame) {
    auto start = std::make_shared<MachineState>();
    core->captureState(*start);
    ASSERT_EQ(start->frameNumber, 0u);
    sink.tellFramesBy([this] { return core->frameNumber(); });
    startLoop();
    while (sink.presented.load() < 5) std::this_thread::yield();
    input.hold();
    input.waitUntilHeldTimes(1);
    std::promise<std::string> result;
    requestMachineRestore(start, nullptr, [&](const std::string& why) { result.set_value(why); });
    input.letOneGo();
    input.waitUntilHeldTimes(2);  // the frame after the restore, held
    EXPECT_EQ(result.get_future().get(), "");
    EXPECT_EQ(sink.presented.load(), 0u) << "the picture shown is not the machine put back";
}

TEST_F(BoundaryRequest, WithoutALoopTheRequestRunsAtOnceOnTheCallingThread) {
    std::promise<std::string> result;
    std::thread::id ranOn;
    uint64_t frame = 0;
    request(result, ranOn, frame);
    std::future<std::string> handedBack = result.get_future();
    ASSERT_EQ(handedBack.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_EQ(handedBack.get(), "done at the boundary");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(BoundaryRequest, ALoopThatStopsWithARequestQueuedStillServesIt) {
    input.hold();
    startLoop();
    input.waitUntilHeld();
    std::promise<std::string> result;
    std::thread::id ranOn;
    uint64_t frame = 0;
    request(result, ranOn, frame);
    sink.stop.store(true);  // the held frame is abandoned, the loop ends
    input.release();
    runner.join();
    std::future<std::string> handedBack = result.get_future();
    ASSERT_EQ(handedBack.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "the request was lost";
    EXPECT_EQ(handedBack.get(), "done at the boundary");
}

}  // namespace
