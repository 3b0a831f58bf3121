// The window program's command line, and the settings it remembers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/options.h"
#include "host/settings.h"
#include "toolkit_console/console_backend.h"

namespace {

// Runs the command-line parser over argument lists written out in the tests, then checks how a
// setting's stored text is read back as an integer. The parser tests go through one helper that
// builds a new argument vector and a new options object on each call, so no case sees what another
// one set. They look at both results: the decision whether to run, with its status and text, and
// the options filled in. The settings test works on the console backend's store, which outlives a
// single read or write, so it clears the store at both ends.
struct Parsed {
    LaunchDecision decision;
    LaunchOptions options;
};

Parsed parse(std::vector<std::string> args) {
    // The program name takes argv[0], so a case lists only what follows it: {"--scale", "3"}
    // arrives with a count of 3. It goes in before the pointers are taken, since inserting moves
    // the strings.
    args.insert(args.begin(), "quelvan");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    Parsed parsed;
    parsed.decision = parseLaunchOptions(int(argv.size()), argv.data(), parsed.options);
    return parsed;
}

TEST(LaunchOptions, AcceptedForms) {
    const Parsed none = parse({});
    EXPECT_TRUE(none.decision.run);
    EXPECT_FALSE(none.options.boot);
    // Zero stands for no scale given. It cannot come from the command line, where --scale 0 is
    // refused.
    EXPECT_EQ(none.options.scale, 0);
    EXPECT_FALSE(none.options.fullScreen);
    EXPECT_FALSE(none.options.turned);
    EXPECT_EQ(none.options.roms, "");

    const Parsed all = parse({"--boot", "--scale", "3", "--fullscreen", "--turned", "--roms", "/sets/demo.zip"});
    EXPECT_TRUE(all.decision.run);
    EXPECT_TRUE(all.options.boot);
    EXPECT_EQ(all.options.scale, 3);
    EXPECT_TRUE(all.options.fullScreen);
    EXPECT_TRUE(all.options.turned);
    EXPECT_EQ(all.options.roms, "/sets/demo.zip");

    // Qt's own options, with their values, are left to Qt.
    const Parsed qt = parse({"-platform", "offscreen", "--scale", "8", "-reverse", "-display", ":3"});
    // Were offscreen or :3 taken for a stray argument, the run would be refused with status 2.
    EXPECT_TRUE(qt.decision.run);
    EXPECT_EQ(qt.options.scale, 8);
}

// What the desktop entry's `quelvan --boot %f` passes: a file after
// --boot is the set to boot; an option after it is not a file.
TEST(LaunchOptions, AFileAfterBootIsTheSetToBoot) {
    // The fourth case gives two sets, and the later one, after --boot, wins.
    const struct {
        std::vector<std::string> args;
        bool boot;
        std::string roms;
        int scale;
    } cases[] = {
        {{"--boot", "/sets/dropped.zip"}, true, "/sets/dropped.zip", 0},
        {{"--boot", "sets/a folder"}, true, "sets/a folder", 0},
        {{"--boot", "--scale", "2"}, true, "", 2},
        {{"--roms", "/sets/a.zip", "--boot", "/sets/b.zip"}, true, "/sets/b.zip", 0},
        {{"--boot", "-platform", "offscreen"}, true, "", 0},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.args);
        // The messages name a case by its second argument, so each case needs at least two.
        EXPECT_TRUE(parsed.decision.run) << c.args[1] << ": " << parsed.decision.text;
        EXPECT_EQ(parsed.options.boot, c.boot) << c.args[1];
        EXPECT_EQ(parsed.options.roms, c.roms) << c.args[1];
        EXPECT_EQ(parsed.options.scale, c.scale) << c.args[1];
    }
    // Without --boot before it a file is still refused.
    EXPECT_EQ(parse({"/sets/dropped.zip", "--boot"}).decision.status, 2);
}

TEST(LaunchOptions, HelpAndVersionEndTheProgramWithStatusZero) {
    const Parsed help = parse({"--scale", "2", "--help"});
    EXPECT_FALSE(help.decision.run);
    EXPECT_EQ(help.decision.status, 0);
    // Searching backwards from position 0 can match only at the very start, so the usage must open
    // the text.
    EXPECT_EQ(help.decision.text.rfind("usage: quelvan ", 0), 0u) << help.decision.text;
    // --roms's default is the first of the places README lists.
    for (const char* place :
         {"roms/ beside the program", "$XDG_DATA_HOME/quelvan/roms/", "roms.zip", "the installed demo set"})
        EXPECT_NE(help.decision.text.find(place), std::string::npos) << place << " missing: " << help.decision.text;
    const Parsed version = parse({"--version"});
    EXPECT_FALSE(version.decision.run);
    EXPECT_EQ(version.decision.status, 0);
    EXPECT_EQ(version.decision.text, "Quelvan v0.80\n");
}

TEST(LaunchOptions, BadOptionsAndValuesEndWithStatusTwoAndTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},     {"--scale"},       {"--scale", "0"}, {"--scale", "9"}, {"--scale", "3x"},
        {"--scale", ""}, {"--scale", "-1"}, {"--roms"},       {"--roms", ""},   {"stray"},
    };
    for (const auto& args : cases) {
        const Parsed parsed = parse(args);
        // Cases such as --bogus have no second argument to show.
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_FALSE(parsed.decision.run);
        EXPECT_EQ(parsed.decision.status, 2);
        EXPECT_NE(parsed.decision.text.find("usage: quelvan "), std::string::npos);
    }
    EXPECT_NE(parse({"--scale", "9"}).decision.text.find("from 1 to 8"), std::string::npos);
}

TEST(StoredSettings, ValuesOutOfRangeOrUnreadableFallBackToTheDefault) {
    platform::console::clearSettings();
    EXPECT_EQ(storedInteger(kScaleSetting), 0);
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"3", 3},  {"8", 8},   {"1", 1},  {"0", 0}, {"9", 0},
                          {"-2", 0}, {"abc", 0}, {"3 ", 0}, {"", 0},  {"99999999999999999999", 0}};
    for (const Case& c : cases) {
        // Written as raw text, since storeInteger could not store "abc" or "3 ". A failed write
        // stops the test, as the read would otherwise see the previous case's text.
        ASSERT_TRUE(platform::writeSetting(kScaleSetting.key, c.text).ok());
        // Out-of-range values are not clamped: "9" gives 0, not 8, and so does the twenty-digit
        // number that overflows an int.
        EXPECT_EQ(storedInteger(kScaleSetting), c.expected) << "'" << c.text << "'";
    }
    storeInteger(kFullscreenSetting, 1);
    // A missing setting becomes an empty string here and fails the comparison.
    EXPECT_EQ(platform::readSetting(kFullscreenSetting.key).value_or(""), "1");
    EXPECT_EQ(storedInteger(kFullscreenSetting), 1);
    platform::console::clearSettings();
}

}  // namespace
