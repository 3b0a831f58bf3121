// The window program's settings file as the next run finds it: one run
// stores the controller choice and two chosen keys in
// $XDG_CONFIG_HOME/quelvan/quelvan.ini, beside entries edited by hand that
// it cannot use, and a later run reads back what was stored, each unusable
// entry as its default. Each run is a process of its own, as the file store
// reads the file once per process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_settings.h"
#include "test_roms.h"

namespace fs = std::filesystem;

namespace {

// Runs `run` in a child process; its result, or false if the child did not
// end normally.
template <class Run>
bool inAnotherRun(Run run) {
    const pid_t pid = fork();
    if (pid == 0) _exit(run() ? 0 : 1);
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(SettingsFile, WhatOneRunStoresTheNextReads) {
    const std::string dir = makeTempDir("settings");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1), 0);
    ASSERT_EQ(setenv("HOME", (dir + "/home").c_str(), 1), 0);
    const fs::path file = fs::path(dir) / "config/quelvan/quelvan.ini";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[controller]\nselect=abc\nbutton_b=99\n";

    ASSERT_TRUE(inAnotherRun([] {
        storeInteger(kControllerSetting, 1);
        storeInteger(kKeyChoiceSettings[0], 16);
        storeInteger(kKeyChoiceSettings[2], 27);
        return storedInteger(kControllerSetting) == 1;
    }));

    EXPECT_EQ(storedInteger(kControllerSetting), 1);
    EXPECT_EQ(storedInteger(kKeyChoiceSettings[0]), 16);
    EXPECT_EQ(storedInteger(kKeyChoiceSettings[1]), -1) << "select=abc reads as none stored";
    EXPECT_EQ(storedInteger(kKeyChoiceSettings[2]), 27);
    EXPECT_EQ(storedInteger(kKeyChoiceSettings[3]), -1) << "button_b=99 reads as none stored";
    EXPECT_FALSE(fs::exists(fs::path(dir) / "home")) << "the file is found through XDG_CONFIG_HOME alone";
    fs::remove_all(dir);
}
