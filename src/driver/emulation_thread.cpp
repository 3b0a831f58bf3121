// The emulation thread, its pacing, and Reset, loadRom and QuitRequested of
// the main window, which start, restart and stop it.
#include "driver/emulation_thread.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/window.h"
#include "board/board.h"
#include "driver/frame.h"
#include "driver/frame_rate.h"
#include "driver/frame_rotate.h"
#include "monitor/monitor.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/view.h"

std::atomic<int32_t> snoozeTime{kPeriodAt60};
std::atomic<int32_t> newSnoozeTime{kPeriodAt60};
std::atomic<int32_t> newCpucyclesByFrame{kCyclesAt60};
std::atomic<uint8_t> wpaused{0};
std::atomic<uint8_t> debugOn{0};
char romPath[kRomPathSize];

std::atomic<bigtime_t> cpuTimeStart{0};
std::atomic<bigtime_t> cpuTimeEnd{0};
std::atomic<uint32_t> cpuTotalFrames{0};

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Goes row by row so that bytes past the picture's width in a row stay untouched. Each 16-bit
// pixel gets the byte twice: 0x12 fills it with 0x1212.
void fillPicture(uint8_t byte) {
    for (int y = 0; y < kPictureHeight; ++y)
        std::memset(reinterpret_cast<uint8_t*>(mBits) + size_t(y) * size_t(mBytesPerRow), byte,
                    kPictureWidth * sizeof(uint16_t));
}

}  // namespace

// The load and the store are two steps, which holds only because a flag has a single writer. 0
// becomes 0xFF and 0xFF becomes 0.
void toggleFlag(std::atomic<uint8_t>& flag) { flag.store(uint8_t(~flag.load(relaxed)), relaxed); }

void setSpeed(thread_id current, int32_t cyclesByFrame, int32_t period) {
    newCpucyclesByFrame.store(cyclesByFrame, relaxed);
    newSnoozeTime.store(period, relaxed);
    thread_info info;
    // A failed lookup counts as not running, so the budget is then set directly here.
    const bool running = get_thread_info(current, &info) == B_OK && info.state == B_THREAD_RUNNING;
    if (!running) cpucycles_by_frame = cyclesByFrame;
}

void copyRotated(const uint16_t* image, uint16_t* bits, int32_t bytesPerRow) {
    tn_rotateFrame(image, bits, bytesPerRow / int32_t(sizeof(uint16_t)));
}



void blankBitmap() { fillPicture(screen->IndexForColor(0, 0, 0, 255)); }

void clearBitmap() { fillPicture(0); }

void stopEmulationThread(thread_id thread) {
    // The cancel is raised first so that a thread waiting in the monitor gets out and can end; it
    // is lowered once the thread is gone, or it would still be up for the next one.
    debuggerCancel(true);
    kill_thread(thread);
    debuggerCancel(false);
    // No thread runs now: a budget requested since its last frame applies.
    cpucycles_by_frame = newCpucyclesByFrame.load(relaxed);
}

thread_id createEmulationThread(void* window) {
    return spawn_thread(TarnixWindow::cpuThread, "cpuThread", B_NORMAL_PRIORITY, window);
}

thread_id startEmulationThread(void* window) {
    const thread_id thread = createEmulationThread(window);
    if (thread >= 0) resume_thread(thread);
    return thread;
}

int32_t TarnixWindow::cpuThread(void* data) {
    auto* window = static_cast<TarnixWindow*>(data);
    const bigtime_t start = system_time();
    cpuTimeStart.store(start, relaxed);
    cpuTotalFrames.store(0, relaxed);
    uint32_t frames = 0;
    int fps = 0;
    // Deadlines follow each other by the period, so the time a wake-up comes
    // late is not lost; a pass that overran starts the chain again from now.
    bigtime_t due = start;
    while (!thread_stop_requested()) {
        // From a due time of 0 the deadline is 16666; waking at 16900 still leaves the next at
        // 33332. A pass that ends at 40000 instead makes it 56666.
        const bigtime_t deadline = due + snoozeTime.load(relaxed);
        cpucycles_by_frame = newCpucyclesByFrame.load(relaxed);
        const uint16_t* image = tn_render(debugOn.load(relaxed) != 0, wpaused.load(relaxed) != 0, fps);
        if (thread_stop_requested()) break;  // the pass is abandoned: nothing drawn
        copyRotated(image, mBits, mBytesPerRow);
        if (!window->Lock()) break;
        mView->DrawBitmap(mOffscreen);
        window->Unlock();

        cpuTotalFrames.store(++frames, relaxed);
        const bigtime_t end = system_time();
        cpuTimeEnd.store(end, relaxed);
        // The mean runs from the thread's start, sleeps included, and goes into the next pass's
        // tn_render.
        fps = int(tn_meanFrameRate(end - start, frames));

        const bigtime_t now = system_time();
        if (deadline - now > 0) {
            snooze(deadline - now);
            due = deadline;
        } else {
            due = now;
        }
        // A new period takes effect from the next pass, as this one's deadline was worked out from
        // the old one.
        const int32_t requested = newSnoozeTime.load(relaxed);
        if (requested != snoozeTime.load(relaxed)) snoozeTime.store(requested, relaxed);
    }
    return 0;
}

void TarnixWindow::Reset() {
    if (!tn_romSetLoaded()) {
        tn_showRomLoadAlert();
        return;
    }
    if (romPath[0] == 0) {
        tn_reset();
        return;
    }
    // The thread has to be gone before the machine is reset and the bitmap blanked; otherwise it
    // could go on running its frame or draw over the black.
    stopEmulationThread(cpuThreadId);
    tn_reset();
    blankBitmap();
    cpuThreadId = startEmulationThread(this);
}

void TarnixWindow::loadRom(const char* path) {
    if (!tn_romSetLoaded()) {
        tn_showRomLoadAlert();
        return;
    }
    // Has to precede Reset, which looks at romPath to choose whether to restart the thread. A path
    // over 1023 characters is cut, but still terminated.
    std::snprintf(romPath, sizeof romPath, "%s", path ? path : "");
    Reset();
    romInfoItem->SetEnabled(true);
    tmpMenu->SetEnabled(true);
    tmpMenu2->SetEnabled(true);
}

bool TarnixWindow::QuitRequested() {
    // Stopping first makes the frame count final; with no frame finished there is no mean to
    // print.
    stopEmulationThread(cpuThreadId);
    quitFlag = true;
    const bigtime_t end = system_time();
    cpuTimeEnd.store(end, relaxed);
    const uint32_t frames = cpuTotalFrames.load(relaxed);
    if (frames != 0) {
        std::printf("Average fps : %f\n", tn_meanFrameRate(end - cpuTimeStart.load(relaxed), frames));
        std::fflush(stdout);
    }
    be_app->PostMessage(B_QUIT_REQUESTED);
    return BWindow::QuitRequested();
}
