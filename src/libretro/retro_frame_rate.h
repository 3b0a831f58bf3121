// The libretro core's frame-rate figure, which the board stamps into the
// picture: the frames the player was shown in the last whole second. A
// front end runs frames nobody sees (RetroArch's run-ahead, a netplay
// host's replays) with its video off and says so
// (RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE); those are run but not
// counted, so the figure reads 60 whatever is run ahead or replayed.
#pragma once

#include <chrono>

namespace quelvan {

class RetroFrameRate {
public:
    using Clock = std::chrono::steady_clock;

    explicit RetroFrameRate(Clock::time_point start = Clock::now()) : since_(start) {}

    // One frame run at `now`, seen by the player or not.
    void count(bool shown, Clock::time_point now = Clock::now());

    // The frames shown in the last whole second counted; 0 before one ends.
    int figure() const { return figure_; }

private:
    Clock::time_point since_;
    int counted_ = 0;
    int figure_ = 0;
};

}  // namespace quelvan
