// The whole frame loop on the demo ROM set, headless and unpaced: a frame
// step (input poll, CPU frame, layers, counter) and the turn into the
// upright picture, as the emulation thread runs them. Items per second is
// frames per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/board.h"
#include "driver/frame.h"
#include "driver/frame_rotate.h"

namespace {

// Past the program's start-up, into the frames it repeats.
constexpr int kWarmUpFrames = 120;

bool loadDemo() {
    static const bool loaded = [] {
        tn_init(QUELVAN_BINARY_DIR "/");
        return videoRam2 != nullptr;
    }();
    return loaded;
}

void BM_FrameLoop(benchmark::State& state) {
    if (!loadDemo()) {
        state.SkipWithError("no demo ROM set in " QUELVAN_BINARY_DIR "/roms (build the demo_roms target)");
        return;
    }
    std::vector<uint16_t> picture(kPictureWidth * kPictureHeight);
    for (int i = 0; i < kWarmUpFrames; ++i) tn_render(false, false, 0);
    int fps = 0;
    for (auto _ : state) {
        const uint16_t* image = tn_render(false, false, fps);
        tn_rotateFrame(image, picture.data(), kPictureWidth);
        benchmark::DoNotOptimize(picture.data());
        fps = (fps + 1) % 1000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
