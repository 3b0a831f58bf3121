// Setting and clearing breakpoints and watchpoints one at a time, as a
// script of `B` and `W` lines does: each of the N set and then cleared
// again. Items per second is changes per second; a set that walks what is
// already set at each change shows here as a rate falling with N.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "debug/debug_session.h"

namespace {

void BM_WatchpointsOneByOne(benchmark::State& state) {
    const auto count = uint32_t(state.range(0));
    for (auto _ : state) {
        for (uint32_t a = 0; a < count; ++a)
            quelvan::addWatchpoint({uint16_t(a), uint16_t(a), quelvan::WatchKind::kWrite});
        for (uint32_t a = 0; a < count; ++a)
            benchmark::DoNotOptimize(quelvan::removeWatchpoint({uint16_t(a), uint16_t(a), quelvan::WatchKind::kWrite}));
    }
    quelvan::clearBreakpointsAndWatchpoints();
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(count));
}
BENCHMARK(BM_WatchpointsOneByOne)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_BreakpointsOneByOne(benchmark::State& state) {
    const auto count = uint32_t(state.range(0));
    for (auto _ : state) {
        for (uint32_t a = 0; a < count; ++a) benchmark::DoNotOptimize(quelvan::toggleBreakpoint(uint16_t(a)));
        for (uint32_t a = 0; a < count; ++a) benchmark::DoNotOptimize(quelvan::toggleBreakpoint(uint16_t(a)));
    }
    quelvan::clearBreakpointsAndWatchpoints();
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(count));
}
BENCHMARK(BM_BreakpointsOneByOne)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
