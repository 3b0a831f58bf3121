// Thread control under load: thousands of random commands (state saves and
// loads, fast-forward, rewinding and frame advance among them) against a
// running, unpaced emulation. Every stop must return with the old thread
// gone, no frame may be presented or drawn by a thread after its stop
// returned, and nothing may deadlock (the run is bounded by the number of
// commands, not by a clock).
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <set>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "loop/emulation_loop.h"
#include "toolkit/message.h"
#include "toolkit/window_keys.h"
#include "toolkit_console/console_backend.h"
#include "window_fixture.h"

namespace {

std::mutex drawsMutex;
std::set<thread_id> stoppedThreads;
uint64_t draws = 0;
uint64_t drawsByStoppedThreads = 0;

uint64_t presents = 0;
uint64_t presentsByStoppedThreads = 0;

void recordDraw(BView*, const std::vector<BRect>&) {
    std::lock_guard lock(drawsMutex);
    ++draws;
    if (stoppedThreads.count(find_thread(nullptr))) ++drawsByStoppedThreads;
}

// A draw comes only of a frame that changed the picture; every frame the
// window's sink presents is told here, changed or not.
class PresentRecorder final : public quelvan::FrameObserver {
public:
    void frameShown(quelvan::Core&) override {
        std::lock_guard lock(drawsMutex);
        ++presents;
        if (stoppedThreads.count(find_thread(nullptr))) ++presentsByStoppedThreads;
    }
};
// Outlives every window the tests make.
PresentRecorder presentRecorder;

}  // namespace

TEST_F(WindowTest, RandomCommandsAgainstARunningEmulation) {
    // The monitor reads a closed input: Debug must not hold frames up.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    platform::console::setDrawObserver(recordDraw);
    emulation().setFrameObserver(&presentRecorder);

    // Saves and loads take the machine between two frames of whatever
    // thread runs; ThreadSanitizer sees any access that is not.
    const uint32_t commands[] = {kCmdBoot,
                                 kCmdReset,
                                 kCmdPause,
                                 kCmdFreeRom,
                                 kCmdDebug,
                                 kCmdServiceMode,
                                 kCmdSpeed30,
                                 kCmdSpeedUnlimited,
                                 kCmdSpeed60,
                                 kCmdSpeedUnlimited,
                                 kCmdSaveStateFirst,
                                 kCmdSaveStateFirst + 1,
                                 kCmdLoadStateFirst,
                                 kCmdLoadStateFirst + 1,
                                 kMsgWindowKeyDown + kWindowKeyTab,
                                 kMsgWindowKeyUp + kWindowKeyTab,
                                 kMsgWindowKeyDown + kWindowKeyBackspace,
                                 kMsgWindowKeyUp + kWindowKeyBackspace,
                                 kMsgWindowKeyDown + kWindowKeyF6};
    std::mt19937 random(20000522);
    std::uniform_int_distribution<size_t> pick(0, std::size(commands) - 1);

    post(kCmdSpeedUnlimited);
    post(kCmdBoot);
    int restarts = 0;
    for (int i = 0; i < 3000; ++i) {
        const thread_id before = cpuThreadId();
        post(commands[pick(random)]);
        if (cpuThreadId() != before) {
            ++restarts;
            ASSERT_FALSE(exists(before)) << "a stop returned before its thread ended";
            std::lock_guard lock(drawsMutex);
            stoppedThreads.insert(before);
        }
        // Let some frames through now and then.
        if (i % 64 == 0) snooze(200);
    }
    // Whatever the flags ended as, a last restart must run frames again.
    loop().wpaused = 0;
    loop().debugOn = 0;
    loop().fastForward = 0;
    loop().rewinding = 0;
    post(kCmdBoot);
    while (loop().cpuTotalFrames.load() < 2) snooze(200);
    const thread_id last = cpuThreadId();
    post(B_QUIT_REQUESTED);
    EXPECT_FALSE(exists(last));

    platform::console::setDrawObserver(nullptr);
    std::lock_guard lock(drawsMutex);
    EXPECT_GT(restarts, 500);
    EXPECT_GT(draws, 0u);
    EXPECT_EQ(drawsByStoppedThreads, 0u);
    EXPECT_GT(presents, 0u);
    EXPECT_EQ(presentsByStoppedThreads, 0u);
}
