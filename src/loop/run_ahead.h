// Run-ahead: after each real frame the loop looks a few frames ahead with
// the input of that frame, shows the last of them and comes back, so that
// an input shows its effect that many frames sooner. The machine's own
// timeline (its frame number, the rewind history, states, movies) sees the
// real frames only: coming back is exact (Core::returnToPoint), and with the
// input held from frame f on, the picture shown at f with run-ahead N is the
// one shown at f + N without it.
#pragma once

#include <memory>

#include "core/core.h"

namespace quelvan {

constexpr int kMaxRunAheadFrames = 3;

class RunAhead {
public:
    RunAhead();
    ~RunAhead();
    RunAhead(const RunAhead&) = delete;
    RunAhead& operator=(const RunAhead&) = delete;

    // At a frame boundary after a real frame: runs `frames` more (none when
    // 0; at most kMaxRunAheadFrames) with `ports`, their counter showing
    // `fps` (or left out, as the shown frames leave it out), and brings the
    // machine back, the last one's picture left to be shown. Only that
    // picture is drawn, and not even that one unless `drawn`.
    void lookAhead(Core& core, const PortValues& ports, int frames, int fps, bool hideFrameRate = false,
                   bool drawn = true);

private:
    std::unique_ptr<ReturnPoint> point_;
};

}  // namespace quelvan
