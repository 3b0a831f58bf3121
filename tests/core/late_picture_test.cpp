// Frames run without drawing their picture (nobody would see it) and the
// picture drawn at the first look: whoever looks, and whenever, gets exactly
// the picture, layer caches and machine a run that drew every frame has.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "loop/save_state.h"
#include "loop/screenshot.h"
#include "loop_harness.h"

namespace {

using loop_harness::busyInput;
using quelvan::Core;
using quelvan::FrameOptions;
using quelvan::LayerCache;
using Pixels = std::vector<uint16_t>;

constexpr int kFrames = 120;
constexpr int kSavedAt = 35;
constexpr int kRestoredAt = 69;  // looked at right after, by the schedule that restores

// What a look sees: the picture (its counter included), the three layer
// caches and the machine.
struct Look {
    int frame;
    Pixels picture;
    std::vector<Pixels> caches;
    uint32_t checksum;
};

// When frames are drawn and looked at, and what else happens between them:
// paused passes (with or without the counter) and a state put back.
struct Schedule {
    const char* name;
    int drawEvery;  // 0: never
    int lookEvery;
    bool pausedPasses;
    bool pausedWithoutCounter;
    bool restore;
};

const Schedule kSchedules[] = {
    {"NeverDrawnLookedAtNowAndThen", 0, 10, false, false, false},
    {"DrawnNowAndThenLookedAtEveryFrame", 5, 1, false, false, false},
    {"LookedAtOnlyAtTheEnd", 0, kFrames, false, false, false},
    {"PausedPassesStampTheirOwnFigure", 3, 4, true, false, false},
    {"PausedPassesWithoutTheCounterKeepTheFramesFigure", 0, 2, true, true, false},
    {"AStatePutBackWhileUndrawn", 0, 7, false, false, true},
};

class LatePicture : public testing::TestWithParam<Schedule> {
protected:
    void SetUp() override {
        core = Core::acquire();
        ASSERT_NE(core, nullptr);
        const quelvan::Result loaded = loop_harness::loadDemoSet(*core);
        ASSERT_TRUE(loaded.ok()) << loaded.message;
    }

    Pixels picture() const {
        Pixels bits(size_t(kPictureWidth) * kPictureHeight);
        core->pictureRgb15(bits.data(), kPictureWidth);
        return bits;
    }

    // Every other look starts at the layer views, so that both ways in
    // catch up.
    Look look(int frame) const {
        Look seen{frame, {}, {}, core->checksum()};
        if (frame % 2 == 0) seen.picture = picture();
        for (LayerCache layer : {LayerCache::kLowerBackground, LayerCache::kUpperBackground, LayerCache::kText}) {
            const std::span<const uint16_t> cache = core->layerCache(layer);
            seen.caches.emplace_back(cache.begin(), cache.end());
        }
        if (frame % 2 != 0) seen.picture = picture();
        return seen;
    }

    // The schedule's run from power-on, each frame drawn when `drawAll` or
    // when the schedule draws it. Each pass's counter figure differs, and
    // some frames leave the counter out.
    std::vector<Look> run(const Schedule& schedule, bool drawAll) {
        EXPECT_TRUE(core->powerOn().ok());
        auto saved = std::make_unique<MachineState>();
        std::vector<Look> looks;
        for (int i = 0; i < kFrames; ++i) {
            const bool drawn = drawAll || (schedule.drawEvery > 0 && i % schedule.drawEvery == 0);
            core->runFrame(busyInput(uint64_t(i)), FrameOptions{false, false, i % 97, i % 5 == 2, drawn});
            if (schedule.pausedPasses && i % 4 == 1)
                core->runFrame({}, FrameOptions{false, true, 300 + i, schedule.pausedWithoutCounter, drawn});
            if (schedule.restore && i == kSavedAt) core->captureState(*saved);
            if (schedule.restore && i == kRestoredAt) core->restoreState(*saved);
            if ((i + 1) % schedule.lookEvery == 0) looks.push_back(look(i));
        }
        return looks;
    }

    std::unique_ptr<Core> core;
};

TEST_P(LatePicture, EveryLookSeesWhatDrawingEveryFrameGives) {
    const Schedule& schedule = GetParam();
    const std::vector<Look> drawn = run(schedule, true);
    const std::vector<Look> late = run(schedule, false);
    ASSERT_EQ(late.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int frame = drawn[i].frame;
        EXPECT_EQ(late[i].checksum, drawn[i].checksum) << "frame " << frame;
        EXPECT_TRUE(late[i].picture == drawn[i].picture) << "the picture after frame " << frame;
        for (size_t layer = 0; layer < drawn[i].caches.size(); ++layer)
            EXPECT_TRUE(late[i].caches[layer] == drawn[i].caches[layer])
                << "layer cache " << layer << " after frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Schedules, LatePicture, testing::ValuesIn(kSchedules),
                         [](const testing::TestParamInfo<Schedule>& info) { return std::string(info.param.name); });

// Every reader of the picture, after frames nobody drew.
TEST_F(LatePicture, EachReaderOfThePictureDrawsWhatFramesLeftUndrawn) {
    struct Reader {
        const char* name;
        std::function<Pixels(Core&)> read;
    };
    const Reader readers[] = {
        {"the 15-bit picture", [this](Core&) { return picture(); }},
        {"the 32-bit picture",
         [](Core& core) {
             std::vector<uint32_t> bits(size_t(kPictureWidth) * kPictureHeight);
             core.pictureXrgb8888(bits.data(), kPictureWidth);
             Pixels halves;
             for (uint32_t pixel : bits) halves.insert(halves.end(), {uint16_t(pixel >> 16), uint16_t(pixel)});
             return halves;
         }},
        {"a screenshot",
         [](Core&) {
             Pixels taken;
             requestScreenshotPicture([&](std::shared_ptr<const ScreenshotPicture> picture) { taken = *picture; });
             return taken;
         }},
        {"a state's thumbnail",
         [](Core&) {
             Pixels taken;
             requestStateSnapshot([&](std::shared_ptr<const StateSnapshot> snapshot) {
                 taken.assign(std::begin(snapshot->picture), std::end(snapshot->picture));
             });
             return taken;
         }},
    };
    const auto frames = [&](bool drawn) {
        ASSERT_TRUE(core->powerOn().ok());
        for (int i = 0; i < 40; ++i)
            core->runFrame(busyInput(uint64_t(i)), FrameOptions{false, false, i, false, drawn});
    };
    ASSERT_TRUE(core->powerOn().ok());
    const Pixels atPowerOn = picture();
    for (const Reader& reader : readers) {
        frames(false);  // first, so that a reader that does not catch up sees the power-on picture
        const Pixels late = reader.read(*core);
        frames(true);
        const Pixels drawn = reader.read(*core);
        EXPECT_TRUE(late == drawn) << reader.name;
    }
    EXPECT_FALSE(picture() == atPowerOn) << "the frames changed nothing to draw";
}

}  // namespace
