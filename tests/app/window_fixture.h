// A fresh application and main window for each test, built over the test
// ROM set, with every program setting at its start value. Commands are
// posted to the window, which the console backend dispatches at once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "app/window.h"
#include "platform/kernel.h"

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    void post(uint32_t what);
    static bool isRunning(thread_id thread);
    static bool isSuspended(thread_id thread);
    static bool exists(thread_id thread);
    // The picture area of the bitmap holds nothing but zero bytes.
    static bool pictureIsBlack();

    static std::string romDir;
    TarnixApp* app = nullptr;
    TarnixWindow* window = nullptr;
};
