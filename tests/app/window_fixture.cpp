#include "window_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/keyboard_config.h"
#include "app/options.h"
#include "board/board.h"
#include "app/emulation_control.h"
#include "loop/emulation_loop.h"
#include "core/frame_rotate.h"
#include "toolkit_console/console_backend.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/view.h"
#include "test_roms.h"

std::string WindowTest::romDir;

namespace {

// What a new process starts with; the stored settings are left as they are.
void restoreStartValues() {
    launchOptions = {};
    romPath[0] = 0;
    emulationLoop().wpaused = 0;
    emulationLoop().debugOn = 0;
    emulationLoop().setSpeed(-1, quelvan::kCyclesAt60, quelvan::kPeriodAt60);
    emulationLoop().snoozeTime = quelvan::kPeriodAt60;
    const uint8_t config[kKeyFunctions] = {0x3D, 0x3E, 0x5C, 0x5D};
    const int32_t chosen[kKeyFunctions] = {4018, 4003, 4027, 4028};
    std::memcpy(keyboardConfig, config, sizeof config);
    std::memcpy(keyboardMenu, chosen, sizeof chosen);
    controlType = 0;
    emulationLoop().cpuTotalFrames = 0;
    emulationLoop().cpuTimeStart = 0;
    emulationLoop().cpuTimeEnd = 0;
}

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
    std::filesystem::remove_all(romDir + "/data");
    startApp();
}

void WindowTest::startApp() {
    restoreStartValues();
    app = new TarnixApp();
    ASSERT_TRUE(setProgramPath((romDir + "/quelvan").c_str()));
    app->ReadyToRun();
    window = app->mWindow;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(tn_romSetLoaded()) << "the test ROM set did not load";
}

void WindowTest::TearDown() { endApp(); }

void WindowTest::endApp() {
    if (window && !window->IsClosed()) window->PostMessage(B_QUIT_REQUESTED);
    delete app;
    app = nullptr;
    window = nullptr;
    // What the window makes for the whole run and the end of the process
    // would free; the next window makes its own.
    delete Load;
    Load = nullptr;
    delete screen;
    screen = nullptr;
    mBits = nullptr;
    delete mOffscreen;
    mOffscreen = nullptr;
}

void WindowTest::restart() {
    endApp();
    startApp();
}

void WindowTest::post(uint32_t what) { window->PostMessage(what); }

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

const char* WindowTest::markedLabel(int function) {
    BMenuItem* marked = menus[function + 1]->FindMarked();
    return marked ? marked->Label() : "";
}

bool WindowTest::pictureIsBlack() {
    for (int y = 0; y < kPictureHeight; ++y) {
        const uint16_t* row = mBits + y * (mBytesPerRow / 2);
        for (int x = 0; x < kPictureWidth; ++x)
            if (row[x] != 0) return false;
    }
    return true;
}
