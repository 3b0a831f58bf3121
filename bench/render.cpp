// One frame step with the CPU halted, so that what is measured is the video
// work: a frame in which nothing changed (flag scans and the one composing
// pass) and a frame after the video is rebuilt as a loaded state rebuilds
// it (every colour converted again, every cell of all three layers redrawn). Both backgrounds are full of random tiles;
// the text layer is either a typical one (blank but for four rows of text) or dense (a character in every cell). The
// compositor's forms are also measured alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "board/board.h"
#include "core/frame.h"
#include "video/blitter_forms.h"
#include "video/video.h"

namespace {

constexpr uint8_t kHalt = 0x76;

constexpr int kTextRows[] = {2, 3, 28, 29};

struct Scene {
    std::vector<uint8_t> charPens = std::vector<uint8_t>(1024 * 64);
    std::vector<uint8_t> tilePens[2] = {std::vector<uint8_t>(2048 * 256), std::vector<uint8_t>(2048 * 256)};

    explicit Scene(bool denseText) {
        std::mt19937 random(1);
        for (auto* pens : {&charPens, &tilePens[0], &tilePens[1]})
            for (auto& pen : *pens) pen = uint8_t(random() & 0x0F);
        std::fill_n(charPens.begin(), 64, 0);  // character 0 is the blank one
        chars = charPens.data();
        tiles[0] = tilePens[0].data();
        tiles[1] = tilePens[1].data();
        tn_initZ80();
        std::memset(main_ram, 0, sizeof main_ram);
        main_ram[0] = kHalt;  // the CPU halts at once and stays halted
        for (int i = 0; i < 0x1000; ++i) main_ram[0xD000 + i] = uint8_t(random());
        if (!denseText) {
            std::memset(main_ram + 0xD000, 0, 0x400);
            for (int row : kTextRows)
                for (int column = 0; column < 32; ++column)
                    main_ram[0xD000 + row * 32 + column] = uint8_t(0x41 + column);
        }
        for (int i = 0; i < 0x800; ++i) WrPAL(0xE000 + i, uint8_t(random()), nullptr);
        videoRam0 = main_ram + 0xDC00;
        videoRam1 = main_ram + 0xD800;
        videoRam2 = main_ram + 0xD000;
        WrIOBuffer[0] = 0x40;  // both windows straddle the cache edge: two blocks a row
        WrIOBuffer[3] = 0xF0;
        std::memset(dirtyBuffer, 1, sizeof dirtyBuffer);
        tn_render({}, false, false, 59);
    }
};

// The machine is shared: with --benchmark_repetitions the fastest run is the
// one least disturbed by other work.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

void BM_UnchangedFrame(benchmark::State& state) {
    Scene scene(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(tn_render({}, false, false, 59));
}
BENCHMARK(BM_UnchangedFrame)->ArgName("denseText")->Arg(0)->Arg(1)->ComputeStatistics("min", fastest);

void BM_FullRedrawFrame(benchmark::State& state) {
    Scene scene(state.range(0));
    for (auto _ : state) {
        tn_rebuildVideo();  // as a loaded state: every colour converted, every cell of every layer flagged
        benchmark::DoNotOptimize(tn_render({}, false, false, 59));
    }
}
BENCHMARK(BM_FullRedrawFrame)->ArgName("denseText")->Arg(0)->Arg(1)->ComputeStatistics("min", fastest);

// The three layers composed into render_offscreen, with the dense text layer.
template <void (*Compose)(const quelvan::LayerPlanes&, pixel_t*)>
void BM_Compose(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) {
        Compose(quelvan::currentLayerPlanes(), render_offscreen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Compose<quelvan::composeLayersScalar>)->Name("BM_ComposeScalar")->ComputeStatistics("min", fastest);
#if defined(__SSE2__)
BENCHMARK(BM_Compose<quelvan::composeLayersSse2>)->Name("BM_ComposeSse2")->ComputeStatistics("min", fastest);
#endif
#if QUELVAN_HAS_AVX2_COMPOSE
BENCHMARK(BM_Compose<quelvan::composeLayersAvx2>)->Name("BM_ComposeAvx2")->ComputeStatistics("min", fastest);
#endif

}  // namespace
