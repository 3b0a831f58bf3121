#include "app/play_controls.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "app/emulation_control.h"
#include "driver/emulation_loop.h"
#include "driver/screenshot.h"
#include "platform/alert.h"
#include "platform/window_keys.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

void showScreenshotFailure(const std::string& why) {
    const std::string text = "The screenshot was not saved.\n" + why;
    (new BAlert("Screenshot", text.c_str(), "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

void takeScreenshot() {
    if (romPath[0] == 0) {
        showScreenshotFailure("Nothing is running yet: boot a ROM set first.");
        return;
    }
    std::string path;
    if (const std::string why = saveScreenshot(path); !why.empty()) {
        std::fprintf(stderr, "Screenshot not saved: %s\n", why.c_str());
        showScreenshotFailure(why);
        return;
    }
    std::fprintf(stderr, "Screenshot saved to %s\n", path.c_str());
}

void keyDown(WindowKey key) {
    switch (key) {
    case kWindowKeyTab:
        fastForward.store(1, relaxed);
        break;
    case kWindowKeyBackspace:
        rewinding.store(1, relaxed);
        break;
    case kWindowKeyF6:
        if (wpaused.load(relaxed) != 0) requestFrameAdvance();
        break;
    case kWindowKeyF12:
        takeScreenshot();
        break;
    case kWindowKeys:
        break;
    }
}

void keyUp(WindowKey key) {
    if (key == kWindowKeyTab) fastForward.store(0, relaxed);
    if (key == kWindowKeyBackspace) rewinding.store(0, relaxed);
}

}  // namespace

bool handlePlayControl(uint32_t what) {
    if (what >= kMsgWindowKeyDown && what < kMsgWindowKeyDown + kWindowKeys) {
        keyDown(WindowKey(what - kMsgWindowKeyDown));
        return true;
    }
    if (what >= kMsgWindowKeyUp && what < kMsgWindowKeyUp + kWindowKeys) {
        keyUp(WindowKey(what - kMsgWindowKeyUp));
        return true;
    }
    return false;
}
