// Saving and loading a state of the demo ROM set past its start-up, as the
// window's File menu does it short of the disk: a save takes the machine
// and the picture, makes the PNG thumbnail and compresses the body; a load
// checks the whole file, puts the machine back and redraws all three
// layers. The counter "state_bytes" is the size of the file a save writes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/rom_info.h"
#include "core/frame.h"
#include "demo_rom_set.h"
#include "loop/save_state.h"

namespace {

constexpr int kWarmUpFrames = 150;

bool loadDemo() {
    static const bool loaded = [] {
        if (!loadDemoRomSet(QUELVAN_BINARY_DIR).empty()) return false;
        for (int i = 0; i < kWarmUpFrames; ++i) tn_render({}, false, false, 0);
        return true;
    }();
    return loaded;
}

bool skipWithoutDemo(benchmark::State& state) {
    if (loadDemo()) return false;
    state.SkipWithError("no demo ROM set in " QUELVAN_BINARY_DIR "/roms (build the demo_roms target)");
    return true;
}

void BM_SaveState(benchmark::State& state) {
    if (skipWithoutDemo(state)) return;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        const std::string why = saveStateToBytes(romSetIdentity(), bytes);
        if (!why.empty()) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["state_bytes"] = double(bytes.size());
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMicrosecond);

void BM_LoadState(benchmark::State& state) {
    if (skipWithoutDemo(state)) return;
    std::vector<uint8_t> bytes;
    if (const std::string why = saveStateToBytes(romSetIdentity(), bytes); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        const std::string why = loadStateFromBytes(romSetIdentity(), bytes);
        if (!why.empty()) state.SkipWithError(why.c_str());
    }
    state.counters["state_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);

}  // namespace
