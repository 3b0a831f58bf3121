#include "loop/emulation_loop.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "core/frame_rate.h"
#include "loop/rewind_history.h"
#include "loop/run_ahead.h"
#include "loop/take_back.h"

namespace quelvan {
namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// What may see or move the machine between two frames, for the take-back.
TakeBack::Watched watched(const Core& core, const MovieDeck& movies, bool debug) {
    return {core.moves(), movies.status().mode, stopsSoFar(), debug};
}

// The boundary between two frames. The loop marks a frame as running while
// it runs one and turns it into the picture; work at a boundary holds the
// mutex while it runs, so no frame starts meanwhile. The loop does not
// start a frame while work waits, so a waiting caller gets the next
// boundary even when frames follow each other without a pause. The mutex
// is never held while a frame runs: a frame may wait for other locks (the
// monitor tells the window it waits), and a stop must be able to wake the
// loop whatever the frame waits for.
//
// A loop waiting while paused waits on the same condition: each wake() and
// each piece of work done counts one more wake-up, which it wakes for.
std::mutex boundaryMutex;
std::condition_variable boundaryChanged;
bool frameRunning = false;  // guarded by boundaryMutex
int workWaiting = 0;        // guarded by boundaryMutex
uint64_t wakeups = 0;       // guarded by boundaryMutex

// Requests that wait for the next boundary, and how many loops run to serve
// them (both guarded by boundaryMutex).
struct BoundaryRequest {
    std::function<std::string()> work;
    std::function<void(const std::string&)> done;
};
std::deque<BoundaryRequest> requests;
int loopsRunning = 0;

// Runs the requests taken from the queue; called with boundaryMutex held,
// at a boundary. The results go out once the mutex is let go.
using Results = std::vector<std::pair<std::function<void(const std::string&)>, std::string>>;
Results runRequests(std::deque<BoundaryRequest>& taken) {
    Results results;
    for (BoundaryRequest& request : taken) results.emplace_back(std::move(request.done), request.work());
    return results;
}

void handBack(Results& results) {
    for (auto& [done, result] : results)
        if (done) done(result);
}

// The requests queued since the last pass, served at this boundary.
void serveRequests() {
    Results results;
    {
        std::lock_guard boundary(boundaryMutex);
        if (requests.empty()) return;
        std::deque<BoundaryRequest> taken = std::exchange(requests, {});
        results = runRequests(taken);
    }
    handBack(results);
}

// A loop counts as serving requests for as long as it runs; what is still
// queued when the last one ends is served then, at its final boundary.
struct LoopPresence {
    LoopPresence() {
        std::lock_guard boundary(boundaryMutex);
        ++loopsRunning;
    }
    ~LoopPresence() {
        Results results;
        {
            std::lock_guard boundary(boundaryMutex);
            if (--loopsRunning == 0) {
                std::deque<BoundaryRequest> taken = std::exchange(requests, {});
                results = runRequests(taken);
            }
        }
        handBack(results);
    }
    LoopPresence(const LoopPresence&) = delete;
    LoopPresence& operator=(const LoopPresence&) = delete;
};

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
        ++wakeups;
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

}  // namespace

EmulationLoop::EmulationLoop(Core& core)
    : core_(core),
      history_(std::make_unique<RewindHistory>()),
      rewoundPoint_(std::make_unique<MachineState>()),
      movies_(std::make_unique<MovieDeck>()),
      runAhead_(std::make_unique<RunAhead>()),
      takeBack_(std::make_unique<TakeBack>()) {}

EmulationLoop::~EmulationLoop() = default;

// One pass of rewinding: the point before the machine's frame, shown as it
// was (a paused pass draws no layers; restoring has drawn them). At the
// oldest point the picture stays.
void EmulationLoop::stepBack(const PortValues& ports, bool debug, int fps, bool drawn) {
    if (history_->stepBack(core_.frameNumber(), *rewoundPoint_)) core_.restoreState(*rewoundPoint_);
    core_.runFrame(ports, {debug, true, fps, hideFrameRate.load(relaxed), drawn});
}

// A pass that plays: a frame unless paused (or one while paused when an
// advance is asked for), with the movie's input while one plays, recorded
// in the movie and the history, and looked ahead of for run-ahead. A
// paused pass shows the last picture again. Only a picture that will be
// shown is drawn: with run-ahead that is the last frame looked ahead.
void EmulationLoop::play(const PortValues& user, const TentativeInput& tentative, bool debug, int fps, bool drawn) {
    bool paused = wpaused.load(relaxed) != 0;
    if (!paused)
        framesToAdvance_.store(0, relaxed);
    else if (framesToAdvance_.load(relaxed) > 0) {
        framesToAdvance_.fetch_sub(1, relaxed);
        paused = false;
    }
    const bool hide = hideFrameRate.load(relaxed);
    if (paused) {
        core_.runFrame(user, {debug, true, fps, hide, drawn});
        return;
    }
    const int ahead = runAheadFrames.load(relaxed);
    takeBack_->beforeFrame(core_, user, tentative.sure, tentative.held, watched(core_, *movies_, debug));
    const PortValues ports = movies_->beforeFrame(core_, user);
    core_.runFrame(ports, {debug, false, fps, hide, drawn && ahead <= 0});
    movies_->afterFrame(core_, ports);
    takeBack_->afterFrame(tentative.sure, core_.cyclesPerFrame());
    if (recordsHistory.load(relaxed)) history_->recordMachine();
    runAhead_->lookAhead(core_, ports, ahead, fps, hide, drawn);
}

