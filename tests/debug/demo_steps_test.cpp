// Step over and step out on the demo's SDCC-compiled code, whose routines
// remove their stack arguments and return by `pop hl; ...; jp (hl)`:
// `show_page` calls `put_field` for each line of a page, and both steps
// must stop where `show_page` goes on after the call.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/frame.h"
#include "debug/debug_session.h"
#include "debug/symbols.h"
#include "demo_rom_set.h"
#include "monitor/dasm.h"
#include "z80/mz80.h"

namespace {

using quelvan::StopKind;
using quelvan::StopReason;

// The start-up draws the first page within a few frames.
constexpr int kMostFrames = 20;
constexpr uint8_t kCall = 0xCD;
constexpr int kCallLength = 3;
constexpr int kShowPageLength = 0x100;  // far more than the routine's code

Z80Context cpuNow() {
    Z80Context context;
    mz80GetContext(&context);
    return context;
}

uint16_t wordAt(uint16_t address) { return uint16_t(main_ram[address] | main_ram[uint16_t(address + 1)] << 8); }

bool callsTo(uint16_t at, uint16_t target) { return main_ram[at] == kCall && wordAt(uint16_t(at + 1)) == target; }

struct Seen {
    StopReason stop;
    Z80Context cpu;
    uint16_t onStack;  // the word at SP then
};

class DemoSteps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(loadDemoRomSet(QUELVAN_BINARY_DIR), "");  // its set-up lines on standard output
        ASSERT_EQ(quelvan::readSymbolFile(std::string(QUELVAN_BINARY_DIR) + "/roms/symbols.noi", symbols).message, "");
        quelvan::setStopHandler([this](const StopReason& stop) {
            const Z80Context cpu = cpuNow();
            seen.push_back({stop, cpu, wordAt(cpu.z80sp)});
            if (next) next(stop);
        });
    }
    void TearDown() override {
        quelvan::setStopHandler({});
        quelvan::clearBreakpointsAndWatchpoints();
        tn_freeGraphics();
    }

    uint16_t label(const char* name) {
        const std::optional<uint16_t> address = symbols.addressOf(name);
        EXPECT_TRUE(address) << name;
        return address.value_or(0);
    }

    // The first `call _put_field` in show_page, walked instruction by instruction.
    uint16_t firstPutFieldCall() {
        const uint16_t putField = label("_put_field");
        const uint16_t start = label("_show_page");
        char line[32];
        for (uint16_t pc = start; pc < start + kShowPageLength; pc = uint16_t(pc + DasmZ80(line, pc, main_ram)))
            if (callsTo(pc, putField)) return pc;
        ADD_FAILURE() << "no call to _put_field in _show_page";
        return 0;
    }

    // Runs frames until a breakpoint at `at` and then the stop that `goOn`
    // asks for have come.
    void breakThen(uint16_t at, void (*goOn)()) {
        quelvan::setBreakpoint(at, true);
        next = [&](const StopReason& stop) {
            if (stop.kind != StopKind::kBreakpoint) return;
            quelvan::setBreakpoint(at, false);
            goOn();
        };
        for (int i = 0; i < kMostFrames && seen.size() < 2; ++i) tn_render({}, false, false, 0);
        quelvan::continueRun();
        ASSERT_EQ(seen.size(), 2u);
    }

    quelvan::SymbolTable symbols;
    std::vector<Seen> seen;
    std::function<void(const StopReason&)> next;
};

TEST_F(DemoSteps, StepOverACallToPutFieldStopsAfterIt) {
    const uint16_t call = firstPutFieldCall();
    ASSERT_NO_FATAL_FAILURE(breakThen(call, quelvan::stepOver));
    EXPECT_EQ(seen[1].stop.kind, StopKind::kStep);
    EXPECT_EQ(seen[1].cpu.z80pc, call + kCallLength);
    EXPECT_GT(seen[1].cpu.z80sp, seen[0].cpu.z80sp) << "put_field removed its stack arguments";
}

TEST_F(DemoSteps, StepOutOfPutFieldStopsInShowPageAfterTheCall) {
    ASSERT_NO_FATAL_FAILURE(breakThen(label("_put_field"), quelvan::stepOut));
    const uint16_t returnAddress = seen[0].onStack;
    EXPECT_EQ(seen[1].stop.kind, StopKind::kReturn);
    EXPECT_EQ(seen[1].cpu.z80pc, returnAddress);
    EXPECT_TRUE(callsTo(uint16_t(returnAddress - kCallLength), label("_put_field")));
    EXPECT_EQ(symbols.nearest(seen[1].cpu.z80pc).label, symbols.labelAt(label("_show_page")));
    EXPECT_GT(seen[1].cpu.z80sp, seen[0].cpu.z80sp + 2) << "its stack arguments are gone";
}

}  // namespace
