// Loading the demo ROM set as the program does at start: from its zip
// archive (every entry inflated and its CRC checked, then unpacked) and,
// for comparison, from the loose files; both with every file's CRC32 and
// SHA-1 and the set's identity. The target for the archive is 20 ms.
// Alone, the reader of the archive and the checksums of the fifteen files.
#include <benchmark/benchmark.h>

#include <string>

#include "board/board.h"
#include "board/rom_archive.h"
#include "checksums/rom_checksums.h"

namespace {

const std::string kLooseSet = QUELVAN_BINARY_DIR "/";
const std::string kArchive = QUELVAN_BINARY_DIR "/demo-roms.zip";

void loadSet(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        if (tn_loadRoms(path.c_str()) != 1) {
            state.SkipWithError(tn_lastLoadError());
            break;
        }
        tn_freeGraphics();
    }
}

void BM_LoadDemoSetFromArchive(benchmark::State& state) { loadSet(state, kArchive); }
BENCHMARK(BM_LoadDemoSetFromArchive)->Unit(benchmark::kMillisecond);

void BM_LoadDemoSetFromDirectory(benchmark::State& state) { loadSet(state, kLooseSet); }
BENCHMARK(BM_LoadDemoSetFromDirectory)->Unit(benchmark::kMillisecond);

void BM_ReadDemoArchive(benchmark::State& state) {
    for (auto _ : state) {
        const RomArchiveContents contents = readRomArchive(kArchive.c_str());
        if (!contents.good()) {
            state.SkipWithError("the demo archive did not read");
            break;
        }
        benchmark::DoNotOptimize(contents.files[0].bytes.data());
    }
}
BENCHMARK(BM_ReadDemoArchive)->Unit(benchmark::kMillisecond);

void BM_ChecksumsOfTheSet(benchmark::State& state) {
    const RomArchiveContents contents = readRomArchive(kArchive.c_str());
    int64_t setBytes = 0;
    for (const RomArchiveFile& file : contents.files) setBytes += int64_t(file.bytes.size());
    for (auto _ : state)
        for (const RomArchiveFile& file : contents.files)
            benchmark::DoNotOptimize(romChecksums(file.bytes.data(), file.bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * setBytes);
}
BENCHMARK(BM_ChecksumsOfTheSet)->Unit(benchmark::kMillisecond);

}  // namespace
