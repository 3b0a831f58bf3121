// Opening ROM sets from the window: what the user chose taken as the set it
// stands for, a drop boots the set and names it in the title, a set that
// would not load is named with every fault and replaces nothing, and the
// recent sets are kept across runs.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/rom_sets.h"
#include "core/core.h"
#include "test_roms.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

using quelvan::romSetBaseFor;
using quelvan::romSetTitleName;

TEST(RomSetBase, WhatWasChosenStandsForItsSet) {
    const std::string dir = makeTempDir("set-base");
    ASSERT_TRUE(writeTestRomSet(dir + "/mine"));
    std::ofstream(dir + "/packed.zip") << "a zip";
    const struct {
        std::string chosen, base;
    } cases[] = {
        {dir + "/packed.zip", dir + "/packed.zip"},
        {dir + "/mine", dir + "/mine/"},
        {dir + "/mine/", dir + "/mine/"},
        {dir + "/mine/roms", dir + "/mine/"},
        {dir + "/mine/roms/QV04-5S.ROM", dir + "/mine/"},
        {dir + "/missing.zip", dir + "/missing.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(romSetBaseFor(c.chosen), c.base) << c.chosen;
    EXPECT_EQ(romSetTitleName(dir + "/packed.zip", false), "packed.zip");
    EXPECT_EQ(romSetTitleName(dir + "/mine/", false), "mine");
    EXPECT_EQ(romSetTitleName(dir + "/mine/", true), "demo set");
    fs::remove_all(dir);
}

// Every file a set can be opened through is listed by the dialog's first
// filter: archives and, for a folder set, the files of its roms/.
TEST_F(WindowTest, OpenROMSetListsArchivesAndTheFilesOfAFolderSet) {
    const std::string filters = window->openSetPanel().NameFilters();
    const size_t open = filters.find('('), close = filters.find(')');
    ASSERT_LT(open, close) << filters;
    std::istringstream patterns(filters.substr(open + 1, close - open - 1));
    std::vector<std::string> globs{std::istream_iterator<std::string>(patterns), {}};
    for (const char* name : {"set.zip", "SET.ZIP", "QV04-5S.ROM", "qv04-5s.rom"}) {
        const bool listed = std::any_of(globs.begin(), globs.end(),
                                        [&](const std::string& glob) { return fnmatch(glob.c_str(), name, 0) == 0; });
        EXPECT_TRUE(listed) << name << " is hidden by " << filters;
    }
}

class OpenSets : public WindowTest {
protected:
    void drop(const std::string& path) {
        const fs::path file(path);
        entry_ref ref(file.parent_path().c_str(), file.filename().c_str());
        BMessage message(B_SIMPLE_DATA);
        message.AddRef("refs", &ref);
        window->PostMessage(&message);
    }
    BMenu* recent() const { return menus().recentSets; }
};

TEST_F(OpenSets, ADroppedSetBootsNamedInTheTitleAndIsKeptAmongTheRecentOnes) {
    const std::string other = makeTempDir("other-set");
    ASSERT_TRUE(writeTestRomSet(other + "/second"));
    EXPECT_FALSE(recent()->IsEnabled()) << "no recent sets yet";
    EXPECT_EQ(window->PlaceholderText(), "File > Boot, or drop a ROM set here");

    drop(other + "/second");
    EXPECT_TRUE(emulation().running());
    EXPECT_STREQ(window->Title(), "Quelvan v0.80 - second");
    EXPECT_EQ(window->PlaceholderText(), "");
    ASSERT_EQ(recent()->CountItems(), 1);
    EXPECT_STREQ(recent()->ItemAt(0)->Label(), (other + "/second/").c_str());

    post(kCmdFreeRom);  // nothing runs: the window says what to do
    EXPECT_NE(window->PlaceholderText(), "");

    restart();  // a new run: the recent sets come from the settings
    ASSERT_EQ(recent()->CountItems(), 1);
    EXPECT_TRUE(recent()->IsEnabled());
    post(recent()->ItemAt(0)->Command());
    EXPECT_TRUE(emulation().running());
    EXPECT_STREQ(window->Title(), "Quelvan v0.80 - second");
    fs::remove_all(other);
}

// A set is checked whole before anything is replaced: one that would not
// load is named with every fault, and the set running goes on.
TEST_F(OpenSets, ABrokenSetListsEveryFaultAndTheRunningOneGoesOn) {
    const std::string broken = makeTempDir("broken-set");
    const struct Removed {
        std::string path;
        ~Removed() { fs::remove_all(path); }
    } removed{broken};
    ASSERT_TRUE(writeTestRomSet(broken));
    fs::remove(broken + "/roms/QV05-6S.ROM");
    fs::resize_file(broken + "/roms/QV12-2NB.ROM", 100);
    post(kCmdBoot);
    ASSERT_TRUE(emulation().running());
    const std::string title = window->Title();
    const thread_id running = cpuThreadId();
    const struct {
        std::string chosen, faults;
    } cases[] = {
        {broken + "/roms/QV04-5S.ROM", "The ROM set " + broken +
                                           "/ was not opened:\nroms/QV05-6S.ROM: No such file or directory\n"
                                           "roms/QV12-2NB.ROM: 100 bytes, expected 65536\nThe set running goes on."},
        {romDir + "/nowhere.zip",
         "The ROM set " + romDir + "/nowhere.zip was not opened:\nNo such file or directory\nThe set running goes on."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        testing::internal::CaptureStderr();
        drop(c.chosen);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Open ROM set " + c.faults), std::string::npos) << said;
        ASSERT_EQ(cpuThreadId(), running) << "the running set was stopped";
        ASSERT_TRUE(isRunning(running));
        EXPECT_EQ(window->Title(), title);
        EXPECT_EQ(recent()->CountItems(), 0) << "a set that did not load is no recent set";
    }
    const uint32_t frames = loop().cpuTotalFrames.load();
    while (loop().cpuTotalFrames.load() < frames + 2) snooze(1000);
}

// Before Boot too: the set loaded at start stays, and Boot boots it.
TEST_F(OpenSets, ABrokenSetBeforeBootLeavesTheLoadedSetToBoot) {
    testing::internal::CaptureStderr();
    drop(romDir + "/nowhere.zip");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("The set running goes on"), std::string::npos) << said;
    EXPECT_STREQ(window->Title(), "Quelvan v0.80");
    post(kCmdBoot);
    EXPECT_TRUE(emulation().running());
    EXPECT_NE(std::string(window->Title()), "Quelvan v0.80");
}

// The labels the monitor and the debugger show are those of the set that
// runs: a set opened with a symbol file beside it brings its labels, and
// opening one without and free ROM each take them away; a set that does
// not load replaces nothing, so the running set keeps its labels; Boot
// after free ROM brings them back.
TEST_F(OpenSets, LabelsAreThoseOfTheSetThatRuns) {
    const std::string dir = makeTempDir("labelled-sets");
    ASSERT_TRUE(writeTestRomSet(dir + "/labelled"));
    ASSERT_TRUE(writeTestRomSet(dir + "/plain"));
    std::ofstream(dir + "/labelled/roms/symbols.noi") << "DEF _paint 0x0100\n";
    const quelvan::SymbolTable& labels = emulation().core().symbols();
    const auto openLabelled = [&] {
        drop(dir + "/labelled");
        ASSERT_TRUE(emulation().running());
        EXPECT_EQ(labels.addressOf("paint"), 0x0100);
    };
    const struct {
        const char* name;
        std::function<void()> replace;
        bool labelsStay;
    } cases[] = {
        {"a set without a symbol file", [&] { drop(dir + "/plain"); }, false},
        {"a set that does not load", [&] { drop(dir + "/missing.zip"); }, true},
        {"free ROM", [&] { post(kCmdFreeRom); }, false},
    };
    testing::internal::CaptureStderr();  // the alert of the set that does not load
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openLabelled();
        c.replace();
        EXPECT_EQ(labels.empty(), !c.labelsStay);
    }
    post(kCmdBoot);
    EXPECT_EQ(labels.addressOf("paint"), 0x0100) << "Boot after free ROM";
    testing::internal::GetCapturedStderr();
    fs::remove_all(dir);
}

}  // namespace
