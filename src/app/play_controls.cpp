#include "app/play_controls.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "app/emulation_control.h"
#include "app/window_lock.h"
#include "loop/emulation_loop.h"
#include "loop/screenshot.h"
#include "toolkit/window_keys.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

void showScreenshotFailure(TarnixWindow* window, const std::string& why) {
    showWarning(window, "Screenshot", "The screenshot was not saved.\n" + why);
}

// The picture is taken at a frame boundary: waited for without the lock.
void takeScreenshot(TarnixWindow* window) {
    if (romPath[0] == 0) {
        showScreenshotFailure(window, "Nothing is running yet: boot a ROM set first.");
        return;
    }
    std::string path, why;
    {
        const WindowLockReleased released(window);
        why = saveScreenshot(path);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "Screenshot not saved: %s\n", why.c_str());
        showScreenshotFailure(window, why);
        return;
    }
    std::fprintf(stderr, "Screenshot saved to %s\n", path.c_str());
}

void keyDown(TarnixWindow* window, WindowKey key) {
    switch (key) {
    case kWindowKeyTab:
        emulationLoop().fastForward.store(1, relaxed);
        break;
    case kWindowKeyBackspace:
        emulationLoop().rewinding.store(1, relaxed);
        break;
    case kWindowKeyF6:
        if (emulationLoop().wpaused.load(relaxed) != 0) emulationLoop().requestFrameAdvance();
        break;
    case kWindowKeyF12:
        takeScreenshot(window);
        break;
    case kWindowKeys:
        break;
    }
}

void keyUp(WindowKey key) {
    if (key == kWindowKeyTab) emulationLoop().fastForward.store(0, relaxed);
    if (key == kWindowKeyBackspace) emulationLoop().rewinding.store(0, relaxed);
}

}  // namespace

bool handlePlayControl(TarnixWindow* window, uint32_t what) {
    if (what >= kMsgWindowKeyDown && what < kMsgWindowKeyDown + kWindowKeys) {
        keyDown(window, WindowKey(what - kMsgWindowKeyDown));
        return true;
    }
    if (what >= kMsgWindowKeyUp && what < kMsgWindowKeyUp + kWindowKeys) {
        keyUp(WindowKey(what - kMsgWindowKeyUp));
        return true;
    }
    return false;
}
