#include "app/emulation_control.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/state_slots.h"
#include "app/tarnix_window.h"
#include "core/core.h"
#include "input/input.h"
#include "loop/emulation_loop.h"
#include "toolkit/application.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/view.h"

char romPath[kRomPathSize];

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Changed and read on the window's thread only.
bool started = false;

void fillPicture(uint8_t byte) {
    for (int y = 0; y < kPictureHeight; ++y)
        std::memset(reinterpret_cast<uint8_t*>(mBits) + size_t(y) * size_t(mBytesPerRow), byte,
                    kPictureWidth * sizeof(uint16_t));
}

// The loop's frames go into the window's bitmap and are drawn into its view
// with the window locked. A stop makes Lock() give up, which ends the loop.
class WindowSink final : public quelvan::FrameSink {
public:
    explicit WindowSink(TarnixWindow* window) : window_(window) {}
    Picture picture() override { return {mBits, int(mBytesPerRow / int32_t(sizeof(uint16_t)))}; }
    bool present() override {
        if (!window_->Lock()) return false;
        mView->DrawBitmap(mOffscreen);
        window_->Unlock();
        return true;
    }
    bool stopRequested() override { return thread_stop_requested(); }

private:
    TarnixWindow* window_;
};

// The keys the window reports and the pad, through the input mapping.
class KeysAndPad final : public quelvan::InputSource {
public:
    quelvan::PortValues poll() override { return quelvan::pollInputPorts(); }
};

}  // namespace

quelvan::Core& emulationCore() {
    // Never given back: the emulation thread may use it until the end.
    static quelvan::Core* const core = quelvan::Core::acquire().release();
    return *core;
}

quelvan::EmulationLoop& emulationLoop() {
    static quelvan::EmulationLoop* const loop = new quelvan::EmulationLoop(emulationCore());
    return *loop;
}

void blankBitmap() { fillPicture(screen->IndexForColor(0, 0, 0, 255)); }

void clearBitmap() { fillPicture(0); }

thread_id createEmulationThread(void* window) {
    started = false;
    return spawn_thread(TarnixWindow::cpuThread, "cpuThread", B_NORMAL_PRIORITY, window);
}

thread_id startEmulationThread(void* window) {
    const thread_id thread = createEmulationThread(window);
    if (thread >= 0) resume_thread(thread);
    started = thread >= 0;
    return thread;
}

bool emulationRunning() { return started; }

int32_t TarnixWindow::cpuThread(void* data) {
    WindowSink sink(static_cast<TarnixWindow*>(data));
    KeysAndPad input;
    emulationLoop().run(sink, input);
    return 0;
}

void TarnixWindow::Reset() {
    quelvan::Core& core = emulationCore();
    if (!core.romSetLoaded()) {
        core.showRomLoadFailure();
        return;
    }
    if (romPath[0] == 0) {
        core.reset();
        return;
    }
    emulationLoop().stop(cpuThreadId);
    core.reset();
    blankBitmap();
    cpuThreadId = startEmulationThread(this);
}

void TarnixWindow::startFromLoadedState() {
    emulationLoop().stop(cpuThreadId);
    cpuThreadId = startEmulationThread(this);
}

void TarnixWindow::loadRom(const char* path) {
    if (!emulationCore().romSetLoaded()) {
        emulationCore().showRomLoadFailure();
        return;
    }
    std::snprintf(romPath, sizeof romPath, "%s", path ? path : "");
    Reset();
    romInfoItem->SetEnabled(true);
    tmpMenu->SetEnabled(true);
    tmpMenu2->SetEnabled(true);
    refreshStateSlotLabels();
}

bool TarnixWindow::QuitRequested() {
    quelvan::EmulationLoop& loop = emulationLoop();
    loop.stop(cpuThreadId);
    quitFlag = true;
    const bigtime_t end = system_time();
    loop.cpuTimeEnd.store(end, relaxed);
    const uint32_t frames = loop.cpuTotalFrames.load(relaxed);
    if (frames != 0) {
        std::printf("Average fps : %f\n", loop.meanFrameRate(end));
        std::fflush(stdout);
    }
    be_app->PostMessage(B_QUIT_REQUESTED);
    return BWindow::QuitRequested();
}
