#include "loop/run_ahead.h"

#include <algorithm>

namespace quelvan {

RunAhead::RunAhead() : point_(std::make_unique<ReturnPoint>()) {}

RunAhead::~RunAhead() = default;

void RunAhead::lookAhead(Core& core, const PortValues& ports, int frames, int fps, bool hideFrameRate, bool drawn) {
    frames = std::min(frames, kMaxRunAheadFrames);
    if (frames <= 0) return;
    core.markReturnPoint(*point_);
    // Never the console monitor: these frames are not the machine's.
    for (int i = 0; i < frames; ++i) core.runFrame(ports, {false, false, fps, hideFrameRate, drawn && i == frames - 1});
    core.returnToPoint(*point_);
}

}  // namespace quelvan
