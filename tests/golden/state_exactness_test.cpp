// A saved state goes on exactly as the machine that saved it: the demo runs
// N frames with a key script and saves; another process loads that state
// and runs M more frames with the same script. Its picture (the frame-rate
// digits aside) and its whole machine must be those of one run of N + M
// frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/state_file.h"
#include "files/png_image.h"
#include "run_program.h"

namespace {

// As in golden_test.cpp: the digits show how fast this host ran the frames.
constexpr int kCounterX0 = 160, kCounterX1 = 183, kCounterY1 = 7;

std::string scratch(const std::string& name) { return std::string(ACTUAL_DIR) + "/exactness-" + name; }

void run(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--roms", QUELVAN_BINARY_DIR, "--unpaced", "--keys", std::string(GOLDEN_DIR) + "/keys.keys"});
    const ProgramRun result = runProgram(QUELVAN_RUNNER, args, scratch(name + ".stderr"));
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;
}

std::unique_ptr<MachineState> machineIn(const std::string& path, StateFileHeader& header) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto machine = std::make_unique<MachineState>();
    EXPECT_EQ(readStateFileHeader(bytes.data(), bytes.size(), header), "") << path;
    EXPECT_EQ(decodeStateFile(bytes.data(), bytes.size(), header.setIdentity, *machine), "") << path;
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

struct Split {
    int before, after;  // frames before the save, frames after the load
};

class StateExactness : public testing::TestWithParam<Split> {};

TEST_P(StateExactness, ALoadedStateGoesOnAsTheSavedMachineWould) {
    const Split split = GetParam();
    const std::string tag = std::to_string(split.before) + "-" + std::to_string(split.after);
    std::filesystem::create_directories(ACTUAL_DIR);
    const std::string straightPng = scratch(tag + "-straight.png"), straightState = scratch(tag + "-straight.state");
    const std::string saved = scratch(tag + "-saved.state");
    const std::string resumedPng = scratch(tag + "-resumed.png"), resumedState = scratch(tag + "-resumed.state");
    run(tag + "-straight",
        {"--frames", std::to_string(split.before + split.after), "--png", straightPng, "--save-state", straightState});
    run(tag + "-save", {"--frames", std::to_string(split.before), "--save-state", saved});
    run(tag + "-resume", {"--frames", std::to_string(split.after), "--load-state", saved, "--png", resumedPng,
                          "--save-state", resumedState});

    EXPECT_EQ(differingPixels(straightPng, resumedPng), 0) << straightPng << " against " << resumedPng;
    StateFileHeader straightHeader, resumedHeader;  // their thumbnails hold the digits too
    const auto straight = machineIn(straightState, straightHeader);
    const auto resumed = machineIn(resumedState, resumedHeader);
    EXPECT_EQ(resumed->frameNumber, uint64_t(split.before + split.after));
    EXPECT_TRUE(sameMachineState(*straight, *resumed)) << "the machines differ after frame " << resumed->frameNumber;
}

// The save falls before, inside and after the script's key presses, and
// while a key is held across it (the arrows from frame 60 to 80).
INSTANTIATE_TEST_SUITE_P(Demo, StateExactness, testing::Values(Split{10, 30}, Split{70, 170}, Split{150, 90}),
                         [](const testing::TestParamInfo<Split>& info) {
                             return std::to_string(info.param.before) + "_then_" + std::to_string(info.param.after);
                         });

}  // namespace
