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
#include "app/stored_bindings.h"
#include "input/bindings.h"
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

namespace {

struct BindingCase {
    const char* name;
    std::string entry;  // a line of [bindings] in quelvan.ini
    quelvan::BoardInput input;
    const char* bound;  // what that input is bound to after the start (from its fixed binding)
    std::string says;   // what the start says on standard error
};

// What a run that starts on `entry` binds `input` to, and what it says.
void startOn(const BindingCase& c, std::string& bound, std::string& said) {
    const std::string dir = freshConfig("settings-bindings");
    std::ofstream(dir + "/config/quelvan/quelvan.ini") << "[bindings]\n" << c.entry << "\n";
    const std::string boundFile = dir + "/bound", saidFile = dir + "/said";
    EXPECT_TRUE(inAnotherRun([&] {
        if (!std::freopen(saidFile.c_str(), "w", stderr)) return false;
        quelvan::InputBinding binding = quelvan::fixedBindings().inputs[c.input];
        quelvan::readStoredBinding(c.input, binding);
        std::ofstream(boundFile) << quelvan::bindingText(binding);
        std::fflush(stderr);  // the child ends by _exit
        return true;
    })) << c.name;
    bound = textOf(boundFile);
    said = textOf(saidFile);
    fs::remove_all(dir);
}

}  // namespace

// Bindings written by hand: each entry binds what it says or is refused on
// a line that quotes it (escaped, cut short) and names what the input
// keeps. Before, a list written without quotes unbound the input without a
// word, the file's control bytes reached the terminal, a long value made a
// line as long, and a key the window keeps for itself (F2) was bound and
// could never be pressed.
TEST(SettingsFile, EachBindingsEntryBindsWhatItSaysOrIsRefusedQuoted) {
    const std::string refused = "quelvan: the setting bindings/";
    const BindingCase cases[] = {
        {"a list without quotes", "start=key:12, key:3D", quelvan::kInputStart, "key:12 key:3D", ""},
        {"the same in quotes", "start=\"key:12, key:3D\"", quelvan::kInputStart, "key:12 key:3D", ""},
        {"a list without spaces", "start=key:12,key:3D", quelvan::kInputStart, "key:12 key:3D", ""},
        {"as the program writes it", "start=key:43 pad:start", quelvan::kInputStart, "key:43 pad:start", ""},
        {"nothing", "select=", quelvan::kInputSelect, "", ""},
        {"a list with an empty part", "start=key:12,", quelvan::kInputStart, "key:12 pad:start",
         refused + "start (\"key:12, \") is not a list of keys and pad buttons; Start keeps key:12 pad:start\n"},
        {"control bytes", "up=\x1b[31mred\x07", quelvan::kInputUp, "key:57 pad:up",
         refused + "up (\"\\x1b[31mred\\x07\") is not a list of keys and pad buttons; Up keeps key:57 pad:up\n"},
        {"a huge value", "up=" + std::string(60000, 'k'), quelvan::kInputUp, "key:57 pad:up",
         refused + "up (\"" + std::string(64, 'k') +
             "\"...) is not a list of keys and pad buttons; Up keeps key:57 pad:up\n"},
        {"F2, a window key", "button_a=key:03", quelvan::kInputButtonA, "key:5E pad:south",
         refused + "button_a (\"key:03\") binds F2, the window's own key; Button A keeps key:5E pad:south\n"},
        {"F11, the full-screen key", "button_b=pad:east key:0C", quelvan::kInputButtonB, "key:5D pad:east",
         refused + "button_b (\"pad:east key:0C\") binds F11, the window's own key; Button B keeps key:5D pad:east\n"},
        {"Esc as the second key", "button_3=key:14 key:01", quelvan::kInputButton3, "key:14 pad:west",
         refused + "button_3 (\"key:14 key:01\") binds Esc, the window's own key; Button 3 keeps key:14 pad:west\n"},
        {"a code no key has", "button_4=key:7F", quelvan::kInputButton4, "key:15 pad:north",
         refused + "button_4 (\"key:7F\") binds key:7F, a code no key has; Button 4 keeps key:15 pad:north\n"},
        {"a value of another type", "down=@Rect(1 2 3 4)", quelvan::kInputDown, "key:62 pad:down",
         refused + "down (\"@QRect(...)\") is not a list of keys and pad buttons; Down keeps key:62 pad:down\n"},
    };
    for (const BindingCase& c : cases) {
        std::string bound, said;
        startOn(c, bound, said);
        EXPECT_EQ(bound, c.bound) << c.name;
        EXPECT_EQ(said, c.says) << c.name;
    }
}

// This one reads in the test's own process too, and the file store reads
// the file once per process, in every child forked after it as well: it
// stays the last.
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
