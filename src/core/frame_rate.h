// The frame-rate figure: the mean rate since a run of frames started, taken
// from the mean frame time truncated to whole microseconds, as the frame
// counter shows it and the program reports it when it quits. The emulation
// thread and the headless runner both count with it.
#pragma once

#include <cstdint>

// Mean microseconds per frame; at least 1, so that a rate can always be taken.
int64_t tn_meanFrameTime(int64_t elapsedMicroseconds, uint32_t frames);

// 1000000 / tn_meanFrameTime, the figure shown by the frame counter.
inline double tn_meanFrameRate(int64_t elapsedMicroseconds, uint32_t frames) {
    return 1000000.0 / double(tn_meanFrameTime(elapsedMicroseconds, frames));
}
