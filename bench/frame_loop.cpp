// The whole frame loop on the demo ROM set, headless and unpaced: a frame
// step (input poll, CPU frame, layers, counter) and the turn into the
// upright picture, through the core interface as the emulation loop runs
// them. Items per second is
// frames per second; the Recording variant adds the rewind history's
// recording as the loop does it, and RewindHistory30s reports what 30
// seconds of the demo's history hold in memory. RunAhead/N adds run-ahead's
// look ahead of N frames after each frame (its cost against FrameLoop is
// run-ahead's), MovieRecording an input movie's recording, and StopsSet
// runs under the debugger with a breakpoint and a watchpoint set that are
// never hit; Undrawn runs the frames without drawing a picture (the frame's
// CPU part, inputs and flags), and the Picture benchmarks time the turns
// alone. On a shared machine compare
// the two loops with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=12 and their medians.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/support/demo_rom_set.h"
#include "board/board.h"
#include "core/core.h"
#include "core/frame.h"
#include "loop/movie.h"
#include "loop/rewind_history.h"
#include "loop/run_ahead.h"

namespace {

// Past the program's start-up, into the frames it repeats.
constexpr int kWarmUpFrames = 120;
// The non-maskable interrupt's entry, which the board never raises, and a
// latch of the I/O page the demo neither reads nor writes.
constexpr uint16_t kNeverRun = 0x0066;
constexpr uint16_t kUnusedLatch = 0xF8F0;

bool loadDemo() {
    static const bool loaded = loadDemoRomSet(QUELVAN_BINARY_DIR).empty();
    return loaded;
}

constexpr int kFramesIn30s = kRewindSeconds * 60;

bool skipWithoutDemo(benchmark::State& state) {
    if (loadDemo()) return false;
    state.SkipWithError("no demo ROM set in " QUELVAN_BINARY_DIR "/roms (build the demo_roms target)");
    return true;
}

// What a pass does after its frame, besides the picture.
struct AfterFrame {
    RewindHistory* history = nullptr;
    quelvan::RunAhead* runAhead = nullptr;
    int aheadFrames = 0;
    quelvan::MovieDeck* movie = nullptr;
    bool stopsSet = false;  // a breakpoint and a watchpoint that are never hit
    bool undrawn = false;   // no picture drawn or turned
};

void runFrames(benchmark::State& state, const AfterFrame& after) {
    if (skipWithoutDemo(state)) return;
    const std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    core->reset();
    std::vector<uint16_t> picture(kPictureWidth * kPictureHeight);
    for (int i = 0; i < kWarmUpFrames; ++i) core->runFrame({});
    if (after.stopsSet) {
        quelvan::setBreakpoint(kNeverRun, true);
        quelvan::addWatchpoint({kUnusedLatch, kUnusedLatch, quelvan::WatchKind::kAccess});
    }
    int fps = 0;
    if (after.movie && !after.movie->record(*core, false).ok()) state.SkipWithError("cannot record");
    for (auto _ : state) {
        core->runFrame({}, {false, false, fps, false, !after.undrawn});
        if (after.movie) after.movie->afterFrame(*core, {});
        if (after.history) after.history->recordMachine();
        if (after.runAhead) after.runAhead->lookAhead(*core, {}, after.aheadFrames, fps);
        if (!after.undrawn) core->pictureRgb15(picture.data(), kPictureWidth);
        benchmark::DoNotOptimize(picture.data());
        fps = (fps + 1) % 1000;
    }
    quelvan::clearBreakpointsAndWatchpoints();
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameLoop(benchmark::State& state) { runFrames(state, {}); }
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameLoopUndrawn(benchmark::State& state) { runFrames(state, {.undrawn = true}); }
BENCHMARK(BM_FrameLoopUndrawn)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameLoopRecording(benchmark::State& state) {
    RewindHistory history;
    runFrames(state, {.history = &history});
}
BENCHMARK(BM_FrameLoopRecording)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameLoopRunAhead(benchmark::State& state) {
    quelvan::RunAhead runAhead;
    runFrames(state, {.runAhead = &runAhead, .aheadFrames = int(state.range(0))});
}
BENCHMARK(BM_FrameLoopRunAhead)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameLoopMovieRecording(benchmark::State& state) {
    quelvan::MovieDeck movie;
    runFrames(state, {.movie = &movie});
}
BENCHMARK(BM_FrameLoopMovieRecording)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameLoopStopsSet(benchmark::State& state) { runFrames(state, {.stopsSet = true}); }
BENCHMARK(BM_FrameLoopStopsSet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The picture turns alone, of a frame of the demo already drawn: the 15-bit
// one of the window and the runner, the XRGB8888 one of the libretro core
// and the web page.
template <class Pixel, void (quelvan::Core::*Turn)(Pixel*, int) const>
void turnPictures(benchmark::State& state) {
    if (skipWithoutDemo(state)) return;
    const std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    core->reset();
    for (int i = 0; i < kWarmUpFrames; ++i) core->runFrame({});
    std::vector<Pixel> picture(kPictureWidth * kPictureHeight);
    for (auto _ : state) {
        ((*core).*Turn)(picture.data(), kPictureWidth);
        benchmark::DoNotOptimize(picture.data());
    }
}

void BM_PictureRgb15(benchmark::State& state) { turnPictures<uint16_t, &quelvan::Core::pictureRgb15>(state); }
BENCHMARK(BM_PictureRgb15)->Unit(benchmark::kMicrosecond);

void BM_PictureXrgb8888(benchmark::State& state) { turnPictures<uint32_t, &quelvan::Core::pictureXrgb8888>(state); }
BENCHMARK(BM_PictureXrgb8888)->Unit(benchmark::kMicrosecond);

// 30 seconds of play from reset, recorded: the history's bytes and points.
void BM_RewindHistory30s(benchmark::State& state) {
    if (skipWithoutDemo(state)) return;
    size_t bytes = 0, points = 0;
    for (auto _ : state) {
        tn_reset();
        RewindHistory history;
        for (int i = 0; i < kFramesIn30s; ++i) {
            tn_render({}, false, false, 0);
            history.recordMachine();
        }
        bytes = history.bytes();
        points = history.points();
    }
    state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["points"] = double(points);
    state.SetItemsProcessed(state.iterations() * kFramesIn30s);
}
BENCHMARK(BM_RewindHistory30s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
