// The emulation loop: runs frames one after another at the chosen pace
// through the core interface (core/core.h), with the port values an input
// source gives before each frame, turns each into a picture, hands it to
// whoever shows it, and keeps the mean frame rate. Fast-forward, rewind,
// frame advance and the speed are the loop's too, as members of its one
// object; both the window program (on its emulation thread, with the keys
// and the pad) and the headless runner (with its key script) drive it.
//
// The loop knows nothing of windows: a FrameSink says where the picture
// goes, shows it, and says when to stop. The window's thread stops the
// loop with stop(), which returns only once the thread has ended.
//
// The settings below are written by the window's thread and read by the
// loop once per frame: relaxed atomics, one writer each, taken without a
// lock. The names are the ones the window's commands have always used.
//
// Nothing is done when nothing changes. While paused (and not rewinding or
// advancing a frame) the loop runs no passes: it waits until wake() or work
// at a frame boundary, runs one pass then (a paused pass: the picture of
// what the machine now holds) and waits again. Whoever changes a setting
// calls wake() after it, so that a waiting loop takes it at once. While
// the sink is not shown, frames run at their pace but are neither turned
// nor presented.
//
// The loop also keeps the rewind history (loop/rewind_history.h): every
// frame it plays is recorded, and while `rewinding` is set each pass steps
// back one point instead of running a frame. It records and plays input
// movies (loop/movie.h) and looks ahead for run-ahead (loop/run_ahead.h)
// around the frames it plays, and takes back tentative presses
// (loop/take_back.h) by running the frames they were in again without them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/core.h"
#include "host/kernel.h"
#include "loop/movie.h"

class RewindHistory;

namespace quelvan {

class RunAhead;
class TakeBack;

constexpr int32_t kRewindStepPeriod = 1'000'000 / 30;

// Frame periods and cycle budgets of the three speeds.
constexpr int32_t kCyclesAt60 = 126666;
constexpr int32_t kCyclesAt30 = 253333;
constexpr int32_t kPeriodAt60 = 16666;
constexpr int32_t kPeriodAt30 = 33332;

// Where the loop's pictures go and how they are shown.
class FrameSink {
public:
    struct Picture {
        uint16_t* bits;    // the picture's first pixel
        int pixelsPerRow;  // at least 224; only columns 0-223 are written
    };
    virtual ~FrameSink() = default;
    // The buffer each frame is turned into; null bits when this frame's
    // picture is not needed (a headless run keeps only its last), which
    // saves turning it.
    virtual Picture picture() = 0;
    // Shows the picture just written. False ends the loop at once.
    virtual bool present() = 0;
    // Whether the picture can be seen at all (false while the window is
    // minimised or hidden): asked once a pass, before its frame runs. While
    // false, frames run but are neither drawn, turned nor presented.
    virtual bool shown() { return true; }
    // Asked before and after every frame; true ends the loop, and a frame
    // it interrupted is never shown.
    virtual bool stopRequested() = 0;
};

// What a poll gave that may yet be taken back (host/keyboard.h has the
// keys' side, loop/take_back.h what the loop does with it): the input
// without the tentative presses, whether a tentative key is held, and the
// take-backs the source has counted so far (one more asks the loop to run
// the frames since the press went down again without it).
struct TentativeInput {
    PortValues sure;
    bool held = false;
    uint32_t takeBacks = 0;
};

// Where the board's input comes from: asked on the loop's thread once a
// pass, just before the frame runs (the frame number is then that of the
// frame about to run).
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual PortValues poll() = 0;
    // Asked right after poll(), of the same moment. A source without
    // tentative presses has nothing to take back.
    virtual TentativeInput tentative(const PortValues& polled) { return {polled}; }
};

class EmulationLoop {
public:
    explicit EmulationLoop(Core& core);
    ~EmulationLoop();
    EmulationLoop(const EmulationLoop&) = delete;
    EmulationLoop& operator=(const EmulationLoop&) = delete;

    Core& core() { return core_; }

    std::atomic<int32_t> snoozeTime{kPeriodAt60};     // frame period in force, microseconds (0: unpaced)
    std::atomic<int32_t> newSnoozeTime{kPeriodAt60};  // period requested by the speed commands
    std::atomic<uint8_t> wpaused{0};                  // nonzero: paused (0x00 / 0xFF)
    std::atomic<uint8_t> debugOn{0};                  // nonzero: the console monitor runs every frame
    // The play controls. While fastForward is set (any of kFastForwardHeld
    // and kFastForwardLatched), frames follow each other
    // without pacing (as at the unlimited speed; the chosen speed is
    // untouched and applies again once it clears). While rewinding is set,
    // each pass puts the machine back to the previous point of the history
    // and shows it, at the pace the history was recorded (kRewindStepPeriod
    // between points); play continues from there when it clears.
    std::atomic<uint8_t> fastForward{0};
    static constexpr uint8_t kFastForwardHeld = 1, kFastForwardLatched = 2;
    std::atomic<uint8_t> rewinding{0};
    // How fast fast-forward runs: this many times the chosen speed (its
    // period divided by it), or unpaced at 0. A chosen unlimited speed
    // stays unlimited.
    std::atomic<uint8_t> fastForwardTimes{0};
    // Cycles per frame requested by the speed commands. The frame step reads
    // the core's budget without synchronisation, so only the loop sets it
    // while it runs: it takes this value over before every frame.
    std::atomic<int32_t> newCpucyclesByFrame{kCyclesAt60};
    // Whether played frames go into the rewind history; a run that never
    // rewinds (the headless runner) spares the cost.
    std::atomic<bool> recordsHistory{true};
    // Whether frames leave the frame-rate digits out of the picture (the
    // board stamps them), so that a picture can be compared with another
    // front end's pixel for pixel.
    std::atomic<bool> hideFrameRate{false};
    // Run-ahead: frames looked ahead after each frame played (0 to
    // kMaxRunAheadFrames), their last one shown.
    std::atomic<int> runAheadFrames{0};