// The frames a take-back hands over run again as they first ran, with
// their sure input, through the movie being recorded (the restore made it
// cut back to their start) and into the history (which forgets them
// first), but unseen and without the console monitor: the pass's own frame,
// which follows, is the one shown.
void EmulationLoop::takeBackIfAsked(const TentativeInput& tentative, bool debug, int fps) {
    std::vector<TakeBack::Frame> frames;
    if (!takeBack_->takeBack(core_, tentative.takeBacks, watched(core_, *movies_, debug), frames)) return;
    history_->dropFrom(core_.frameNumber() + 1);
    const bool hide = hideFrameRate.load(relaxed);
    for (const TakeBack::Frame& frame : frames) {
        core_.setCyclesPerFrame(frame.cycles);
        const PortValues ports = movies_->beforeFrame(core_, frame.sure);
        core_.runFrame(ports, {false, false, fps, hide, false});
        movies_->afterFrame(core_, ports);
        if (recordsHistory.load(relaxed)) history_->recordMachine();
    }
    core_.setCyclesPerFrame(newCpucyclesByFrame.load(relaxed));
}

// Rewinding keeps the history's pace; fast-forward divides the pace by its
// limit, or drops it.
int32_t EmulationLoop::passPeriod() const {
    if (rewinding.load(relaxed)) return kRewindStepPeriod;
    const int32_t period = snoozeTime.load(relaxed);
    if (!fastForward.load(relaxed)) return period;
    const int32_t times = fastForwardTimes.load(relaxed);
    return times == 0 ? 0 : period / times;
}

// Nothing for a pass to do: paused, with no frame to advance and no rewind.
bool EmulationLoop::idle() const {
    return wpaused.load(relaxed) != 0 && framesToAdvance_.load(relaxed) == 0 && rewinding.load(relaxed) == 0;
}

// Waits until the loop has something to do, a wake-up it has not taken, or
// a stop; false for a stop.
bool EmulationLoop::waitForChange() {
    platform::StopWakeup wakeup(boundaryMutex, boundaryChanged);  // outlives the lock below
    std::unique_lock boundary(boundaryMutex);
    blocked_ = true;
    // A request queued for the next boundary (a save asked while paused) is a
    // change too: the pass serves it.
    boundaryChanged.wait(boundary,
                         [&] { return thread_stop_requested() || wakeups != seen_ || !idle() || !requests.empty(); });
    blocked_ = false;
    seen_ = wakeups;
    return !thread_stop_requested();
}

bool EmulationLoop::waiting() const {
    std::lock_guard boundary(boundaryMutex);
    return blocked_ && wakeups == seen_ && idle() && requests.empty();
}

// One frame run at a boundary and, when the sink is shown, drawn and turned
// into its picture. A stop that came first ends the pass: nothing is shown.
EmulationLoop::Pass EmulationLoop::runFrame(FrameSink& sink, InputSource& input, int fps) {
    // Read under the boundary's lock: between frames another thread's work
    // at the boundary (a load of the window's) may put a machine back.
    const auto moves = [this] {
        std::lock_guard boundary(boundaryMutex);
        return core_.moves();
    };
    const MachineMoves before = moves();
    serveRequests();
    if (sink.stopRequested()) return Pass::kStopped;
    if (!(moves() == before) && !showMachine(sink)) return Pass::kStopped;
    if (!startFrame()) return Pass::kStopped;
    const FrameEnd end;
    core_.setCyclesPerFrame(newCpucyclesByFrame.load(relaxed));
    const bool debug = debugOn.load(relaxed) != 0;
    const PortValues ports = input.poll();
    const TentativeInput tentative = input.tentative(ports);
    const bool shown = sink.shown();
    takeBackIfAsked(tentative, debug, fps);
    if (rewinding.load(relaxed))
        stepBack(ports, debug, fps, shown);
    else
        play(ports, tentative, debug, fps, shown);
    if (sink.stopRequested()) return Pass::kStopped;  // the pass is abandoned: nothing shown
    if (!shown) return Pass::kUnseen;
    const FrameSink::Picture picture = sink.picture();
    if (picture.bits) core_.pictureRgb15(picture.bits, picture.pixelsPerRow);
    return Pass::kTurned;
}

