#include "loop/emulation_loop.h"

#include <condition_variable>
#include <mutex>

#include "board/board.h"
#include "core/frame.h"
#include "core/frame_rate.h"
#include "core/frame_rotate.h"
#include "core/machine_state.h"
#include "loop/rewind_history.h"
#include "monitor/monitor.h"
#include "input/input.h"

std::atomic<int32_t> snoozeTime{kPeriodAt60};
std::atomic<int32_t> newSnoozeTime{kPeriodAt60};
std::atomic<int32_t> newCpucyclesByFrame{kCyclesAt60};
std::atomic<uint8_t> wpaused{0};
std::atomic<uint8_t> debugOn{0};
std::atomic<uint8_t> fastForward{0};
std::atomic<uint8_t> rewinding{0};

std::atomic<bigtime_t> cpuTimeStart{0};
std::atomic<bigtime_t> cpuTimeEnd{0};
std::atomic<uint32_t> cpuTotalFrames{0};

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// The boundary between two frames. The loop marks a frame as running while
// it runs one and turns it into the picture; work at a boundary holds the
// mutex while it runs, so no frame starts meanwhile. The loop does not
// start a frame while work waits, so a waiting caller gets the next
// boundary even when frames follow each other without a pause. The mutex
// is never held while a frame runs: a frame may wait for other locks (the
// monitor tells the window it waits), and a stop must be able to wake the
// loop whatever the frame waits for.
std::mutex boundaryMutex;
std::condition_variable boundaryChanged;
bool frameRunning = false;  // guarded by boundaryMutex
int workWaiting = 0;        // guarded by boundaryMutex

std::atomic<int> framesToAdvance{0};

// The loop's history and the point it puts back: used only by the loop's
// thread, while its frame is marked running.
RewindHistory& history() {
    static RewindHistory* kept = new RewindHistory;  // outlives every loop thread
    return *kept;
}

MachineState& rewoundPoint() {
    static MachineState* kept = new MachineState;
    return *kept;
}

// One pass of rewinding: the point before the machine's frame, shown as it
// was (a paused pass draws no layers; restoring has drawn them). At the
// oldest point the picture stays.
const uint16_t* stepBack(bool debug, int fps) {
    if (history().stepBack(frameNumber, rewoundPoint())) restoreMachineState(rewoundPoint());
    return tn_render(quelvan::pollInputPorts(), debug, true, fps);
}

// A pass that plays: a frame unless paused (or one while paused when an
// advance is asked for), recorded in the history.
const uint16_t* play(bool debug, int fps) {
    bool paused = wpaused.load(relaxed) != 0;
    if (!paused)
        framesToAdvance.store(0, relaxed);
    else if (framesToAdvance.load(relaxed) > 0) {
        framesToAdvance.fetch_sub(1, relaxed);
        paused = false;
    }
    const uint16_t* image = tn_render(quelvan::pollInputPorts(), debug, paused, fps);
    if (!paused) history().recordMachine();
    return image;
}

// Rewinding keeps the history's pace; fast-forward drops the pace.
int32_t passPeriod() {
    if (rewinding.load(relaxed)) return kRewindStepPeriod;
    return fastForward.load(relaxed) ? 0 : snoozeTime.load(relaxed);
}

// Marks the frame as ended, however it ends.
struct FrameEnd {
    ~FrameEnd() {
        {
            std::lock_guard boundary(boundaryMutex);
            frameRunning = false;
        }
        boundaryChanged.notify_all();
    }
};

// Lets the loop go on once the work is done, however it ends. Ends while
// the work still holds the mutex.
struct WorkDone {
    ~WorkDone() {
        --workWaiting;
        boundaryChanged.notify_all();
    }
};

// Waits until no work waits; false when a stop came first.
bool startFrame() {
    platform::StopWakeup wakeup(boundaryMutex, boundaryChanged);  // outlives the lock below
    std::unique_lock boundary(boundaryMutex);
    boundaryChanged.wait(boundary, [] { return workWaiting == 0 || thread_stop_requested(); });
    if (thread_stop_requested()) return false;
    frameRunning = true;
    return true;
}

// One frame run and turned into the sink's picture at a boundary: false
// when a stop came first (the frame is then not shown).
bool runFrame(FrameSink& sink, int fps) {
    if (sink.stopRequested() || !startFrame()) return false;
    const FrameEnd end;
    cpucycles_by_frame = newCpucyclesByFrame.load(relaxed);
    const bool debug = debugOn.load(relaxed) != 0;
    const uint16_t* image = rewinding.load(relaxed) ? stepBack(debug, fps) : play(debug, fps);
    if (sink.stopRequested()) return false;  // the pass is abandoned: nothing shown
    const FrameSink::Picture picture = sink.picture();
    tn_rotateFrame(image, picture.bits, picture.pixelsPerRow);
    return true;
}

}  // namespace

std::string atFrameBoundary(const std::function<std::string()>& work) {
    std::unique_lock boundary(boundaryMutex);
    ++workWaiting;
    const WorkDone done;
    boundaryChanged.wait(boundary, [] { return !frameRunning; });
    return work();
}

void requestFrameAdvance() { framesToAdvance.fetch_add(1, relaxed); }

void toggleFlag(std::atomic<uint8_t>& flag) { flag.store(uint8_t(~flag.load(relaxed)), relaxed); }

void setSpeed(thread_id current, int32_t cyclesByFrame, int32_t period) {
    newCpucyclesByFrame.store(cyclesByFrame, relaxed);
    newSnoozeTime.store(period, relaxed);
    thread_info info;
    const bool running = get_thread_info(current, &info) == B_OK && info.state == B_THREAD_RUNNING;
    if (!running) cpucycles_by_frame = cyclesByFrame;
}

void stopEmulationThread(thread_id thread) {
    debuggerCancel(true);
    kill_thread(thread);
    debuggerCancel(false);
    // No thread runs now: a budget requested since its last frame applies.
    cpucycles_by_frame = newCpucyclesByFrame.load(relaxed);
}

void runEmulationLoop(FrameSink& sink) {
    const bigtime_t start = system_time();
    cpuTimeStart.store(start, relaxed);
    cpuTotalFrames.store(0, relaxed);
    uint32_t frames = 0;
    int fps = 0;
    // Deadlines follow each other by the period, so the time a wake-up comes
    // late is not lost; a pass that overran starts the chain again from now.
    bigtime_t due = start;
    while (!sink.stopRequested()) {
        const bigtime_t deadline = due + passPeriod();
        if (!runFrame(sink, fps)) break;
        if (!sink.present()) break;

        cpuTotalFrames.store(++frames, relaxed);
        const bigtime_t end = system_time();
        cpuTimeEnd.store(end, relaxed);
        fps = int(tn_meanFrameRate(end - start, frames));

        if (deadline - end > 0) {
            snooze(deadline - end);
            due = deadline;
        } else {
            due = end;
        }
        snoozeTime.store(newSnoozeTime.load(relaxed), relaxed);
    }
}