    // Input movies (loop/movie.h), each at a frame boundary: from any
    // thread but the loop's, or while no loop runs.
    // A recording with a path is written there as it goes (MovieDeck::record).
    [[nodiscard]] Result startRecording(bool fromPowerOn, const std::string& path = {});
    [[nodiscard]] Result stopRecording(Movie& movie);
    [[nodiscard]] Result startPlayback(Movie movie);
    void stopPlayback();
    // Any thread.
    MovieStatus movieStatus() const { return movies_->status(); }
    std::string takeMovieNote() { return movies_->takeNote(); }

    // The frame-rate figures of the run that runs now, or ran last: the
    // passes it ran and the time they took. The time the loop waits while
    // paused does not count: cpuTimeStart moves on by each wait.
    std::atomic<bigtime_t> cpuTimeStart{0};
    std::atomic<bigtime_t> cpuTimeEnd{0};
    std::atomic<uint32_t> cpuTotalFrames{0};
    // The mean rate of those frames from the start to `end`, as the frame
    // counter figures it (core/frame_rate.h).
    double meanFrameRate(bigtime_t end) const;

    // While paused, the next pass runs one frame and shows it; each call is
    // one frame. Requests made while not paused are dropped.
    void requestFrameAdvance();
    // Wakes a loop that waits while paused, for one pass with the settings
    // as they are now. Any thread; call it after changing a setting.
    void wake();
    // Whether the loop waits for a change: paused, nothing to do, and every
    // wake-up so far (wake(), work at a boundary) taken.
    bool waiting() const;
    // Stores a speed setting: cycles per frame and frame period. `current`
    // is the thread that runs the loop; unless it runs, the core's budget is
    // set at once too.
    void setSpeed(thread_id current, int32_t cyclesByFrame, int32_t period);

    // Runs frames until the sink asks to stop. Each pass: the input poll,
    // the frame with the debug and pause flags and the frame-rate figure,
    // the turn into the sink's picture and present() (unless the sink is not
    // shown), the figures, and a sleep to the deadline. The first pass runs
    // paused or not; after it, a paused loop waits as said above.
    void run(FrameSink& sink, InputSource& input);

    // The stop operation: ends the monitor's wait, asks the thread that runs
    // the loop to stop, and waits for it to end (kill_thread is a
    // cooperative stop that waits). Call it with the window locked.
    void stop(thread_id thread);

    // The time between two passes as the play controls have it now,
    // microseconds (0: unpaced).
    int32_t passPeriod() const;

private:
    enum class Pass { kStopped, kTurned, kUnseen };
    Pass runFrame(FrameSink& sink, InputSource& input, int fps);
    bool showMachine(FrameSink& sink);
    void stepBack(const PortValues& ports, bool debug, int fps, bool drawn);
    void play(const PortValues& ports, const TentativeInput& tentative, bool debug, int fps, bool drawn);
    void takeBackIfAsked(const TentativeInput& tentative, bool debug, int fps);
    bool idle() const;
    bool waitForChange();

    Core& core_;
    std::unique_ptr<RewindHistory> history_;  // used by the loop's thread only
    std::unique_ptr<MachineState> rewoundPoint_;
    std::unique_ptr<MovieDeck> movies_;
    std::unique_ptr<RunAhead> runAhead_;
    std::unique_ptr<TakeBack> takeBack_;
    std::atomic<int> framesToAdvance_{0};
    // Guarded by the boundary's mutex (loop/emulation_loop.cpp): whether the
    // loop waits, and the wake-ups it has taken.
    bool blocked_ = false;
    uint64_t seen_ = 0;
};

// Turns a flag over by bitwise NOT.
void toggleFlag(std::atomic<uint8_t>& flag);

// Runs `work` at a frame boundary on the calling thread and returns what it
// returns: while a loop runs, between two of its frames (after a frame has
// run and been turned into the sink's picture, before the next one runs;
// the loop holds back until the work is done); when none runs, at once.
// The board is one, so its boundary is too: whichever loop runs it. The
// loop never runs a frame while work is in progress, and work never sees a
// frame half run. Any thread but the loop's may call it, holding no lock a
// frame may take: the loop takes none of its sink's locks while it keeps
// work waiting, but in debug mode a frame tells the window that the
// monitor waits, and on the console backend that message takes the
// window's lock (app/state_slots.cpp lets go of it before calling). A stop
// ends the wait like a frame's end does. In debug mode the wait lasts until
// the console monitor's prompt is left, since the monitor runs as part of a
// frame.
std::string atFrameBoundary(const std::function<std::string()>& work);

// Whether work is waiting for the next frame boundary (a caller of
// atFrameBoundary, or a request queued): a stop held inside a frame (a
// debugger's) lets the frame go on when it is, or the work would wait for a
// frame that never ends.
bool frameBoundaryWanted();

// The same without waiting, for a thread that must never wait for the
// loop's (the window's: a frame can last as long as the console monitor's
// prompt waits). `work` is queued and runs at the next frame boundary on
// the loop's thread; `done` gets its result there once the boundary is let
// go, and is where the result is handed back (a message posted to the
// window). When no loop runs, both run at once on the calling thread. A
// loop that ends runs what is still queued before it returns, so no
// request is lost; `done` must not wait for the calling thread either.
void requestAtFrameBoundary(std::function<std::string()> work, std::function<void(const std::string&)> done);

}  // namespace quelvan
