// A fresh application and main window for each test, built over the test
// ROM set, with every program setting at its start value and nothing
// stored. Commands are posted to the window, which the console backend
// dispatches at once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/tarnix_app.h"
#include "app/tarnix_window.h"
#include "host/kernel.h"

// The console backend's screen, to which each test starts: room for scale 1.
constexpr BRect kConsoleScreen(0, 0, 639, 479);

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    void post(uint32_t what);
    // Until every save or load sent to a frame boundary has been finished.
    void waitForStateRequests();
    // Ends the application and starts a new one as a new run of the program
    // would: every value back at its start, the stored settings kept.
    void restart();
    static bool isRunning(thread_id thread);
    static bool isSuspended(thread_id thread);
    static bool exists(thread_id thread);
    // The label of the marked item in keyboard configuration function f's
    // submenu, or "" when none is marked.
    const char* markedLabel(int function) const;
    // The picture area of the bitmap holds nothing but zero bytes.
    bool pictureIsBlack() const;

    // What the window holds.
    EmulationControl& emulation() const { return window->emulation(); }
    quelvan::EmulationLoop& loop() const { return emulation().loop(); }
    thread_id cpuThreadId() const { return emulation().cpuThreadId(); }
    const char* romPath() const { return emulation().romPath(); }
    const WindowMenus& menus() const { return window->windowMenus(); }
    const WindowPicture& picture() const { return window->picture(); }
    const KeyboardConfiguration& keyboard() const { return window->keyboardConfiguration(); }

    static std::string romDir;
    TarnixApp* app = nullptr;
    TarnixWindow* window = nullptr;

private:
    void startApp();
    void endApp();
};
