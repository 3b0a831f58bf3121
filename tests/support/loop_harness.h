// Running the emulation loop on the test's thread for a number of passes,
// with input given by the machine's frame number, keeping what each pass
// showed: its picture (the frame-rate digits masked, since they show how
// fast this host ran) and the machine's checksum after it. For the tests of
// movies and run-ahead, which compare runs frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "loop/emulation_loop.h"

namespace loop_harness {

using Picture = std::vector<uint16_t>;
using Input = std::function<quelvan::PortValues(uint64_t frame)>;
// Whether the picture of the frame about to run can be seen.
using Shown = std::function<bool(uint64_t frame)>;

// The demo set the build writes, loaded through the core, its set-up lines
// kept off the test's output.
inline quelvan::Result loadDemoSet(quelvan::Core& core) {
    testing::internal::CaptureStdout();
    const quelvan::Result loaded = core.loadRomSet(std::string(QUELVAN_BINARY_DIR) + "/");
    testing::internal::GetCapturedStdout();
    return loaded;
}

// Where the frame-rate digits lie in the upright picture.
constexpr int kCounterX0 = 160, kCounterX1 = 183, kCounterY1 = 7;

struct Pass {
    Picture picture;
    uint32_t checksum;
    uint64_t frame;  // the machine's frame number after the pass
};

class ShowingSink final : public quelvan::FrameSink {
public:
    ShowingSink(quelvan::Core& core, int passes, Shown shown = {})
        : core_(core), passes_(passes), shown_(std::move(shown)) {}
    Picture picture() override { return {bits_.data(), kPictureWidth}; }
    bool shown() override { return !shown_ || shown_(core_.frameNumber()); }
    bool present() override {
        loop_harness::Picture shown = bits_;
        for (int y = 0; y <= kCounterY1; ++y)
            for (int x = kCounterX0; x <= kCounterX1; ++x) shown[size_t(y) * kPictureWidth + size_t(x)] = 0;
        passes.push_back({std::move(shown), core_.checksum(), core_.frameNumber()});
        return --passes_ > 0;
    }
    bool stopRequested() override { return passes_ <= 0; }
    std::vector<Pass> passes;

private:
    quelvan::Core& core_;
    int passes_;
    Shown shown_;
    std::vector<uint16_t> bits_ = std::vector<uint16_t>(size_t(kPictureWidth) * kPictureHeight);
};

class FrameInput final : public quelvan::InputSource {
public:
    FrameInput(const quelvan::Core& core, Input input) : core_(core), input_(std::move(input)) {}
    quelvan::PortValues poll() override { return input_ ? input_(core_.frameNumber()) : quelvan::PortValues{}; }

private:
    const quelvan::Core& core_;
    Input input_;
};

// Runs until `passes` pictures were presented: those of every frame, or
// only of the frames `shown` lets be seen.
inline std::vector<Pass> runPasses(quelvan::EmulationLoop& loop, int passes, const Input& input = {},
                                   const Shown& shown = {}) {
    if (passes <= 0) return {};
    ShowingSink sink(loop.core(), passes, shown);
    FrameInput source(loop.core(), input);
    loop.run(sink, source);
    return std::move(sink.passes);
}

// Inputs that make the demo change its palette (colour schemes), its video
// RAM (pages of text, scroll speeds) and its bank: a press every so often.
inline quelvan::PortValues busyInput(uint64_t frame) {
    quelvan::PortValues ports;
    const uint64_t phase = frame % 48;
    if (phase < 3) ports.f805 = quelvan::kPortButton3;
    if (phase >= 12 && phase < 15) ports.f801 = quelvan::kPortButtonA;
    if (phase >= 24 && phase < 27) ports.f805 = quelvan::kPortStart;
    if (phase >= 30) ports.f803 = quelvan::kPortRight;
    return ports;
}

}  // namespace loop_harness
