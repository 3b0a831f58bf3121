/*
 * Counts shown frames and publishes the count once at least a second has passed.
 */
#include "libretro/retro_frame_rate.h"

namespace quelvan {

void RetroFrameRate::count(bool shown, Clock::time_point now) {
    if (shown) ++counted_;
    if (now - since_ < std::chrono::seconds(1)) return;
    figure_ = counted_;
    counted_ = 0;
    since_ = now;
}

}  // namespace quelvan
