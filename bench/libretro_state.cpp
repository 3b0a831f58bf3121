// The libretro core's states as RetroArch uses them every frame for rewind
// and run-ahead: retro_serialize and retro_unserialize of the demo ROM set
// past its start-up, beside one retro_run, all through the module loaded
// as RetroArch loads it. The counter "state_bytes" is retro_serialize_size.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libretro.h>

#include <string>
#include <vector>

namespace {

constexpr int kWarmUpFrames = 150;

// Grants just the pixel format request, without looking at the format asked for; every other
// request gets false, libretro's answer for one the frontend does not support.
bool environment(unsigned command, void*) { return command == RETRO_ENVIRONMENT_SET_PIXEL_FORMAT; }
void video(const void*, unsigned, unsigned, size_t) {}
// Reports the whole batch as consumed, so the core has no frames left over to send again.
size_t audio(const int16_t*, size_t frames) { return frames; }
void sample(int16_t, int16_t) {}
void poll() {}
int16_t input(unsigned, unsigned, unsigned, unsigned) { return 0; }

// The loaded module and the entry points the benchmarks call. The handle's initialiser runs dlopen
// before the constructor body, which can therefore test it at once.
struct Module {
    void* handle = dlopen(QUELVAN_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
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

}  // namespace
