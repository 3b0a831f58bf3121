// The emulation loop: runs frames one after another at the chosen pace,
// turns each into a picture, hands it to whoever shows it, and keeps the
// mean frame rate. The settings the menu commands change are here too.
//
// The loop knows nothing of windows: a FrameSink says where the picture
// goes, shows it, and says when to stop. The window program runs the loop
// on its emulation thread (TarnixWindow::cpuThread) with a sink that draws
// into its view; tests run it with sinks of their own. The window's thread
// stops the loop with stopEmulationThread, which returns only once the
// thread has ended.
//
// The flags and settings below are written by the window's thread and read
// by the loop once per frame: relaxed atomics, one writer each.
//
// The loop also keeps the rewind history (loop/rewind_history.h): every
// frame it runs is recorded, and while `rewinding` is set each pass steps
// back one point instead of running a frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "host/kernel.h"

extern std::atomic<int32_t> snoozeTime;     // frame period in force, microseconds
extern std::atomic<int32_t> newSnoozeTime;  // period requested by the speed commands
extern std::atomic<uint8_t> wpaused;        // nonzero: paused (0x00 / 0xFF)
extern std::atomic<uint8_t> debugOn;        // nonzero: the console monitor runs every frame

// The play controls. While fastForward is set, frames follow each other
// without pacing (as at the unlimited speed; the chosen speed is untouched
// and applies again once it clears). While rewinding is set, each pass puts
// the machine back to the previous point of the history and shows it, at
// the pace the history was recorded (kRewindStepPeriod between points);
// play continues from there when it clears.
extern std::atomic<uint8_t> fastForward;
extern std::atomic<uint8_t> rewinding;
constexpr int32_t kRewindStepPeriod = 1'000'000 / 30;

// While paused, the next pass runs one frame and shows it; each call is one
// frame. Requests made while not paused are dropped.
void requestFrameAdvance();

// The frame-rate figures of the loop that runs now, or ran last.
extern std::atomic<bigtime_t> cpuTimeStart;
extern std::atomic<bigtime_t> cpuTimeEnd;
extern std::atomic<uint32_t> cpuTotalFrames;

// Frame periods and cycle budgets of the three speeds.
constexpr int32_t kCyclesAt60 = 126666;
constexpr int32_t kCyclesAt30 = 253333;
constexpr int32_t kPeriodAt60 = 16666;
constexpr int32_t kPeriodAt30 = 33332;

// Cycles per frame requested by the speed commands. The frame step reads
// cpucycles_by_frame without synchronisation, so only the loop writes it
// while it runs: it takes this value over before every frame.
extern std::atomic<int32_t> newCpucyclesByFrame;

// Turns a flag over by bitwise NOT.
void toggleFlag(std::atomic<uint8_t>& flag);
// Stores a speed setting: cycles per frame and frame period. `current` is
// the thread that runs the loop; unless it runs, cpucycles_by_frame is set
// at once too.
void setSpeed(thread_id current, int32_t cyclesByFrame, int32_t period);

// Where the loop's pictures go and how they are shown.
class FrameSink {
public:
    struct Picture {
        uint16_t* bits;    // the picture's first pixel
        int pixelsPerRow;  // at least 224; only columns 0-223 are written
    };
    virtual ~FrameSink() = default;
    // The buffer each frame is turned into.
    virtual Picture picture() = 0;
    // Shows the picture just written. False ends the loop at once.
    virtual bool present() = 0;
    // Asked before and after every frame; true ends the loop, and a frame
    // it interrupted is never shown.
    virtual bool stopRequested() = 0;
};

// Runs frames until the sink asks to stop. Each pass: the frame step with
// the debug and pause flags and the frame-rate figure, the turn into the
// sink's picture, present(), the figures, and a sleep to the deadline.
void runEmulationLoop(FrameSink& sink);

// The stop operation: ends the loop's monitor wait, asks the thread to
// stop, and waits for it to end (kill_thread is a cooperative stop that
// waits). Call it with the window locked.
void stopEmulationThread(thread_id thread);

// Runs `work` at a frame boundary on the calling thread and returns what it
// returns: while a loop runs, between two of its frames (after a frame has
// run and been turned into the sink's picture, before the next one runs;
// the loop holds back until the work is done); when none runs, at once.
// The loop never runs a frame while work is in progress, and work never
// sees a frame half run. Any thread but the loop's may call it, holding no
// lock a frame may take: the loop takes none of its sink's locks while it
// keeps work waiting, but in debug mode a frame tells the window that the
// monitor waits, and on the console backend that message takes the
// window's lock (app/state_slots.cpp lets go of it before calling). A stop
// ends the wait like a frame's end does. In debug mode the wait lasts until
// the console monitor's prompt is left, since the monitor runs as part of a
// frame.
std::string atFrameBoundary(const std::function<std::string()>& work);
