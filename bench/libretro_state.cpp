// The libretro core's states as RetroArch uses them every frame for rewind
// and run-ahead: retro_serialize and retro_unserialize of the demo ROM set
// past its start-up, beside one retro_run, all through the module loaded
// as RetroArch loads it, and a frame of run-ahead 1 as RetroArch runs it.
// The counter "state_bytes" is retro_serialize_size.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libretro.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWarmUpFrames = 150;

// What the environment answers as RetroArch's run-ahead does: whether the
// frame about to run is shown, and that states stay in the process.
int audioVideo = 3;  // audio and video on
bool environment(unsigned command, void* data) {
    switch (command) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        return true;
    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
        *static_cast<int*>(data) = audioVideo;
        return true;
    case RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT:
        *static_cast<int*>(data) = RETRO_SAVESTATE_CONTEXT_RUNAHEAD_SAME_INSTANCE;
        return true;
    default:
        return false;
    }
}

// The module measured: the build's, or another build's named by
// QUELVAN_BENCH_LIBRETRO_CORE (to set two builds side by side).
const char* corePath() {
    const char* other = std::getenv("QUELVAN_BENCH_LIBRETRO_CORE");
    return other ? other : QUELVAN_LIBRETRO_CORE;
}
void video(const void*, unsigned, unsigned, size_t) {}
size_t audio(const int16_t*, size_t frames) { return frames; }
void sample(int16_t, int16_t) {}
void poll() {}
int16_t input(unsigned, unsigned, unsigned, unsigned) { return 0; }

struct Module {
    void* handle = dlopen(corePath(), RTLD_NOW | RTLD_LOCAL);
    template <class F>
    F get(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    decltype(&retro_run) run = nullptr;
    decltype(&retro_serialize) serialize = nullptr;
    decltype(&retro_unserialize) unserialize = nullptr;
    size_t size = 0;
    bool loaded = false;

    // Follows the order libretro expects: the environment callback before retro_init, the other
    // callbacks before the first retro_run, and the game loaded before its state size is asked
    // for.
    Module() {
        if (!handle) return;
        get<decltype(&retro_set_environment)>("retro_set_environment")(environment);
        get<decltype(&retro_set_video_refresh)>("retro_set_video_refresh")(video);
        get<decltype(&retro_set_audio_sample_batch)>("retro_set_audio_sample_batch")(audio);
        get<decltype(&retro_set_audio_sample)>("retro_set_audio_sample")(sample);
        get<decltype(&retro_set_input_poll)>("retro_set_input_poll")(poll);
        get<decltype(&retro_set_input_state)>("retro_set_input_state")(input);
        get<decltype(&retro_init)>("retro_init")();
        const std::string path = QUELVAN_BINARY_DIR "/demo-roms.zip";
        // Passes the path alone, with null data and size 0, so the core has to open the archive
        // itself.
        const retro_game_info game{path.c_str(), nullptr, 0, nullptr};
        loaded = get<decltype(&retro_load_game)>("retro_load_game")(&game);
        run = get<decltype(&retro_run)>("retro_run");
        serialize = get<decltype(&retro_serialize)>("retro_serialize");
        unserialize = get<decltype(&retro_unserialize)>("retro_unserialize");
        size = get<decltype(&retro_serialize_size)>("retro_serialize_size")();
        // A failed load ends this loop before its first pass, so no frame runs without a game.
        for (int i = 0; loaded && i < kWarmUpFrames; ++i) run();
    }
};

const Module* module(benchmark::State& state) {
    // Built on the first call and then shared, so the benchmarks work on one running machine, and
    // each starts from where the one before left it.
    static const Module loaded;
    if (loaded.loaded) return &loaded;
    state.SkipWithError(loaded.handle ? "the demo ROM set did not load (build demo_roms)" : dlerror());
    return nullptr;
}

void BM_RetroSerialize(benchmark::State& state) {
    const Module* m = module(state);
    if (!m) return;
    std::vector<uint8_t> bytes(m->size);
    for (auto _ : state) {
        if (!m->serialize(bytes.data(), bytes.size())) state.SkipWithError("retro_serialize failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["state_bytes"] = double(m->size);
}
BENCHMARK(BM_RetroSerialize)->Unit(benchmark::kMicrosecond);

// One state is taken before the timing starts and loaded in each pass, so the machine keeps
// returning to the same point.
void BM_RetroUnserialize(benchmark::State& state) {
    const Module* m = module(state);
    if (!m) return;
    std::vector<uint8_t> bytes(m->size);
    m->serialize(bytes.data(), bytes.size());
    for (auto _ : state)
        if (!m->unserialize(bytes.data(), bytes.size())) state.SkipWithError("retro_unserialize refused");
}
BENCHMARK(BM_RetroUnserialize)->Unit(benchmark::kMicrosecond);

// Each pass moves the machine on by one frame, so successive passes time different frames.
void BM_RetroRun(benchmark::State& state) {
    const Module* m = module(state);
    if (!m) return;
    for (auto _ : state) m->run();
}
BENCHMARK(BM_RetroRun)->Unit(benchmark::kMicrosecond);

// One shown frame of RetroArch's run-ahead of 1 in one instance: the state
// taken, a frame run with video off, the state put back, the frame run again
// shown.
void BM_RetroRunAheadOne(benchmark::State& state) {
    constexpr int kVideoOff = 2, kVideoOn = 3;
    const Module* m = module(state);
    if (!m) return;
    std::vector<uint8_t> bytes(m->size);
    for (auto _ : state) {
        m->serialize(bytes.data(), bytes.size());
        audioVideo = kVideoOff;
        m->run();
        if (!m->unserialize(bytes.data(), bytes.size())) state.SkipWithError("retro_unserialize refused");
        audioVideo = kVideoOn;
        m->run();
    }
}
BENCHMARK(BM_RetroRunAheadOne)->Unit(benchmark::kMicrosecond);

}  // namespace
