// The demo as the viewer sees it, frame-exact: each case runs the demo ROM
// set for a number of frames with a key script and compares the last
// picture with its golden PNG in this folder. Each case runs twice: from
// the loose set in roms/ and from the same set as one zip archive, which
// must give the very same pictures; and once more paced at 60 frames a
// second as the window runs (the runner and the window run the same loop),
// which must not change a pixel either.
//
// On a difference the actual picture is kept under the build's
// tests/golden/actual/ (as <case>-<source>.png) for a look; when the change
// is intended, copy it over the golden one (or run with
// QUELVAN_UPDATE_GOLDENS=1 to do so).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/png_image.h"
#include "run_program.h"

namespace {

struct GoldenCase {
    const char* name;  // <name>.png, and <name>.keys when it has keys
    int frames;
    bool keys;
};

// The frame-rate counter shows how fast this host ran the frames.
struct Area {
    int x0, y0, x1, y1;  // inclusive
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
constexpr Area kFrameRateCounter{160, 0, 183, 7};

const GoldenCase kCases[] = {
    {"start", 120, false},    // title, live readings, both layers on their way, the first page
    {"keys", 240, true},      // speeds, colour scheme and sky bank changed, marker moved
    {"page", 150, true},      // Space three times: the fourth bank's page, checked
    {"wrapped", 700, false},  // a long run: the upper layer has gone round its 512 rows twice
};

// Where the runner reads the demo set from.
struct Source {
    const char* name;
    const char* roms;
};
const Source kSources[] = {{"loose", QUELVAN_BINARY_DIR}, {"archive", QUELVAN_BINARY_DIR "/demo-roms.zip"}};

// Unpaced, as fast as the host goes, or at the window's pace.
struct Pace {
    const char* name;  // empty for unpaced
    bool unpaced;
};
const Pace kUnpaced{"", true};
const Pace kPaced{"paced", false};

class Golden : public testing::TestWithParam<std::tuple<GoldenCase, Source, Pace>> {};

std::string describe(const uint8_t* rgb) {
    char text[32];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return text;
}

TEST_P(Golden, PictureMatches) {
    const auto& [c, source, pace] = GetParam();
    const std::string golden = std::string(GOLDEN_DIR) + "/" + c.name + ".png";
    const std::string runName = std::string(c.name) + "-" + source.name + (pace.unpaced ? "" : "-paced");
    const std::string actual = std::string(ACTUAL_DIR) + "/" + runName + ".png";
    std::filesystem::create_directories(ACTUAL_DIR);
    std::vector<std::string> args{"--roms", source.roms, "--frames", std::to_string(c.frames), "--png", actual};
    if (pace.unpaced) args.push_back("--unpaced");
    if (c.keys) args.insert(args.end(), {"--keys", std::string(GOLDEN_DIR) + "/" + c.name + ".keys"});
    const ProgramRun run = runProgram(QUELVAN_RUNNER, args, std::string(ACTUAL_DIR) + "/" + runName + ".stderr");
    ASSERT_EQ(run.status, 0) << run.err;

    if (const char* update = std::getenv("QUELVAN_UPDATE_GOLDENS"); update && *update == '1')
        std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing);

    RgbImage want, got;
    ASSERT_EQ(readPng(golden, want), "") << golden;
    ASSERT_EQ(readPng(actual, got), "") << actual;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            if (kFrameRateCounter.holds(x, y)) continue;
            if (std::equal(want.pixel(x, y), want.pixel(x, y) + 3, got.pixel(x, y))) continue;
            if (differing++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(differing, 0) << c.name << ": " << differing << " pixels differ, the first at (" << firstX << ", "
                            << firstY << "): " << (differing ? describe(got.pixel(firstX, firstY)) : "")
                            << " instead of " << (differing ? describe(want.pixel(firstX, firstY)) : "")
                            << "\n  actual picture: " << actual << "\n  golden picture: " << golden;
}

std::string caseName(const testing::TestParamInfo<Golden::ParamType>& info) {
    const auto& [c, source, pace] = info.param;
    return std::string(c.name) + "_" + source.name + (pace.unpaced ? "" : std::string("_") + pace.name);
}

INSTANTIATE_TEST_SUITE_P(Demo, Golden,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kSources),
                                          testing::Values(kUnpaced)),
                         caseName);
// Paced runs take the frames' real time: from the loose set only.
INSTANTIATE_TEST_SUITE_P(DemoPaced, Golden,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(kSources[0]),
                                          testing::Values(kPaced)),
                         caseName);

}  // namespace
