// What passes between the debugger window's thread and the emulation
// thread: the stop handler, which holds a stopped frame until the window
// says how the machine goes on, and the live snapshots of the machine the
// emulation thread takes between frames for the window's views.
//
// The window reads and changes the machine only while it is stopped here
// (inside withStopped), or from a snapshot. A stop waits on a condition
// variable that the loop's stop (quit, free ROM, a reset) wakes too, and
// lets its frame go on when other work waits for the frame's end (a save
// state from the main window), stopping again at the next frame's first
// step, so that nothing waits for a frame that never ends. While the window
// is closed, a stop goes to the console monitor instead. A snapshot is
// taken at most 30 times a second, only while the window wants one, and
// never waits: when the window is reading the last one, the frame skips it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/debugger_seam.h"
#include "core/core.h"
#include "host/kernel.h"

class EmulationControl;

namespace quelvan {

// The machine as the views show it.
struct MachineSnapshot {
    Z80Context registers{};
    std::array<uint8_t, 65536> memory{};  // as the CPU's reads see it
    std::array<uint8_t, 256> ioWrites{};
    std::vector<uint8_t> bankedRom;
    std::array<uint16_t, 1024> palette{};
    std::vector<uint16_t> layers[3];  // by LayerCache
    std::vector<uint8_t> tiles[2];    // upper, lower background
    std::vector<uint8_t> font;
    uint64_t frame = 0;
    int bank = -1;  // shown at F000-F7FF
};

void takeSnapshot(const Core& core, MachineSnapshot& snapshot);

class DebugLink final : public FrameObserver {
public:
    // `notify` is called on the emulation thread when a stop starts and
    // when it ends; it may only post to the window's thread.
    DebugLink(EmulationControl& emulation, std::function<void()> notify);
    // After the emulation thread has stopped: gives stops back to the
    // console monitor.
    ~DebugLink() override;
    DebugLink(const DebugLink&) = delete;
    DebugLink& operator=(const DebugLink&) = delete;

    Core& core();

    // Window thread. Runs `work` if the machine is stopped here, with the
    // stop's reason; false when it is not.
    bool withStopped(const std::function<void(const StopReason&)>& work);
    // Lets a stopped machine go on, after `how` (a debug_session call) has
    // set the way; nothing when it is not stopped.
    void resume(const std::function<void()>& how);
    // Runs `work` with the machine held: at once while stopped, else at a
    // frame boundary. False (and nothing run) while the console monitor
    // holds the machine (Debug mode, or a stop passed to it), which a frame
    // boundary would wait for.
    [[nodiscard]] bool hold(const std::function<void()>& work);
    // Break: stops the machine at its next instruction; false (nothing
    // asked) while the console monitor holds the machine, as for hold.
    [[nodiscard]] bool breakNow();
    // Whether the emulation thread is to take snapshots.
    void wantSnapshots(bool wanted);
    // Window thread: whether the window is open. While it is closed, stops
    // go to the console monitor, as they would without a window.
    void setWindowOpen(bool open) { windowOpen_.store(open); }
    // Swaps in the newest snapshot when there is one since the last call.
    bool takeSnapshotInto(std::unique_ptr<MachineSnapshot>& mine);

    void frameShown(Core& core) override;

private:
    void stop(const StopReason& reason);
    // True when the wait ended for work waiting at the frame's end.
    bool waitForCommand(const StopReason& reason);

    EmulationControl& emulation_;
    std::function<void()> notify_;

    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopped_ = false;     // guarded by stopMutex_
    bool resumed_ = false;     // guarded by stopMutex_
    StopReason reason_;        // guarded by stopMutex_
    bool yielding_ = false;    // emulation thread only
    bool handlerSet_ = false;  // window thread only

    std::atomic<bool> snapshotsWanted_{false};
    std::atomic<bool> windowOpen_{false};
    std::mutex snapshotMutex_;
    std::unique_ptr<MachineSnapshot> latest_;  // guarded by snapshotMutex_
    bool fresh_ = false;                       // guarded by snapshotMutex_
    bigtime_t lastSnapshot_ = 0;               // emulation thread only
};

}  // namespace quelvan
