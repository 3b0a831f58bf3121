// Taking back tentative presses (host/keyboard.h): a key the board sees from
// the frame it goes down that may yet turn out to have been the window's
// (Alt, once the letter after it opens a menu). From the first frame such a
// press changes the input, the loop keeps the machine as it was before that
// frame and the sure input (the input without the press) of every frame
// since: a span. When the source counts a take-back, the machine is put back
// and those frames run again with their sure input, so that it ends exactly
// where it would have been had the key never gone down: the same frame, the
// same memory, the same checksum.
//
// A span ends for good, the press staying the board's, once no tentative
// key is held, once it is kTakeBackFrames long, or once something has seen
// or moved the machine within it (what Watched holds: a debugger stop, the
// console monitor, a state loaded, a rewind, a reset, a movie started or
// stopped), since taking it back would then undo what was seen; no other
// opens until the key is let go. While a movie plays the input is the
// movie's: no span opens.
//
// The loop owns one (loop/emulation_loop.h) and runs the frames again
// itself, through the path its frames take (the movie being recorded, the
// rewind history). Its thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/core.h"
#include "loop/movie.h"

namespace quelvan {

// Five seconds at 60 frames a second: far beyond an Alt before its letter,
// and few enough to run again within a pass.
constexpr int kTakeBackFrames = 300;

class TakeBack {
public:
    // What may see or move the machine, as it stands between two frames.
    struct Watched {
        MachineMoves moves;
        MovieMode movie = MovieMode::kNone;
        uint64_t stops = 0;
        bool debug = false;
        bool operator==(const Watched&) const = default;
    };
    // A frame of the span: its sure input and its CPU budget.
    struct Frame {
        PortValues sure;
        int32_t cycles = 0;
    };

    TakeBack();
    ~TakeBack();
    TakeBack(const TakeBack&) = delete;
    TakeBack& operator=(const TakeBack&) = delete;

    // At every pass, before anything runs: ends a span that `now` shows was
    // seen or moved, then says whether the source took presses back since the
    // last pass while a span is open. If so the machine is put back where the
    // span began and its frames are handed over in `frames` to run again;
    // the span is over.
    bool takeBack(Core& core, uint32_t takeBacks, const Watched& now, std::vector<Frame>& frames);
    // Before a frame that plays with `user` (the input polled) and `sure`:
    // opens a span when a tentative press changes the input, ends one when
    // no tentative key is held or it is full.
    void beforeFrame(const Core& core, const PortValues& user, const PortValues& sure, bool held, const Watched& now);
    // After that frame, with its sure input and the budget it ran with.
    void afterFrame(const PortValues& sure, int32_t cycles);

    bool open() const { return open_; }

private:
    void end();

    std::unique_ptr<MachineState> start_;
    std::vector<Frame> frames_;
    Watched watched_;
    bool open_ = false;
    bool spent_ = false;    // a span ended while the press is still held
    bool counted_ = false;  // takeBacks_ holds the source's count
    uint32_t takeBacks_ = 0;
};

}  // namespace quelvan
