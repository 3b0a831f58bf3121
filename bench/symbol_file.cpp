// Reading symbol files: many labels at one address (what once took time
// growing with the square of their number: 100,000 took 54 s), as many
// spread over the address space, and the largest file the reader takes
// (16 MiB of labels at one address). Each should grow about linearly with
// its labels; the 16 MiB file should read in a few seconds at most.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "debug/symbols.h"

namespace {

constexpr int kFewestLabels = 1 << 12;
constexpr int kMostLabels = 1 << 18;
constexpr size_t kLargestFile = 16 * 1024 * 1024;

// `count` DEF lines, each a label of its own, at one address or spread.
std::string noiFile(int count, bool oneAddress) {
    std::string text;
    char line[48];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "DEF _label_%07d 0x%X\n", i, oneAddress ? 0x1234 : i & 0xFFFF);
        text += line;
    }
    return text;
}

void readLabels(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        quelvan::SymbolTable table;
        if (!quelvan::parseSymbols(text, "bench.noi", table).ok()) {
            state.SkipWithError("the file did not read");
            break;
        }
        benchmark::DoNotOptimize(table.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Labels(benchmark::State& state, bool oneAddress) {
    readLabels(state, noiFile(int(state.range(0)), oneAddress));
    state.SetComplexityN(state.range(0));
}

void labelCounts(benchmark::internal::Benchmark* bench) {
    bench->RangeMultiplier(4)->Range(kFewestLabels, kMostLabels)->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK_CAPTURE(BM_Labels, AtOneAddress, true)->Apply(labelCounts);
BENCHMARK_CAPTURE(BM_Labels, Spread, false)->Apply(labelCounts);

// As many labels at one address as fit under the reader's bound.
void BM_LargestFile(benchmark::State& state) {
    std::string text = noiFile(int(kLargestFile / 24), true);
    text.resize(std::min(text.size(), kLargestFile));
    text.resize(text.rfind('\n') + 1);
    readLabels(state, text);
}
BENCHMARK(BM_LargestFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
