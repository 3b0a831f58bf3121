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

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    void post(uint32_t what);
    // Ends the application and starts a new one as a new run of the program
    // would: every value back at its start, the stored settings kept.
    void restart();
    static bool isRunning(thread_id thread);
    static bool isSuspended(thread_id thread);
    static bool exists(thread_id thread);
    // The label of the marked item in keyboard configuration function f's
    // submenu, or "" when none is marked.
    static const char* markedLabel(int function);
    // The picture area of the bitmap holds nothing but zero bytes.
    static bool pictureIsBlack();

    static std::string romDir;
    TarnixApp* app = nullptr;
    TarnixWindow* window = nullptr;

private:
    void startApp();
    void endApp();
};