// A machine put in place by a request (a state loaded) is shown at once:
// the frame after it may be held by a debugger's stop for as long as the
// user likes, and the picture must not stay the machine's before.
bool EmulationLoop::showMachine(FrameSink& sink) {
    if (!sink.shown()) return true;
    const FrameSink::Picture picture = sink.picture();
    if (picture.bits) core_.pictureRgb15(picture.bits, picture.pixelsPerRow);
    return sink.present();
}

namespace {

// The boundary's work speaks in strings; the loop's callers in Results.
Result atBoundary(const std::function<Result()>& work) {
    return Result{atFrameBoundary([&] { return work().message; })};
}

}  // namespace

Result EmulationLoop::startRecording(bool fromPowerOn, const std::string& path) {
    return atBoundary([&] { return movies_->record(core_, fromPowerOn, path); });
}

Result EmulationLoop::stopRecording(Movie& movie) {
    return atBoundary([&] { return movies_->stopRecording(core_, movie); });
}

Result EmulationLoop::startPlayback(Movie movie) {
    return atBoundary([&] { return movies_->play(core_, std::move(movie)); });
}

void EmulationLoop::stopPlayback() {
    atFrameBoundary([&] {
        movies_->stopPlaying();
        return std::string();
    });
}

double EmulationLoop::meanFrameRate(bigtime_t end) const {
    return tn_meanFrameRate(end - cpuTimeStart.load(relaxed), cpuTotalFrames.load(relaxed));
}

void EmulationLoop::requestFrameAdvance() {
    framesToAdvance_.fetch_add(1, relaxed);
    wake();
}

void EmulationLoop::wake() {
    {
        std::lock_guard boundary(boundaryMutex);
        ++wakeups;
    }
    boundaryChanged.notify_all();
}

void EmulationLoop::setSpeed(thread_id current, int32_t cyclesByFrame, int32_t period) {
    newCpucyclesByFrame.store(cyclesByFrame, relaxed);
    newSnoozeTime.store(period, relaxed);
    thread_info info;
    const bool running = get_thread_info(current, &info) == B_OK && info.state == B_THREAD_RUNNING;
    if (!running) core_.setCyclesPerFrame(cyclesByFrame);
}

void EmulationLoop::stop(thread_id thread) {
    core_.cancelMonitor(true);
    kill_thread(thread);
    core_.cancelMonitor(false);
    // No thread runs now: a budget requested since its last frame applies.
    core_.setCyclesPerFrame(newCpucyclesByFrame.load(relaxed));
}

void EmulationLoop::run(FrameSink& sink, InputSource& input) {
    const LoopPresence presence;
    bigtime_t start = system_time();
    cpuTimeStart.store(start, relaxed);
    cpuTotalFrames.store(0, relaxed);
    uint32_t frames = 0;
    int fps = 0;
    {
        std::lock_guard boundary(boundaryMutex);
        seen_ = wakeups;  // what came before the run is the run's first pass
    }
    bool wanted = true;  // the first pass runs and shows, paused or not
    // Deadlines follow each other by the period, so the time a wake-up comes
    // late is not lost; a pass that overran starts the chain again from now.
    bigtime_t due = start;
    while (!sink.stopRequested()) {
        if (!wanted && idle()) {
            // The figures' clock stops while the loop waits.
            const bigtime_t before = system_time();
            const bool woken = waitForChange();
            due = system_time();
            start += due - before;
            cpuTimeStart.store(start, relaxed);
            if (!woken) break;
            wanted = true;
            continue;
        }
        wanted = false;
        const bigtime_t deadline = due + passPeriod();
        const Pass pass = runFrame(sink, input, fps);
        if (pass == Pass::kStopped) break;
        if (pass == Pass::kTurned && !sink.present()) break;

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

std::string atFrameBoundary(const std::function<std::string()>& work) {
    std::unique_lock boundary(boundaryMutex);
    ++workWaiting;
    const WorkDone done;
    boundaryChanged.wait(boundary, [] { return !frameRunning; });
    return work();
}

// A request queued (a save or load of the window's) wants the boundary as
// much as a caller waiting for it: a stop held inside a frame lets the frame
// end for either, or the request would wait for as long as the stop.
bool frameBoundaryWanted() {
    std::lock_guard boundary(boundaryMutex);
    return workWaiting > 0 || !requests.empty();
}

void requestAtFrameBoundary(std::function<std::string()> work, std::function<void(const std::string&)> done) {
    std::string result;
    {
        std::lock_guard boundary(boundaryMutex);
        if (loopsRunning > 0) {
            requests.push_back({std::move(work), std::move(done)});
            boundaryChanged.notify_all();  // a paused loop waits for it
            return;
        }
        // No loop: no frame can be running, and none starts while we hold this.
        result = work();
    }
    if (done) done(result);
}

void toggleFlag(std::atomic<uint8_t>& flag) { flag.store(uint8_t(~flag.load(relaxed)), relaxed); }

}  // namespace quelvan
