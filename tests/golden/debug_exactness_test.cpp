// A run that stops at breakpoints and watchpoints and is continued each time
// ends as the run without them: the demo runs in the headless runner's
// console monitor with a script on its standard input that sets a
// breakpoint on the frame interrupt's entry and a watchpoint on the bank
// register, then continues from every stop; its last picture and its whole
// machine are those of a plain run with the same keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/state_file.h"
#include "debug/symbols.h"
#include "files/png_image.h"
#include "run_program.h"

namespace {

constexpr int kFrames = 100;
constexpr int kContinues = 300;  // more than the stops and frame starts of the run
// The frame-rate digits show how fast this host ran the frames.
constexpr int kCounterX0 = 160, kCounterX1 = 183, kCounterY1 = 7;

std::string scratch(const std::string& name) { return std::string(ACTUAL_DIR) + "/debug-" + name; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<MachineState> machineIn(const std::string& path) {
    const std::string text = slurp(path);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    StateFileHeader header;
    auto machine = std::make_unique<MachineState>();
    EXPECT_EQ(readStateFileHeader(bytes, text.size(), header), "") << path;
    EXPECT_EQ(decodeStateFile(bytes, text.size(), header.setIdentity, *machine), "") << path;
    return machine;
}

int differingPixels(const std::string& a, const std::string& b) {
    RgbImage one, two;
    EXPECT_EQ(readPng(a, one), "");
    EXPECT_EQ(readPng(b, two), "");
    if (one.width != two.width || one.height != two.height || one.rgb.empty()) return -1;
    int differing = 0;
    for (int y = 0; y < one.height; ++y)
        for (int x = 0; x < one.width; ++x) {
            if (y <= kCounterY1 && x >= kCounterX0 && x <= kCounterX1) continue;
            differing += !std::equal(one.pixel(x, y), one.pixel(x, y) + 3, two.pixel(x, y));
        }
    return differing;
}

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

void run(const std::string& name, std::vector<std::string> extra, const ProgramSetup& setup = {}) {
    std::vector<std::string> args{"--roms",
                                  QUELVAN_BINARY_DIR,
                                  "--unpaced",
                                  "--keys",
                                  std::string(GOLDEN_DIR) + "/page.keys",
                                  "--frames",
                                  std::to_string(kFrames),
                                  "--png",
                                  scratch(name + ".png"),
                                  "--save-state",
                                  scratch(name + ".state")};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun result = runProgram(QUELVAN_RUNNER, args, scratch(name + ".stderr"), setup);
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;
}

TEST(DebugExactness, ARunWithStopsContinuedEndsAsTheRunWithout) {
    std::filesystem::create_directories(ACTUAL_DIR);
    run("plain", {});
    {
        std::ofstream script(scratch("script.txt"));
        script << "B 0x38\nW 0xf808\nL 0\n";
        for (int i = 0; i < kContinues; ++i) script << "Q 0\n";
    }
    ProgramSetup setup;
    setup.inFile = scratch("script.txt");
    setup.outFile = scratch("stopped.out");
    run("stopped", {"--debug"}, setup);

    const std::string printed = slurp(setup.outFile);
    EXPECT_GE(count(printed, "Break at 0038\n"), 10u) << "the frame interrupt's entry, once a frame";
    EXPECT_EQ(count(printed, "Write f808: "), 4u) << "the first page and the three changes of the script";
    EXPECT_NE(printed.find("Breakpoint at 0038\nWrite watchpoint at f808\n"), std::string::npos);
    EXPECT_EQ(differingPixels(scratch("plain.png"), scratch("stopped.png")), 0);
    EXPECT_TRUE(sameMachineState(*machineIn(scratch("plain.state")), *machineIn(scratch("stopped.state"))));
}

// The console's runs of compiled code: the demo's `put_field` returns by
// `pop hl; ...; jp (hl)` after removing its stack arguments. `F` at its
// entry stops in `show_page` after the call, and `N 1` at that call stops
// at the same place. Each session is a script typed blind, so the number
// of frames before the first stop comes from a run that only counts them.
class DebugConsoleSteps : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(ACTUAL_DIR);
        ASSERT_EQ(quelvan::readSymbolFile(std::string(QUELVAN_BINARY_DIR) + "/roms/symbols.noi", demo).message, "");
        ASSERT_TRUE(demo.addressOf("_put_field"));
    }

    // What the monitor printed for: `B at`, `Q 0` for each frame before
    // the first stop, then `B at` again (clearing it) and `commands`.
    std::string session(const std::string& name, uint16_t at, int framesBefore, const std::string& commands) {
        {
            std::ofstream script(scratch(name + ".txt"));
            script << "B " << at << "\n";
            for (int i = 0; i < framesBefore; ++i) script << "Q 0\n";
            script << "B " << at << "\n" << commands;
            for (int i = 0; i < kContinues; ++i) script << "Q 0\n";
        }
        ProgramSetup setup;
        setup.inFile = scratch(name + ".txt");
        setup.outFile = scratch(name + ".out");
        run(name, {"--debug"}, setup);
        return slurp(setup.outFile);
    }

