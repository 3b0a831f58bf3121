/*
 * Divides elapsed time by a nonzero frame count, at least 1.
 */
#include "core/frame_rate.h"

#include <algorithm>

int64_t tn_meanFrameTime(int64_t elapsedMicroseconds, uint32_t frames) {
    return std::max<int64_t>(1, elapsedMicroseconds / int64_t(frames));
}
