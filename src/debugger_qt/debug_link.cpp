#include "debugger_qt/debug_link.h"

#include <chrono>

#include "app/emulation_control.h"
#include "debug/debug_session.h"
#include "loop/emulation_loop.h"

namespace quelvan {

namespace {

// In microseconds, as system_time counts: 33,333 between two snapshots.
constexpr bigtime_t kSnapshotPeriod = 1'000'000 / 30;
// How often a stop looks whether other work waits for the frame's end.
constexpr auto kBoundaryPoll = std::chrono::milliseconds(20);
constexpr size_t kLayerCount = 3;

template <typename T>
void copySpan(std::span<const T> from, std::vector<T>& to) {
    to.assign(from.begin(), from.end());
}

}  // namespace

void takeSnapshot(const Core& core, MachineSnapshot& snapshot) {
    snapshot.registers = core.registers();
    // Counted in size_t because a uint16_t would wrap from 65535 to 0 and the loop would never
    // end.
    for (size_t address = 0; address < snapshot.memory.size(); ++address)
        snapshot.memory[address] = core.readMemory(uint16_t(address));
    std::span<const uint8_t> io = core.ioWrites();
    std::copy(io.begin(), io.end(), snapshot.ioWrites.begin());
    copySpan(core.bankedRom(), snapshot.bankedRom);
    std::span<const uint16_t> palette = core.paletteRam();
    std::copy(palette.begin(), palette.end(), snapshot.palette.begin());
    for (size_t layer = 0; layer < kLayerCount; ++layer)
        copySpan(core.layerCache(LayerCache(layer)), snapshot.layers[layer]);
    copySpan(core.backgroundTiles(LayerCache::kUpperBackground), snapshot.tiles[0]);
    copySpan(core.backgroundTiles(LayerCache::kLowerBackground), snapshot.tiles[1]);
    copySpan(core.font(), snapshot.font);
    snapshot.frame = core.frameNumber();
    snapshot.bank = core.selectedBank();
}

DebugLink::DebugLink(EmulationControl& emulation, std::function<void()> notify)
    : emulation_(emulation), notify_(std::move(notify)), latest_(std::make_unique<MachineSnapshot>()) {
    // Set with the machine held, as the session asks; while the console
    // monitor of Debug mode holds it, stops still go to the monitor, and
    // every later hold tries again.
    (void)hold([] {});
    emulation_.setFrameObserver(this);
}

DebugLink::~DebugLink() { setStopHandler({}); }

Core& DebugLink::core() { return emulation_.core(); }

void DebugLink::stop(const StopReason& reason) {
    // Letting the frame reach its end for waiting work, or ending: no stop.
    if (yielding_ || thread_stop_requested()) {
        continueRun();
        return;
    }
    if (!windowOpen_.load()) {
        passStopOn(reason);
        return;
    }
    if (waitForCommand(reason)) {
        yielding_ = true;
        continueRun();
    }
    if (thread_stop_requested()) continueRun();
    notify_();
}

bool DebugLink::waitForCommand(const StopReason& reason) {
    platform::StopWakeup wakeup(stopMutex_, stopWake_);  // outlives the lock below
    std::unique_lock lock(stopMutex_);
    stopped_ = true;
    resumed_ = false;
    reason_ = reason;
    notify_();
    bool yield = false;
    // The wait gives up the mutex, so the window's calls get in between; the conditions are tested
    // again after each wake, since a timeout or a spurious wake proves nothing.
    while (!resumed_ && !thread_stop_requested() && !yield) {
        stopWake_.wait_for(lock, kBoundaryPoll);
        // A command already given wins over work waiting for the frame's end.
        yield = !resumed_ && frameBoundaryWanted();
    }
    stopped_ = false;
    return yield;
}

bool DebugLink::withStopped(const std::function<void(const StopReason&)>& work) {
    // Held through the whole of `work`, so the machine cannot go on meanwhile; `work` must not
    // call withStopped, resume or hold, which would lock the same mutex again.
    std::lock_guard lock(stopMutex_);
    if (!stopped_) return false;
    work(reason_);
    return true;
}

void DebugLink::resume(const std::function<void()>& how) {
    std::lock_guard lock(stopMutex_);
    // A second command before the emulation thread wakes is dropped; the first has set the way.
    if (!stopped_ || resumed_) return;
    how();
    resumed_ = true;
    stopWake_.notify_all();
}

bool DebugLink::hold(const std::function<void()>& work) {
    const auto held = [&] {
        if (!handlerSet_) setStopHandler([this](const StopReason& reason) { stop(reason); });
        handlerSet_ = true;
        work();
    };
    if (withStopped([&](const StopReason&) { held(); })) return true;
    if (emulation_.running() && (emulation_.loop().debugOn.load() != 0 || EmulationControl::monitorWaits()))
        return false;
    atFrameBoundary([&] {
        held();
        return std::string();
    });
    return true;
}

// A paused machine runs no instruction until play resumes, so the stop
// would wait for that: its next instruction is the next frame's first, and
// that frame runs now as a frame advance does (dropped while playing), the
// pause staying as it was once the frame ends.
bool DebugLink::breakNow() {
    if (!hold([] { stepInstructions(1); })) return false;
    emulation_.loop().requestFrameAdvance();
    return true;
}

void DebugLink::wantSnapshots(bool wanted) { snapshotsWanted_.store(wanted); }

bool DebugLink::takeSnapshotInto(std::unique_ptr<MachineSnapshot>& mine) {
    std::lock_guard lock(snapshotMutex_);
    if (!fresh_) return false;
    // Trades buffers without copying: the caller's old snapshot becomes the one filled next.
    std::swap(latest_, mine);
    fresh_ = false;
    return true;
}

void DebugLink::frameShown(Core& core) {
    if (yielding_) {
        // The work the frame went on for has had its boundary: stop again
        // where the machine is now.
        yielding_ = false;
        stepInstructions(1);
    }
    if (!snapshotsWanted_.load()) return;
    const bigtime_t now = system_time();
    if (now - lastSnapshot_ < kSnapshotPeriod) return;
    std::unique_lock lock(snapshotMutex_, std::try_to_lock);
    if (!lock) return;
    if (!latest_) latest_ = std::make_unique<MachineSnapshot>();
    takeSnapshot(core, *latest_);
    fresh_ = true;
    lastSnapshot_ = now;
}

}  // namespace quelvan
