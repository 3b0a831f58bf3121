// The play-control keys as the window receives them: the held keys set what
// the emulation loop reads only while they are down, and a screenshot before
// anything runs says why there is none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "app/app_settings.h"
#include "app/commands.h"
#include "app/emulation_control.h"
#include "core/core.h"
#include "loop/emulation_loop.h"
#include "toolkit/menu.h"
#include "toolkit/window_keys.h"
#include "window_fixture.h"

namespace {

struct HeldKey {
    const char* name;
    WindowKey key;
    std::atomic<uint8_t> quelvan::EmulationLoop::*flag;
};

const HeldKey kHeldKeys[] = {
    {"TabFastForwards", kWindowKeyTab, &quelvan::EmulationLoop::fastForward},
    {"BackspaceRewinds", kWindowKeyBackspace, &quelvan::EmulationLoop::rewinding},
};

class PlayControls : public WindowTest, public testing::WithParamInterface<HeldKey> {};

TEST_P(PlayControls, AHeldKeyActsFromItsPressToItsRelease) {
    const HeldKey& held = GetParam();
    const std::atomic<uint8_t>& flag = loop().*held.flag;
    post(kCmdBoot);
    post(kMsgWindowKeyDown + held.key);
    EXPECT_NE(flag.load(), 0);
    post(kMsgWindowKeyDown + kWindowKeyF6);  // another key in between changes nothing
    EXPECT_NE(flag.load(), 0);
    post(kMsgWindowKeyUp + held.key);
    EXPECT_EQ(flag.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayControls, testing::ValuesIn(kHeldKeys),
                         [](const testing::TestParamInfo<HeldKey>& info) { return std::string(info.param.name); });

// Emulation > Fast-forward speed sets how fast Tab runs, marks the one
// chosen, and is kept: a restart starts with it; a stored value the menu
// does not offer reads as Unlimited.
TEST_F(WindowTest, FastForwardSpeedIsChosenMarkedAndKept) {
    const struct {
        uint32_t code;
        int times;
    } cases[] = {{0x80D2, 2}, {0x80D3, 3}, {0x80D4, 4}, {0x80D0, 0}, {0x80D3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.times);
        post(c.code);
        EXPECT_EQ(loop().fastForwardTimes.load(), c.times);
        for (uint32_t code : {0x80D0u, 0x80D2u, 0x80D3u, 0x80D4u})
            EXPECT_EQ(menus().menuBar->FindItem(code)->IsMarked(), code == c.code) << std::hex << code;
        EXPECT_EQ(storedInteger(kFastForwardSpeedSetting), c.times);
    }
    restart();
    EXPECT_EQ(loop().fastForwardTimes.load(), 3);
    EXPECT_TRUE(menus().menuBar->FindItem(0x80D3)->IsMarked());
    storeInteger(kFastForwardSpeedSetting, 1);
    restart();
    EXPECT_EQ(loop().fastForwardTimes.load(), 0);
    EXPECT_TRUE(menus().menuBar->FindItem(0x80D0)->IsMarked());
}

// The key left of 1 turns fast-forward on until it is pressed again; Tab
// held and let go meanwhile leaves it on.
TEST_F(WindowTest, TheKeyLeftOfOneTogglesFastForwardBesideTabsHold) {
    post(kCmdBoot);
    post(kMsgWindowKeyDown + kWindowKeyGrave);
    post(kMsgWindowKeyUp + kWindowKeyGrave);
    EXPECT_NE(loop().fastForward.load(), 0) << "the toggle's release turned it off";
    EXPECT_EQ(window->OnScreenMessage(), "Fast-forward on");
    post(kMsgWindowKeyDown + kWindowKeyTab);
    post(kMsgWindowKeyUp + kWindowKeyTab);
    EXPECT_NE(loop().fastForward.load(), 0) << "Tab's release turned the toggle off";
    post(kMsgWindowKeyDown + kWindowKeyGrave);
    EXPECT_EQ(loop().fastForward.load(), 0);
    EXPECT_EQ(window->OnScreenMessage(), "Fast-forward off");
    // At its evdev position (41), and kept from the board.
    EXPECT_EQ(windowKeyForEvdev(41), kWindowKeyGrave);
    EXPECT_TRUE(isWindowOwnKey(41));
}

TEST_F(WindowTest, AScreenshotBeforeBootSaysThereIsNothingToSave) {
    testing::internal::CaptureStderr();
    post(kMsgWindowKeyDown + kWindowKeyF12);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("boot a ROM set first"), std::string::npos) << said;
}

}  // namespace

