// The window program's settings file as the next run finds it: one run
// stores the controller choice and two chosen keys in
// $XDG_CONFIG_HOME/quelvan/quelvan.ini, beside entries edited by hand that
// it cannot use, and a later run reads back what was stored, each unusable
// entry as its default. Each run is a process of its own, as the file store
// reads the file once per process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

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

// A config folder of its own for one case, named by XDG_CONFIG_HOME.
std::string freshConfig(const char* tag) {
    const std::string dir = makeTempDir(tag);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("HOME", (dir + "/home").c_str(), 1);
    fs::create_directories(dir + "/config/quelvan");
    return dir;
}

std::string textOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// quelvan.ini as a link (a dotfile manager's) is read and written where it
// leads, to a file there or to none yet; the link stays a link.
TEST(SettingsFile, ALinkedFileIsReadAndWrittenWhereItLeads) {
    for (const bool dangling : {false, true}) {
        const std::string dir = freshConfig("settings-link");
        const std::string kept = dir + "/dotfiles/quelvan.ini", link = dir + "/config/quelvan/quelvan.ini";
        fs::create_directories(dir + "/dotfiles");
        if (!dangling) std::ofstream(kept) << "[controller]\nstart=5\n";
        fs::create_symlink(kept, link);
        EXPECT_TRUE(inAnotherRun([&] {
            const bool read = storedInteger(kKeyChoiceSettings[0]) == (dangling ? -1 : 5);
            storeInteger(kControllerSetting, 1);
            return read;
        })) << dangling;
        EXPECT_TRUE(inAnotherRun([] { return storedInteger(kControllerSetting) == 1; })) << dangling;
        EXPECT_TRUE(fs::is_symlink(link)) << dangling;
        EXPECT_NE(textOf(kept).find("type=1"), std::string::npos) << dangling << ": " << textOf(kept);
        fs::remove_all(dir);
    }
}

// A settings file that is no small regular file is neither read nor
// written: the program runs on its defaults, says once why, and leaves the
// file as it was; a FIFO does not hold the start.
TEST(SettingsFile, OneThatIsNoSmallRegularFileIsLeftAloneWithAWarning) {
    constexpr unsigned kStuckSeconds = 30;
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a sparse 3 GiB file",
         [](const std::string& file) {
             std::ofstream(file) << "[controller]\ntype=1\n";
             fs::resize_file(file, 3ull << 30);
         },
         "larger than 65536 bytes"},
        {"a FIFO", [](const std::string& file) { mkfifo(file.c_str(), 0600); }, "not a regular file"},
        {"a link to /dev/zero", [](const std::string& file) { fs::create_symlink("/dev/zero", file); },
         "not a regular file"},
        {"a link to a folder", [](const std::string& file) { fs::create_symlink("..", file); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        const std::string dir = freshConfig("settings-bad");
        const std::string file = dir + "/config/quelvan/quelvan.ini", said = dir + "/said";
        c.make(file);
        const auto before = fs::symlink_status(file).type();
        const auto sizeBefore = fs::is_regular_file(file) ? fs::file_size(file) : 0;
        EXPECT_TRUE(inAnotherRun([&] {
            alarm(kStuckSeconds);
            if (!std::freopen(said.c_str(), "w", stderr)) return false;
            const bool defaults = storedInteger(kControllerSetting) == 0;
            storeInteger(kControllerSetting, 1);
            std::fflush(stderr);  // the child ends by _exit
            return defaults;
        })) << c.name;
        const std::string warning = textOf(said);
        EXPECT_NE(warning.find(file + ": " + c.says), std::string::npos) << c.name << ": " << warning;
        EXPECT_EQ(fs::symlink_status(file).type(), before) << c.name;
        if (sizeBefore != 0) {
            EXPECT_EQ(fs::file_size(file), sizeBefore) << c.name;
        }
        EXPECT_EQ(std::set<std::string>{"quelvan.ini"},
                  [&] {
                      std::set<std::string> names;
                      for (const auto& entry : fs::directory_iterator(dir + "/config/quelvan"))
                          names.insert(entry.path().filename().string());
                      return names;
                  }())
            << c.name << ": something was written beside it";
        fs::remove_all(dir);
    }
}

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
