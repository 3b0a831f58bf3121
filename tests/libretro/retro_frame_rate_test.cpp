// The libretro core's frame-rate figure counts the frames the player is
// shown, however many more the front end runs unseen (run-ahead, netplay's
// replays); a front end that does not say shows every frame it runs.
#include "libretro/retro_frame_rate.h"

#include <gtest/gtest.h>

namespace {

using quelvan::RetroFrameRate;
using namespace std::chrono_literals;

struct Pattern {
    const char* name;
    int unseenPerShown;  // frames run unseen before each shown one
    int replayEvery;     // every this many shown frames, a burst of unseen ones; 0: none
    int figure;          // after two seconds of 60 shown frames a second
};

constexpr Pattern kPatterns[] = {
    {"every frame shown", 0, 0, 60},
    {"run-ahead of one frame", 1, 0, 60},
    {"run-ahead of two frames", 2, 0, 60},
    {"a netplay host replaying six frames every ten", 0, 10, 60},
};

TEST(RetroFrameRate, CountsTheFramesShownOnly) {
    constexpr auto kShownFrameTime = std::chrono::microseconds(16667);
    for (const Pattern& p : kPatterns) {
        RetroFrameRate::Clock::time_point now{};
        RetroFrameRate rate(now);
        EXPECT_EQ(rate.figure(), 0) << p.name;
        for (int frame = 0; frame < 120; ++frame) {
            for (int i = 0; i < p.unseenPerShown; ++i) rate.count(false, now);
            if (p.replayEvery && frame % p.replayEvery == 0)
                for (int i = 0; i < 6; ++i) rate.count(false, now);
            now += kShownFrameTime;
            rate.count(true, now);
        }
        EXPECT_EQ(rate.figure(), p.figure) << p.name;
    }
}

TEST(RetroFrameRate, TheFigureIsTheLastWholeSecondsCount) {
    RetroFrameRate::Clock::time_point now{};
    RetroFrameRate rate(now);
    for (int i = 0; i < 30; ++i) rate.count(true, now += 10ms);
    EXPECT_EQ(rate.figure(), 0) << "less than a second counted";
    for (int i = 0; i < 70; ++i) rate.count(true, now += 10ms);
    EXPECT_EQ(rate.figure(), 100) << "a hundred frames in the first second";
}

}  // namespace