    // How many frames start (each with the monitor's banner) before the
    // first stop at `at`.
    int framesBeforeStop(uint16_t at) {
        const std::string printed = session("count", at, kContinues, "");
        const size_t stop = printed.find("Break at ");
        EXPECT_NE(stop, std::string::npos) << printed;
        return int(count(printed.substr(0, stop), "Z80 Debugger"));
    }

    quelvan::SymbolTable demo;
};

// The address "Returned to 1234" names.
std::optional<uint16_t> returnedTo(const std::string& printed) {
    const size_t at = printed.find("Returned to ");
    if (at == std::string::npos) return std::nullopt;
    return uint16_t(std::stoul(printed.substr(at + 12, 4), nullptr, 16));
}

std::string pcLine(uint16_t pc) {
    char line[16];
    std::snprintf(line, sizeof line, "PC=%.4x\n", pc);
    return line;
}

TEST_F(DebugConsoleSteps, FinishAndStepOverLeaveAPutFieldThatReturnsByJpHl) {
    const uint16_t putField = *demo.addressOf("_put_field");
    const int frames = framesBeforeStop(putField);

    const std::string finished = session("finish", putField, frames, "F 0\nr 0\n");
    const std::optional<uint16_t> caller = returnedTo(finished);
    ASSERT_TRUE(caller) << finished;
    EXPECT_NE(finished.find("(_show_page+"), std::string::npos) << finished;
    EXPECT_NE(finished.find(pcLine(*caller)), std::string::npos) << finished;

    const auto call = uint16_t(*caller - 3);
    char listed[32];
    std::snprintf(listed, sizeof listed, "%.4x call _put_field\n", call);
    const std::string stepped = session("over", call, frames, "N 1\nr 0\n");
    EXPECT_NE(stepped.find(listed), std::string::npos) << stepped;
    EXPECT_NE(stepped.find(pcLine(*caller)), std::string::npos) << stepped;
}

// The listing of what is set names the labels: those beside the set
// without a setting, those of --symbols with one; a --symbols file that
// cannot be read ends the run before any frame, naming it.
TEST(DebugExactness, TheMonitorShowsTheLabelsBesideTheSetOrThoseNamed) {
    std::filesystem::create_directories(ACTUAL_DIR);
    quelvan::SymbolTable demo;
    ASSERT_EQ(quelvan::readSymbolFile(std::string(QUELVAN_BINARY_DIR) + "/roms/symbols.noi", demo).message, "");
    const auto main = demo.addressOf("_main");
    ASSERT_TRUE(main);
    {
        std::ofstream script(scratch("labels.txt"));
        script << "B " << *main << "\nL 0\n";
        std::ofstream mine(scratch("mine.noi"));
        mine << "DEF _mine 0x" << std::hex << *main << "\n";
    }
    const struct {
        std::vector<std::string> args;
        std::string shows;
    } cases[] = {
        {{"--debug"}, "(_main)\n"},
        {{"--debug", "--symbols", scratch("mine.noi")}, "(_mine)\n"},
    };
    for (const auto& c : cases) {
        ProgramSetup setup;
        setup.inFile = scratch("labels.txt");
        setup.outFile = scratch("labels.out");
        run("labels", c.args, setup);
        EXPECT_NE(slurp(setup.outFile).find(c.shows), std::string::npos) << slurp(setup.outFile);
    }
    const std::string missing = scratch("no-such.noi");
    const ProgramRun failed =
        runProgram(QUELVAN_RUNNER, {"--roms", QUELVAN_BINARY_DIR, "--symbols", missing}, scratch("missing.stderr"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "quelvan-run: " + missing + ": No such file or directory\n");
}

// `u` lists the demo's code with its labels beside the set: a label's own
// line before the instruction there, then the C lines that produced it
// (the function's own first) with their text, and the label in place of the address
// a call goes to (_show_page calls _put_field).
TEST(DebugExactness, TheMonitorListsTheDemosCodeWithItsLabels) {
    std::filesystem::create_directories(ACTUAL_DIR);
    quelvan::SymbolTable demo;
    ASSERT_EQ(quelvan::readSymbolFile(std::string(QUELVAN_BINARY_DIR) + "/roms/symbols.noi", demo).message, "");
    const auto showPage = demo.addressOf("_show_page"), putField = demo.addressOf("_put_field");
    ASSERT_TRUE(showPage && putField);
    {
        std::ofstream script(scratch("listing.txt"));
        script << "u " << *showPage << "\nu\nu\nu\n";
    }
    ProgramSetup setup;
    setup.inFile = scratch("listing.txt");
    setup.outFile = scratch("listing.out");
    run("listing", {"--debug"}, setup);
    const std::string printed = slurp(setup.outFile);
    char number[8];
    std::snprintf(number, sizeof number, "%.4x ", *showPage);
    const std::regex labelLinesInstruction(
        ">_show_page:\n[a-z]+\\.c:[0-9]+  void show_page\\([^\n]*\n"
        "([a-z]+\\.c:[0-9]+  [^\n]*\n)*" +
        std::string(number));
    EXPECT_TRUE(std::regex_search(printed, labelLinesInstruction)) << printed;
    EXPECT_NE(printed.find(" call _put_field\n"), std::string::npos) << printed;
    std::snprintf(number, sizeof number, "$%.4x", *putField);
    EXPECT_EQ(printed.find(number), std::string::npos) << "no call by number to a labelled address: " << printed;
}

}  // namespace
