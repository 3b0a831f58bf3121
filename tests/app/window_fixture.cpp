/*
 * Builds a whole application around each test, over a ROM set written once per suite into a
 * temporary directory. SetUp wipes the stored settings and saved states before starting the
 * application; restart ends and starts it without that wipe, so both carry over. The other helpers
 * post commands, query threads and read back what the window holds.
 */
#include "window_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/emulation_control.h"
#include "app/keyboard_config.h"
#include "app/options.h"
#include "board/board.h"
#include "core/frame_rotate.h"
#include "loop/emulation_loop.h"
#include "test_roms.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/view.h"
#include "toolkit_console/console_backend.h"

std::string WindowTest::romDir;

namespace {

// What a new process starts with that the window does not make anew: the
// board's cycle budget. The stored settings are left as they are.
void restoreStartValues(EmulationControl& emulation) { emulation.setSpeed(quelvan::kCyclesAt60, quelvan::kPeriodAt60); }

}  // namespace

void WindowTest::SetUpTestSuite() {
    romDir = makeTempDir("app");
    ASSERT_FALSE(romDir.empty());
    ASSERT_TRUE(writeTestRomSet(romDir));
    // The state slots go to a folder of the tests' own, never the user's.
    setenv("XDG_DATA_HOME", (romDir + "/data").c_str(), 1);
}

void WindowTest::TearDownTestSuite() {
    if (!romDir.empty()) std::filesystem::remove_all(romDir);
}

void WindowTest::SetUp() {
    platform::console::clearSettings();
    platform::console::setScreenFrame(kConsoleScreen);
    std::filesystem::remove_all(romDir + "/data");
    startApp();
}

void WindowTest::startApp() {
    app = new TarnixApp(LaunchOptions{}, romDir + "/quelvan");
    app->ReadyToRun();
    window = app->mWindow;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(tn_romSetLoaded()) << "the test ROM set did not load";
    restoreStartValues(emulation());
}

void WindowTest::TearDown() { endApp(); }

void WindowTest::endApp() {
    // A test may already have posted the quit itself, and window is still null if start-up failed
    // early; neither case gets a second message.
    if (window && !window->IsClosed()) window->PostMessage(B_QUIT_REQUESTED);
    delete app;
    app = nullptr;
    window = nullptr;
}

void WindowTest::restart() {
    endApp();
    startApp();
}

void WindowTest::post(uint32_t what) { window->PostMessage(what); }

// Once a thread has ended, get_thread_info fails, so the answer is false, not an error.
bool WindowTest::isRunning(thread_id thread) {
    thread_info info;
    return get_thread_info(thread, &info) == B_OK && info.state == B_THREAD_RUNNING;
}

bool WindowTest::isSuspended(thread_id thread) {
    thread_info info;
    return get_thread_info(thread, &info) == B_OK && info.state == B_THREAD_SUSPENDED;
}

bool WindowTest::exists(thread_id thread) {
    thread_info info;
    return get_thread_info(thread, &info) == B_OK;
}

const char* WindowTest::markedLabel(int function) const {
    // Submenus sit one place after their function number: function 0 reads menus[1].
    BMenuItem* marked = keyboard().menus[function + 1]->FindMarked();
    return marked ? marked->Label() : "";
}

bool WindowTest::pictureIsBlack() const {
    for (int y = 0; y < kPictureHeight; ++y) {
        // mBytesPerRow counts bytes but mBits points to 16-bit pixels, hence the halving: a
        // 1024-byte row advances 512 pixels.
        const uint16_t* row = picture().mBits + y * (picture().mBytesPerRow / 2);
        for (int x = 0; x < kPictureWidth; ++x)
            if (row[x] != 0) return false;
    }
    return true;
}

// Polls every 200 microseconds with no time limit, returning at once when nothing is pending.
void WindowTest::waitForStateRequests() {
    while (window->stateSlots().pending() > 0) snooze(200);
}
