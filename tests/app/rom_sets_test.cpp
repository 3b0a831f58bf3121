// Opening ROM sets from the window: what the user chose taken as the set it
// stands for, a drop boots the set and names it in the title, a set that
// does not load says so and leaves nothing running, and the recent sets are
// kept across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

TEST_F(OpenSets, ASetThatDoesNotLoadSaysWhyAndLeavesNothingRunning) {
    post(kCmdBoot);
    ASSERT_TRUE(emulation().running());
    const std::string missing = romDir + "/nowhere.zip";
    testing::internal::CaptureStderr();
    drop(missing);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("nowhere.zip"), std::string::npos) << said;
    EXPECT_FALSE(emulation().running());
    EXPECT_STREQ(window->Title(), "Quelvan v0.80");
    EXPECT_EQ(recent()->CountItems(), 0) << "a set that did not load is no recent set";
}

// The labels the monitor and the debugger show are those of the set that
// runs: a set opened with a symbol file beside it brings its labels, and
// opening one without, a set that does not load, and free ROM each take
// them away; Boot after free ROM brings them back.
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
    } cases[] = {
        {"a set without a symbol file", [&] { drop(dir + "/plain"); }},
        {"a set that does not load", [&] { drop(dir + "/missing.zip"); }},
        {"free ROM", [&] { post(kCmdFreeRom); }},
    };
    testing::internal::CaptureStderr();  // the alert of the set that does not load
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openLabelled();
        c.replace();
        EXPECT_TRUE(labels.empty());
    }
    post(kCmdBoot);
    EXPECT_EQ(labels.addressOf("paint"), 0x0100) << "Boot after free ROM";
    testing::internal::GetCapturedStderr();
    fs::remove_all(dir);
}

}  // namespace
