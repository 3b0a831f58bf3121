/*
 * Turns the window's key and menu messages into changes of the emulation loop: fast-forward and
 * its speed, rewinding, frame advance and screenshots. handlePlayControl sorts a message by its
 * code range and passes it to the speed choice, keyDown or keyUp. The keys mostly set atomic
 * fields of the loop and then wake it, so the window does not wait for a frame. A screenshot goes
 * the other way: the loop's picture comes back to the window as a posted task, which writes the
 * file.
 */
#include "app/play_controls.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/app_settings.h"
#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/window_lock.h"
#include "app/window_tasks.h"
#include "loop/emulation_loop.h"
#include "loop/screenshot.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"
#include "toolkit/window_keys.h"

namespace {

namespace fs = std::filesystem;

// Enough for flags that each stand alone. It orders no other memory, so a flag stored this way
// must not announce that other data is ready.
constexpr auto relaxed = std::memory_order_relaxed;

// Fast-forward speed's items in order, by times the chosen speed (0:
// unlimited), with their labels.
constexpr int kFastForwardTimes[] = {2, 3, 4, 0};
// Paired with the times by index, so both arrays need the same order and length. A speed above 4
// also needs the bound in isFastForwardSpeedCommand raised.
constexpr const char* kFastForwardLabels[] = {"2x", "3x", "4x", "Unlimited"};

bool offered(int times) {
    for (int each : kFastForwardTimes)
        if (each == times) return true;
    return false;
}

// The code is the first one plus the times, so offsets 0, 2, 3 and 4 pass and 1 is turned down.
// The first comparison keeps the unsigned subtraction from wrapping.
bool isFastForwardSpeedCommand(uint32_t what) {
    return what >= kCmdFastForwardSpeedFirst && what - kCmdFastForwardSpeedFirst <= 4 &&
           offered(int(what - kCmdFastForwardSpeedFirst));
}

void showScreenshotFailure(BWindow& window, const std::string& why) {
    showWarning(&window, "Screenshot", "The screenshot was not saved.\n" + why);
}

// On the window's thread, once the boundary has handed the picture back.
void writeShot(BWindow& window, const ScreenshotPicture& picture) {
    std::string path;
    // An empty message means success, and only then is the path used.
    if (const std::string why = writeScreenshot(picture, path).message; !why.empty()) {
        std::fprintf(stderr, "Screenshot not saved: %s\n", why.c_str());
        showScreenshotFailure(window, why);
        return;
    }
    std::fprintf(stderr, "Screenshot saved to %s\n", path.c_str());
    window.ShowOnScreenMessage("Screenshot saved: " + fs::path(path).filename().string());
}

// The picture is taken at the next frame boundary, never waited for.
void takeScreenshot(BWindow& window, const EmulationControl& emulation) {
    if (!emulation.booted()) {
        showScreenshotFailure(window, "Nothing is running yet: boot a ROM set first.");
        return;
    }
    // The task holds a share of the picture, which keeps it alive until it is written. The window
    // is held by plain address and must still exist when the callback runs.
    requestScreenshotPicture([target = &window](std::shared_ptr<const ScreenshotPicture> picture) {
        quelvan::postWindowTask(*target, [target, picture] { writeShot(*target, *picture); });
    });
}

void keyDown(BWindow& window, EmulationControl& emulation, WindowKey key) {
    quelvan::EmulationLoop& loop = emulation.loop();
    switch (key) {
    case kWindowKeyTab:
        loop.fastForward.fetch_or(quelvan::EmulationLoop::kFastForwardHeld, relaxed);
        loop.wake();
        if (emulation.booted()) window.ShowOnScreenMessage("Fast-forward");
        break;
    case kWindowKeyGrave: {
        // fetch_xor returns the bits from before the flip: a clear latch bit there means that
        // fast-forward is now on. The held bit is left as it was.
        const uint8_t before = loop.fastForward.fetch_xor(quelvan::EmulationLoop::kFastForwardLatched, relaxed);
        loop.wake();
        const bool on = (before & quelvan::EmulationLoop::kFastForwardLatched) == 0;
        if (emulation.booted()) window.ShowOnScreenMessage(on ? "Fast-forward on" : "Fast-forward off");
        break;
    }
    case kWindowKeyBackspace:
        loop.rewinding.store(1, relaxed);
        loop.wake();
        break;
    case kWindowKeyF6:
        if (loop.wpaused.load(relaxed) != 0)
            loop.requestFrameAdvance();
        else if (emulation.running())
            window.ShowOnScreenMessage("Frame advance works while paused");
        break;
    case kWindowKeyF12:
        takeScreenshot(window, emulation);
        break;
    default:  // the quick-state keys are the state slots' (app/state_slots.h)
        break;
    }
}

void keyUp(quelvan::EmulationLoop& loop, WindowKey key) {
    // Clears the held bit alone, so letting go of Tab does not end a latched fast-forward.
    if (key == kWindowKeyTab) loop.fastForward.fetch_and(uint8_t(~quelvan::EmulationLoop::kFastForwardHeld), relaxed);
    if (key == kWindowKeyBackspace) loop.rewinding.store(0, relaxed);
    loop.wake();
}

}  // namespace

namespace quelvan {

BMenu* fastForwardSpeedMenu() {
    auto* menu = new BMenu("Fast-forward speed", B_ITEMS_IN_COLUMN);
    for (size_t i = 0; i < std::size(kFastForwardTimes); ++i) {
        auto* item = new BMenuItem(kFastForwardLabels[i],
                                   new BMessage(kCmdFastForwardSpeedFirst + uint32_t(kFastForwardTimes[i])));
        menu->AddItem(item);
    }
    return menu;
}

void chooseFastForwardSpeed(BWindow& window, EmulationControl& emulation, int times) {
    // A value not in the list, such as 1, becomes unlimited, and that is also what gets stored.
    if (!offered(times)) times = 0;
    emulation.loop().fastForwardTimes.store(uint8_t(times), relaxed);
    if (BMenuBar* bar = window.KeyMenuBar())
        for (int each : kFastForwardTimes)
            if (BMenuItem* item = bar->FindItem(kCmdFastForwardSpeedFirst + uint32_t(each)))
                item->SetMarked(each == times);
    storeInteger(kFastForwardSpeedSetting, times);
}

}  // namespace quelvan

bool handlePlayControl(BWindow& window, EmulationControl& emulation, uint32_t what) {
    if (isFastForwardSpeedCommand(what)) {
        quelvan::chooseFastForwardSpeed(window, emulation, int(what - kCmdFastForwardSpeedFirst));
        return true;
    }
    // Every key code in the range is answered with true, even one keyDown ignores, so false from
    // here cannot be used to pass on the quick-state keys.
    if (what >= kMsgWindowKeyDown && what < kMsgWindowKeyDown + kWindowKeys) {
        keyDown(window, emulation, WindowKey(what - kMsgWindowKeyDown));
        return true;
    }
    if (what >= kMsgWindowKeyUp && what < kMsgWindowKeyUp + kWindowKeys) {
        keyUp(emulation.loop(), WindowKey(what - kMsgWindowKeyUp));
        return true;
    }
    return false;
}