namespace {

uint64_t frameOfTheMachine(quelvan::Core& core) {
    uint64_t frame = 0;
    quelvan::atFrameBoundary([&] {
        frame = core.frameNumber();
        return std::string();
    });
    return frame;
}

// A paused machine ran no frame after a reset, so the window kept showing
// the picture from before it until play resumed: it now runs the reset
// machine's first frame, and only that one.
TEST_F(WindowTest, ResetWhilePausedShowsTheResetMachinesFirstPicture) {
    post(kCmdBoot);
    while (loop().cpuTotalFrames.load() < 5) snooze(200);
    post(kCmdPause);
    post(kCmdReset);
    quelvan::Core& core = emulation().core();
    for (int wait = 0; wait < 10'000 && frameOfTheMachine(core) == 0; ++wait) snooze(1000);
    EXPECT_EQ(frameOfTheMachine(core), 1u) << "the reset machine ran no frame to show";
    // A paused loop runs no passes once it has shown that frame: it waits.
    while (!loop().waiting()) snooze(200);
    EXPECT_EQ(frameOfTheMachine(core), 1u) << "the pause did not hold after that frame";
}

}  // namespace

namespace {

// Off by default; once chosen (and kept for the next run) the program
// without the focus pauses, and plays again with it, unless paused by hand.
TEST_F(WindowTest, PauseInBackgroundPausesWhileTheWindowHasNoFocus) {
    post(kCmdBoot);
    BMenuItem* item = menus().menuBar->FindItem(kCmdPauseInBackground);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->IsMarked());
    window->ProgramActivated(false);
    EXPECT_EQ(loop().wpaused.load(), 0) << "paused in the background while not chosen";
    window->ProgramActivated(true);

    post(kCmdPauseInBackground);
    EXPECT_TRUE(item->IsMarked());
    window->ProgramActivated(false);
    EXPECT_NE(loop().wpaused.load(), 0);
    EXPECT_EQ(window->OnScreenMessage(), "Paused");
    window->ProgramActivated(true);
    EXPECT_EQ(loop().wpaused.load(), 0);

    post(kCmdPause);  // by hand: the focus coming back does not undo it
    window->ProgramActivated(false);
    window->ProgramActivated(true);
    EXPECT_NE(loop().wpaused.load(), 0);

    restart();
    EXPECT_TRUE(menus().menuBar->FindItem(kCmdPauseInBackground)->IsMarked()) << "the choice was not kept";
}

}  // namespace

namespace {

// Emulation > Show speed: a readout over the picture of the frames run since
// the last one, as a rate and as a share of the board's speed; none while
// nothing runs or once it is turned off.
TEST_F(WindowTest, ShowSpeedReadsTheFrameRateAndSpeedOverThePicture) {
    post(kCmdShowSpeed);
    EXPECT_TRUE(menus().menuBar->FindItem(kCmdShowSpeed)->IsMarked());
    EXPECT_GT(window->PulseRate(), 0);
    window->Pulse();
    EXPECT_EQ(window->OverlayText(), "") << "a speed while nothing runs";

    post(kCmdBoot);
    const uint32_t from = loop().cpuTotalFrames.load();
    while (loop().cpuTotalFrames.load() < from + 5) snooze(200);
    window->Pulse();
    double rate = 0, percent = 0;
    ASSERT_EQ(std::sscanf(window->OverlayText().c_str(), "%lf fps  %lf %%", &rate, &percent), 2)
        << window->OverlayText();
    EXPECT_GT(rate, 0.0);
    EXPECT_GT(percent, 0.0);

    post(kCmdShowSpeed);
    EXPECT_EQ(window->OverlayText(), "");
    EXPECT_EQ(window->PulseRate(), 0);
}

}  // namespace
