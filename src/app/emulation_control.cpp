#include "app/emulation_control.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/commands.h"
#include "core/core.h"
#include "host/gamepad.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "toolkit/message.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// The window the emulation thread running now reports to. The monitor's
// observer is a plain function called on that thread, so it finds its
// window here; each emulation thread sets it for its own life.
thread_local BWindow* threadWindow = nullptr;

// The emulation thread tells the window when the monitor waits; the title
// changes on the window's thread.
std::atomic<bool> monitorWaitsNow{false};

void monitorWaiting(bool waiting) {
    monitorWaitsNow.store(waiting);
    if (threadWindow) threadWindow->PostMessage(waiting ? kMsgMonitorWaiting : kMsgMonitorDone);
}

}  // namespace

bool EmulationControl::monitorWaits() { return monitorWaitsNow.load(); }

namespace {

// The board is one: a second handle is a fault of the program itself.
std::unique_ptr<quelvan::Core> acquireCore() {
    std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    if (!core) {
        std::fprintf(stderr, "quelvan: the board is already held by another front end\n");
        std::abort();
    }
    return core;
}

// The loop's frames go into the window's bitmap and are drawn into its view
// with the window locked, while the window can be seen. A stop makes Lock()
// give up, which ends the loop.
class WindowSink final : public quelvan::FrameSink {
public:
    WindowSink(BWindow& window, WindowPicture& picture, quelvan::Core& core,
               const std::atomic<quelvan::FrameObserver*>& observer, const std::atomic<bool>& shown)
        : window_(window), picture_(picture), core_(core), observer_(observer), shown_(shown) {}
    Picture picture() override { return {picture_.mBits, int(picture_.mBytesPerRow / int32_t(sizeof(uint16_t)))}; }
    bool present() override {
        if (!window_.Lock()) return false;
        picture_.mView->DrawBitmap(picture_.mOffscreen.get());
        window_.Unlock();
        if (quelvan::FrameObserver* observer = observer_.load()) observer->frameShown(core_);
        return true;
    }
    bool stopRequested() override { return thread_stop_requested(); }
    bool shown() override { return shown_.load(relaxed); }

private:
    BWindow& window_;
    WindowPicture& picture_;
    quelvan::Core& core_;
    const std::atomic<quelvan::FrameObserver*>& observer_;
    const std::atomic<bool>& shown_;
};

// The keys the window reports and the pad, through the input mapping; a
// tentative key (Alt, until it turns out to open a menu) is told apart.
class KeysAndPad final : public quelvan::InputSource {
public:
    quelvan::PortValues poll() override {
        const quelvan::KeyboardPoll keys = quelvan::pollKeyboard();
        const uint16_t pad = platform::pollGamepad();
        tentative_ = {quelvan::portValuesOf(keys.sure, pad), keys.tentativeHeld, keys.takeBacks};
        return quelvan::portValuesOf(keys.keys, pad);
    }
    quelvan::TentativeInput tentative(const quelvan::PortValues&) override { return tentative_; }

private:
    quelvan::TentativeInput tentative_;
};

}  // namespace

WindowPicture::WindowPicture() = default;
WindowPicture::~WindowPicture() = default;

EmulationControl::EmulationControl(BWindow& window, WindowPicture& picture)
    : window_(window), picture_(picture), core_(acquireCore()), loop_(*core_) {
    blankBitmap();
    createThread();
    core_->setMonitorWaitObserver(monitorWaiting);
}

EmulationControl::~EmulationControl() {
    loop_.stop(cpuThreadId_);
    core_->setMonitorWaitObserver(nullptr);
}

void EmulationControl::fillPicture(uint8_t byte) {
    for (int y = 0; y < kPictureHeight; ++y)
        std::memset(reinterpret_cast<uint8_t*>(picture_.mBits) + size_t(y) * size_t(picture_.mBytesPerRow), byte,
                    kPictureWidth * sizeof(uint16_t));
}

void EmulationControl::blankBitmap() { fillPicture(picture_.screen->IndexForColor(0, 0, 0, 255)); }

void EmulationControl::clearBitmap() { fillPicture(0); }

// The create operation: a new thread, not started (a negative id when
// creating it failed).
void EmulationControl::createThread() {
    started_ = false;
    cpuThreadId_ = spawn_thread(cpuThread, "cpuThread", B_NORMAL_PRIORITY, this);
}

// The start operation: a new thread, started unless creating it failed.
void EmulationControl::startThread() {
    createThread();
    if (cpuThreadId_ >= 0) resume_thread(cpuThreadId_);
    started_ = cpuThreadId_ >= 0;
}

int32_t EmulationControl::cpuThread(void* data) {
    auto* control = static_cast<EmulationControl*>(data);
    threadWindow = &control->window_;
    WindowSink sink(control->window_, control->picture_, *control->core_, control->frameObserver_, control->shown_);
    KeysAndPad input;
    control->loop_.run(sink, input);
    threadWindow = nullptr;
    return 0;
}

bool EmulationControl::boot(const char* path) {
    if (!core_->romSetLoaded()) {
        core_->showRomLoadFailure();
        return false;
    }
    std::snprintf(romPath_, sizeof romPath_, "%s", path ? path : "");
    Reset();
    return true;
}

void EmulationControl::Reset() {
    if (!core_->romSetLoaded()) {
        core_->showRomLoadFailure();
        return;
    }
    if (!booted()) {
        core_->reset();
        return;
    }
    loop_.stop(cpuThreadId_);
    core_->reset();
    blankBitmap();
    startThread();
}

void EmulationControl::startFromLoadedState() {
    loop_.stop(cpuThreadId_);
    startThread();
}

void EmulationControl::freeRom() {
    if (!booted()) return;
    loop_.stop(cpuThreadId_);
    core_->clearSymbols();
    clearBitmap();
    // No frame will draw it now: the window shows the black itself.
    picture_.mView->DrawBitmap(picture_.mOffscreen.get());
    createThread();
}

void EmulationControl::setSpeed(int32_t cyclesByFrame, int32_t period) {
    loop_.setSpeed(cpuThreadId_, cyclesByFrame, period);
}

void EmulationControl::setShown(bool shown) {
    shown_.store(shown, relaxed);
    loop_.wake();
}

void EmulationControl::quit() {
    loop_.stop(cpuThreadId_);
    const bigtime_t end = system_time();
    loop_.cpuTimeEnd.store(end, relaxed);
    if (loop_.cpuTotalFrames.load(relaxed) == 0) return;
    std::printf("Average fps : %f\n", loop_.meanFrameRate(end));
    std::fflush(stdout);
}
