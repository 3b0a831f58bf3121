// The debugger window's link to the emulation thread, without the window:
// a Break stops the machine where its next instruction is, also while the
// machine is paused (where that instruction is the next frame's first).
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "debug/debug_session.h"
#include "debugger_qt/debug_link.h"
#include "loop/emulation_loop.h"
#include "window_fixture.h"

namespace {

// Up to 30 s: a sanitizer build on a loaded machine is slow.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        snooze(10'000);
    }
    return condition();
}

bool stoppedIn(quelvan::DebugLink& link) {
    return link.withStopped([](const quelvan::StopReason&) {});
}

}  // namespace

class DebugLinkBreak : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DebugLinkBreak, BreakStopsTheMachinePlayingOrPaused) {
    const bool paused = GetParam();
    post(kCmdBoot);
    ASSERT_TRUE(waitFor([&] { return loop().cpuTotalFrames.load() >= 3; }));
    if (paused) {
        post(kCmdPause);
        ASSERT_TRUE(waitFor([&] { return loop().waiting(); }));
    }
    {
        quelvan::DebugLink link(emulation(), [] {});
        link.setWindowOpen(true);
        ASSERT_TRUE(link.breakNow());
        EXPECT_TRUE(waitFor([&] { return stoppedIn(link); })) << (paused ? "paused" : "playing");
        link.resume(quelvan::continueRun);
        // The link must not outlive the thread that reports to it.
        post(kCmdFreeRom);
        emulation().setFrameObserver(nullptr);
        quelvan::continueRun();  // no way left set for the tests after this one
    }
    EXPECT_EQ(loop().wpaused.load() != 0, paused) << "a Break leaves the pause as it was";
}

INSTANTIATE_TEST_SUITE_P(PlayingAndPaused, DebugLinkBreak, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Paused" : "Playing"; });
