#include "loop/take_back.h"

#include <utility>

namespace quelvan {

TakeBack::TakeBack() : start_(std::make_unique<MachineState>()) { frames_.reserve(kTakeBackFrames); }

TakeBack::~TakeBack() = default;

// The press held stays the board's: no span opens again until it is let go.
void TakeBack::end() {
    open_ = false;
    spent_ = true;
}

bool TakeBack::takeBack(Core& core, uint32_t takeBacks, const Watched& now, std::vector<Frame>& frames) {
    if (open_ && now != watched_) end();
    // The first count the loop sees is where it starts from, not a take-back.
    const bool asked = counted_ && takeBacks != takeBacks_;
    counted_ = true;
    takeBacks_ = takeBacks;
    if (!asked || !open_) return false;
    open_ = false;
    core.restoreState(*start_);
    frames = std::exchange(frames_, {});
    frames_.reserve(kTakeBackFrames);
    return true;
}

void TakeBack::beforeFrame(const Core& core, const PortValues& user, const PortValues& sure, bool held,
                           const Watched& now) {
    if (!held) {
        open_ = false;
        spent_ = false;
        return;
    }
    if (open_ && frames_.size() >= size_t(kTakeBackFrames)) end();
    if (open_ || spent_ || user == sure || now.movie == MovieMode::kPlaying || now.debug) return;
    core.captureState(*start_);
    frames_.clear();
    watched_ = now;
    open_ = true;
}

void TakeBack::afterFrame(const PortValues& sure, int32_t cycles) {
    if (open_) frames_.push_back({sure, cycles});
}

}  // namespace quelvan
