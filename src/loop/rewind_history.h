// The rewind history: the last 30 seconds of play as machine states, one
// every other frame (30 a second at 60 frames a second), so that the window
// can step back through them and play on from any of them.
//
// Each point is kept as its difference from the point before: the 256-byte
// blocks of the state that changed, as the XOR of old and new (deflated
// when there are many). Only the newest point is kept whole; stepping back
// undoes the newest difference. A point costs a few kilobytes where the
// picture scrolls and next to nothing where it stands still. Recording
// compares the machine's memory in place, so that it costs little.
//
// The emulation loop owns one history (loop/emulation_loop.h) and feeds
// it at frame boundaries; tests and benches may make their own. One thread
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/machine_state.h"

constexpr int kRewindFramesPerPoint = 2;
constexpr int kRewindSeconds = 30;
constexpr int kRewindPoints = kRewindSeconds * 60 / kRewindFramesPerPoint;

class RewindHistory {
public:
    // Keeps at most `points` points; the oldest goes when one more comes.
    explicit RewindHistory(size_t points = kRewindPoints);
    ~RewindHistory();
    RewindHistory(const RewindHistory&) = delete;
    RewindHistory& operator=(const RewindHistory&) = delete;

    // Whether the machine's frame is one the history keeps a point of.
    static bool due(uint64_t frameNumber) { return frameNumber % kRewindFramesPerPoint == 0; }

    // Adds `state` as the newest point. A state that is not later than the
    // newest point (a reset, a state loaded from an earlier time) begins a
    // new history.
    void record(const MachineState& state);

    // Stepping back from a machine at frame `now`: the newest point earlier
    // than `now` becomes the newest and is copied to `state`; the points
    // after it are dropped, so the play that follows records afresh from
    // there. False (and `state` untouched) when no point is earlier.
    bool stepBack(uint64_t now, MachineState& state);

    // Drops the points of frame `frame` and later, as if the play after
    // frame - 1 had never been recorded (frames taken back to be run again).
    void dropFrom(uint64_t frame);

    // Records the running machine when its frame is due (call it at a frame
    // boundary, after a frame has run).
    void recordMachine();

    void clear();
    size_t points() const { return differences_.size() + (havePoint_ ? 1 : 0); }
    // What the history holds in memory: the newest point, the differences
    // and the working buffers.
    size_t bytes() const;

private:
    struct Deflater;

    // Makes the state the newest point; returns its difference from the
    // point it replaces, deflated. The state is `rest` with `memory` (64 KB)
    // in place of rest.mainRam.
    std::vector<uint8_t> advance(const MachineState& rest, const uint8_t* memory);
    void add(const MachineState& rest, const uint8_t* memory);
    // Applies a difference to the newest point, turning it into the point
    // before (or after) it.
    void apply(const std::vector<uint8_t>& difference);
    bool backBefore(uint64_t frame);

    size_t capacity_;
    bool havePoint_ = false;
    std::unique_ptr<MachineState> newest_;
    std::unique_ptr<MachineState> captured_;
    std::deque<std::vector<uint8_t>> differences_;  // differences_[i]: point i+1 against point i
    size_t differenceBytes_ = 0;
    std::vector<uint8_t> plain_;  // a difference before deflating / after inflating
    std::vector<uint8_t> packed_;
    std::unique_ptr<Deflater> deflater_;
};
