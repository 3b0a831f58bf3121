// The debugger's core on small programs in the board's memory: each kind of
// stop at the right instruction and cycle, stepping over and out, stepping
// across the frame interrupt and the frame boundary, watchpoints on the I/O
// page and on the stack, and runs with stops that end as runs without.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/frame.h"
#include "core/machine_state.h"
#include "debug/debug_session.h"
#include "video_scene.h"
#include "z80/mz80.h"

namespace {

using quelvan::StopKind;
using quelvan::StopReason;
using quelvan::WatchKind;

// With 1000 cycles to a frame the longest path checked, 90 cycles to the NOP, fits in one frame,
// and the JR $ at the end of the small programs uses up the rest.
constexpr int32_t kSmallBudget = 1000;

// LD SP,E000 / LD A,5A / LD HL,C100 / LD (HL),A / CALL 0020 / RST 38 / NOP /
// JR $; at 0020 INC A / RET, at 0038 DEC A / RET.
constexpr uint16_t kStoreAt = 0x0008, kCallAt = 0x0009, kRestartAt = 0x000C, kNopAt = 0x000D;
constexpr uint16_t kRoutine = 0x0020;
// Sums of the Z80's documented instruction times, counted from 0000: 10 + 7 + 10 = 27 cycles
// before the store, and 7 more for LD (HL),A make 34 before the call.
constexpr uint32_t kCyclesToStore = 10 + 7 + 10, kCyclesToCall = kCyclesToStore + 7;
// CALL 17, INC A 4 and RET 10 bring 34 to 65 at the restart; RST 11, DEC A 4 and RET 10 bring that
// to 90 at the NOP.
constexpr uint32_t kCyclesToRestart = kCyclesToCall + 17 + 4 + 10, kCyclesToNop = kCyclesToRestart + 11 + 4 + 10;

// Copies straight into the memory array, with no CPU access involved and no range check: the bytes
// must fit between `at` and the array's end.
void load(uint16_t at, std::initializer_list<uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), main_ram + at); }

// A tells how far the program got: 5A up to the call, 5B after the routine's INC A, 5A again after
// the restart's DEC A. A change to these bytes shifts the addresses and cycle sums above.
void loadCallProgram() {
    load(0x0000, {0x31, 0x00, 0xE0, 0x3E, 0x5A, 0x21, 0x00, 0xC1, 0x77, 0xCD, 0x20, 0x00, 0xFF, 0x00, 0x18, 0xFE});
    load(kRoutine, {0x3C, 0xC9});
    load(0x0038, {0x3D, 0xC9});
}

// IM 1 / EI / LD SP,E000 / JR $; the handler at 0038: INC A / EI / RET.
constexpr uint16_t kIdleAt = 0x0006;
// A reset leaves interrupts off, so the first one can be taken only after EI, and by the frame's
// end SP is set and the CPU spins at 0006. The handler has to repeat EI, because accepting an
// interrupt turns them off.
void loadInterruptProgram() {
    load(0x0000, {0xED, 0x56, 0xFB, 0x31, 0x00, 0xE0, 0x18, 0xFE});
    load(0x0038, {0x3C, 0xFB, 0xC9});
}

Z80Context cpuNow() {
    Z80Context context;
    mz80GetContext(&context);
    return context;
}

// One stop together with the registers at that moment, copied before `next` can ask for more
// running.
struct Seen {
    StopReason stop;
    Z80Context cpu;
};

// Memory, the frame budget, the stop handler and the breakpoints are globals, so SetUp puts them
// into a known state and TearDown undoes what would reach into other tests. Stops arrive during
// frame() and pile up in `seen`, which a test reads afterwards.
class DebugSession : public ::testing::Test {
protected:
    void SetUp() override {
        scene::reset();
        testing::internal::CaptureStdout();
        tn_initZ80();
        testing::internal::GetCapturedStdout();
        // Clears only the 48 KB below C000, where the programs go; a zero byte is a NOP.
        std::memset(main_ram, 0, 0xC000);
        savedBudget_ = cpucycles_by_frame;
        cpucycles_by_frame = kSmallBudget;
        frameNumber = 0;
        // The stop is recorded before `next` is called, so inside `next` the size of `seen`
        // already counts the current stop. With `next` empty the handler just returns and the
        // frame runs on to its end.
        quelvan::setStopHandler([this](const StopReason& stop) {
            seen.push_back({stop, cpuNow()});
            if (next) next(stop);
        });
    }
    void TearDown() override {
        // The handler holds `this`, so it has to be gone before the fixture is destroyed.
        quelvan::setStopHandler({});
        quelvan::clearBreakpointsAndWatchpoints();
        cpucycles_by_frame = savedBudget_;
    }

    static void frame() { tn_render({}, false, false, 0); }

    std::vector<Seen> seen;
    // Left empty, a stop is only recorded and the run continues.
    std::function<void(const StopReason&)> next;  // how the handler goes on

private:
    int32_t savedBudget_ = 0;
};

// `cycles` counts what the frame has spent before the instruction at `at` begins, so the first
// instruction has 0.
struct BreakCase {
    const char* name;
    uint16_t at;
    uint32_t cycles;
};

// Each case starts over from a reset with a single breakpoint set, so its cycles count from 0000.
// Inside the routine that gives 34 + 17 = 51, at the restart's target 65 + 11 = 76. Exactly one
// stop is expected, as the program passes each address once before it idles.
TEST_F(DebugSession, ABreakpointStopsBeforeItsInstructionAtTheCycleItStarts) {
    const BreakCase cases[] = {
        {"first instruction", 0x0000, 0},
        {"the store", kStoreAt, kCyclesToStore},
        {"the call", kCallAt, kCyclesToCall},
        {"inside the routine", kRoutine, kCyclesToCall + 17},
        {"the restart's target", 0x0038, kCyclesToRestart + 11},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        std::memset(main_ram, 0, 0xC000);
        loadCallProgram();
        mz80reset();
        quelvan::setBreakpoint(c.at, true);
        frame();
        quelvan::setBreakpoint(c.at, false);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].stop.kind, StopKind::kBreakpoint);
        EXPECT_EQ(seen[0].stop.pc, c.at);
        EXPECT_EQ(seen[0].cpu.z80pc, c.at);
        EXPECT_EQ(seen[0].stop.frameCycles, c.cycles);
        char line[16];
        std::snprintf(line, sizeof line, "Break at %.4x", c.at);
        EXPECT_EQ(quelvan::describeStop(seen[0].stop), line);
    }
}

// The stop's pc is already the next instruction, 0009, and its cycles include the store's 7, while
// the text names the instruction that wrote, 0008. The byte starts as 11 so that the old value in
// the message can't be mistaken for cleared memory.
TEST_F(DebugSession, AWriteWatchpointStopsAfterTheStoreWithTheOldAndNewValue) {
    loadCallProgram();
    main_ram[0xC100] = 0x11;
    mz80reset();
    quelvan::addWatchpoint({0xC100, 0xC100, WatchKind::kWrite});
    frame();
    ASSERT_EQ(seen.size(), 1u);
    const StopReason& stop = seen[0].stop;
    EXPECT_EQ(stop.kind, StopKind::kWrite);
    EXPECT_EQ(stop.pc, kCallAt) << "stops after the accessing instruction";
    EXPECT_EQ(stop.frameCycles, kCyclesToCall);
    EXPECT_EQ(quelvan::describeStop(stop), "Write c100: 11 -> 5a at 0008");
    EXPECT_EQ(main_ram[0xC100], 0x5A);
}

// The read of C0FE at 0003 lies one below the range and must pass; the one of C0FF at 0005 hits
// its lowest address. B already holds 42 at the stop, so the load has completed. The later read of
// C100 is in the range too, hence at least one stop and not exactly one.
TEST_F(DebugSession, AReadWatchpointOverARangeStopsAtTheFirstReadInIt) {
    // LD HL,C0FE / LD A,(HL) / INC HL / LD B,(HL) / INC HL / LD C,(HL) / JR $
    load(0x0000, {0x21, 0xFE, 0xC0, 0x7E, 0x23, 0x46, 0x23, 0x4E, 0x18, 0xFE});
    main_ram[0xC0FF] = 0x42;
    mz80reset();
    quelvan::addWatchpoint({0xC0FF, 0xC1FF, WatchKind::kRead});
    frame();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(quelvan::describeStop(seen[0].stop), "Read c0ff: 42 at 0005");
    EXPECT_EQ(seen[0].cpu.z80pc, 0x0006);
    EXPECT_EQ(seen[0].cpu.z80bc >> 8, 0x42);
}

TEST_F(DebugSession, AWatchpointOnTheBankRegisterSeesTheSwitchAndTheBankStillSwitches) {
    // LD A,10 / LD (F808),A / LD A,(F000) / JR $
    load(0x0000, {0x3E, 0x10, 0x32, 0x08, 0xF8, 0x3A, 0x00, 0xF0, 0x18, 0xFE});
    // Shifting by 11 splits the 64 KB into 32 banks of 2 KB, filled with 0 to 31, so a read
    // through the window tells which bank is in.
    for (int i = 0; i < 65536; ++i) bank_rom[i] = uint8_t(i >> 11);  // each bank holds its number
    selectedBank = 1;
    mz80reset();
    quelvan::addWatchpoint({0xF808, 0xF808, WatchKind::kWrite});
    frame();
    ASSERT_EQ(seen.size(), 1u);
    // The register's value is the bank number times eight: 08 for bank 1 before the write, 10 for
    // bank 2 after it.
    EXPECT_EQ(quelvan::describeStop(seen[0].stop), "Write f808: 08 -> 10 at 0002");
    EXPECT_EQ(seen[0].cpu.z80pc, 0x0005);
    EXPECT_EQ(selectedBank, 2);
    // Read after the frame, when LD A,(F000) has run; the JR $ that follows leaves A alone.
    EXPECT_EQ(cpuNow().z80af >> 8, 2) << "the window shows the bank selected";
}

// A breakpoint's condition and hit count decide which of its hits stop,
// and a disabled one or watchpoint stops nothing until enabled again.
// LD SP,E000 / LD B,5 / loop: INC A / DJNZ loop / JR $: the loop's INC A
// is reached five times, with A 0 to 4 and B 5 down to 1.
TEST_F(DebugSession, ConditionsHitCountsAndDisablingChooseTheStops) {
    constexpr uint16_t kLoop = 0x0005;
    const struct {
        const char* name;
        const char* condition;
        uint32_t fromHit;
        bool enabled;
        std::vector<uint8_t> stopsWithA;
    } cases[] = {
        {"every hit", "", 0, true, {0, 1, 2, 3, 4}},
        {"a register equal", "a == 3", 0, true, {3}},
        {"a register at most", "b <= 2", 0, true, {3, 4}},
        {"from the fourth hit", "", 4, true, {3, 4}},
        {"a byte, from the second hit it holds", "(c000) == 0", 2, true, {1, 2, 3, 4}},
        {"never true", "a == 9", 0, true, {}},
        {"disabled", "", 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        std::memset(main_ram, 0, 0xC100);
        load(0x0000, {0x31, 0x00, 0xE0, 0x06, 0x05, 0x3C, 0x10, 0xFD, 0x18, 0xFE});
        mz80reset();
        quelvan::Breakpoint breakpoint;
        breakpoint.address = kLoop;
        breakpoint.condition = *quelvan::parseBreakCondition(c.condition);
        breakpoint.fromHit = c.fromHit;
        breakpoint.enabled = c.enabled;
        quelvan::setBreakpoint(breakpoint);
        EXPECT_EQ(quelvan::armed(), c.enabled);
        EXPECT_TRUE(quelvan::hasBreakpoint(kLoop));
        EXPECT_EQ(quelvan::hasEnabledBreakpoint(kLoop), c.enabled);
        frame();
        std::vector<uint8_t> as;
        for (const Seen& stop : seen) as.push_back(uint8_t(stop.cpu.z80af >> 8));
        EXPECT_EQ(as, c.stopsWithA);
        ASSERT_EQ(quelvan::breakpoints().size(), 1u);
        quelvan::clearBreakpointsAndWatchpoints();
    }
}

TEST_F(DebugSession, ADisabledWatchpointStopsNothingUntilEnabledAgain) {
    const quelvan::Watchpoint store{0xC100, 0xC100, WatchKind::kWrite};
    quelvan::addWatchpoint(store);
    const uint64_t before = quelvan::setChanges();
    EXPECT_TRUE(quelvan::enableWatchpoint(store, false));
    EXPECT_GT(quelvan::setChanges(), before);
    EXPECT_FALSE(quelvan::armed());
    ASSERT_EQ(quelvan::watchpoints().size(), 1u);
    EXPECT_FALSE(quelvan::watchpoints()[0].enabled);
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled again" : "disabled");
        seen.clear();
        EXPECT_TRUE(quelvan::enableWatchpoint(store, enabled));
        loadCallProgram();
        mz80reset();
        frame();
        EXPECT_EQ(seen.size(), enabled ? 1u : 0u);
    }
    EXPECT_TRUE(quelvan::removeWatchpoint(store));
    EXPECT_FALSE(quelvan::enableWatchpoint(store, true)) << "gone";
}

// Watchpoints that overlap keep each other's addresses: what one removes,
// another that covers it still watches; one set twice is one.
TEST_F(DebugSession, OverlappingWatchpointsEachKeepTheirAddresses) {
    using quelvan::Watchpoint;
    const Watchpoint store{0xC100, 0xC100, WatchKind::kWrite};
    const struct {
        const char* name;
        std::vector<Watchpoint> set, removed;
        size_t stops, left;
    } cases[] = {
        {"a range over the one removed", {{0xC000, 0xC1FF, WatchKind::kWrite}, store}, {store}, 1, 1},
        {"the range removed, the one left",
         {{0xC000, 0xC1FF, WatchKind::kWrite}, store},
         {{0xC000, 0xC1FF, WatchKind::kWrite}},
         1,
         1},
        {"set twice, removed once", {store, store}, {store}, 0, 0},
        {"a read watch left where an access watch was",
         {{0xC100, 0xC100, WatchKind::kAccess}, {0xC100, 0xC100, WatchKind::kRead}},
         {{0xC100, 0xC100, WatchKind::kAccess}},
         0,
         1},
        {"a range given backwards", {{0xC1FF, 0xC000, WatchKind::kWrite}}, {}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        loadCallProgram();
        mz80reset();
        for (const Watchpoint& watch : c.set) quelvan::addWatchpoint(watch);
        for (const Watchpoint& watch : c.removed) EXPECT_TRUE(quelvan::removeWatchpoint(watch));
        EXPECT_EQ(quelvan::watchpoints().size(), c.left);
        frame();
        EXPECT_EQ(seen.size(), c.stops);
        quelvan::clearBreakpointsAndWatchpoints();
    }
}

// A script that watches every address one by one and then clears all but
// one: the one left still stops, and the others are gone.
TEST_F(DebugSession, EveryAddressWatchedOneByOneAndClearedLeavesTheOneKept) {
    for (uint32_t a = 0; a < 0x10000; ++a) quelvan::addWatchpoint({uint16_t(a), uint16_t(a), WatchKind::kWrite});
    for (uint32_t a = 0; a < 0x10000; ++a) {
        if (a == 0xC100) continue;
        EXPECT_TRUE(quelvan::removeWatchpoint({uint16_t(a), uint16_t(a), WatchKind::kWrite}));
    }
    ASSERT_EQ(quelvan::watchpoints().size(), 1u);
    EXPECT_EQ(quelvan::watchpoints()[0].first, 0xC100);
    loadCallProgram();
    mz80reset();
    frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(quelvan::describeStop(seen[0].stop), "Write c100: 00 -> 5a at 0008");
}

// CALL pushes its return address 000C high byte first, so the first write is 00 to DFFF. It is
// reported although the byte doesn't change. RST pushes to the same two bytes later, so more stops
// may follow.
TEST_F(DebugSession, AWriteWatchpointOnTheStackSeesTheCallsPush) {
    loadCallProgram();
    mz80reset();
    quelvan::addWatchpoint({0xDFFE, 0xDFFF, WatchKind::kWrite});
    frame();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(quelvan::describeStop(seen[0].stop), "Write dfff: 00 -> 00 at 0009");
    EXPECT_EQ(seen[0].cpu.z80pc, kRoutine);
}

// `goOn` is a plain function pointer, so a lambda used for it can't capture anything.
struct StepCase {
    const char* name;
    uint16_t breakAt;
    void (*goOn)();
    StopKind kind;
    uint16_t stopsAt;
    uint32_t cycles;
    uint8_t a;  // A at the stop: the routines change it
    uint16_t sp;
};

// A single step from the call enters the routine, at 34 + 17 = 51 cycles with the return address
// still on the stack. Three steps, stepping over and stepping out all end at 000C with 65 cycles,
// A at 5B and SP back at E000; they differ in where they start and in the kind of stop.
const StepCase kStepCases[] = {
    {"step", kCallAt, [] { quelvan::stepInstructions(1); }, StopKind::kStep, kRoutine, kCyclesToCall + 17, 0x5A,
     0xDFFE},
    {"three steps", kCallAt, [] { quelvan::stepInstructions(3); }, StopKind::kStep, kRestartAt, kCyclesToRestart, 0x5B,
     0xE000},
    {"over a call", kCallAt, quelvan::stepOver, StopKind::kStep, kRestartAt, kCyclesToRestart, 0x5B, 0xE000},
    {"over a restart", kRestartAt, quelvan::stepOver, StopKind::kStep, kNopAt, kCyclesToNop, 0x5A, 0xE000},
    {"over a plain instruction", kStoreAt, quelvan::stepOver, StopKind::kStep, kCallAt, kCyclesToCall, 0x5A, 0xE000},
    {"out of the routine", kRoutine, quelvan::stepOut, StopKind::kReturn, kRestartAt, kCyclesToRestart, 0x5B, 0xE000},
    {"run to", kCallAt, [] { quelvan::runTo(kNopAt); }, StopKind::kReached, kNopAt, kCyclesToNop, 0x5A, 0xE000},
};

TEST_F(DebugSession, GoingOnFromABreakpointStopsWhereItShould) {
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        loadCallProgram();
        mz80reset();
        quelvan::setBreakpoint(c.breakAt, true);
        // Only the breakpoint's stop is answered. Its breakpoint is removed first, since the check
        // that nothing stays armed would otherwise find it. The second stop gets no answer, so the
        // frame runs out and a third stop would fail the count.
        next = [&](const StopReason& stop) {
            if (stop.kind == StopKind::kBreakpoint) {
                quelvan::setBreakpoint(c.breakAt, false);
                c.goOn();
            }
        };
        frame();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].stop.kind, c.kind);
        EXPECT_EQ(seen[1].stop.pc, c.stopsAt);
        EXPECT_EQ(seen[1].stop.frameCycles, c.cycles);
        EXPECT_EQ(seen[1].cpu.z80af >> 8, c.a);
        EXPECT_EQ(seen[1].cpu.z80sp, c.sp);
        EXPECT_FALSE(quelvan::armed()) << "nothing left set";
    }
}

// A caller that pushes a stack argument and calls a routine, which frees
// what it pushed, calls a helper, loops across frames (taking the frame
// interrupt there when interrupts are on, at the stack slot its own
// PUSH BC used) and returns in one of the forms compiled code uses. Main:
// [IM 1 / EI] / LD SP,E000 / LD HL,1234 / PUSH HL / CALL 0020 / NOP / JR $.
// Routine: PUSH BC / POP BC / CALL 0030 / LD B,0 / DJNZ $ / the return.
// Helper: RET. The frame interrupt's handler: PUSH AF / POP AF / EI / RETI.
constexpr uint16_t kArgumentCall = 0x000A, kAfterArgumentCall = 0x000D;
constexpr uint16_t kRoutineFreed = 0x0021;  // after its PUSH BC: SP is DFFA

struct ReturnForm {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t spAfter;  // the caller's SP once the routine has returned
};

const ReturnForm kReturnForms[] = {
    {"ret", {0xC9}, 0xDFFE},
    {"ret z after a ret nz not taken", {0xAF, 0xC0, 0xC8}, 0xDFFE},
    {"pop hl / inc sp / inc sp / jp (hl), freeing the argument", {0xE1, 0x33, 0x33, 0xE9}, 0xE000},
    {"pop ix / pop af / jp (ix), freeing the argument", {0xDD, 0xE1, 0xF1, 0xDD, 0xE9}, 0xE000},
    {"reti", {0xED, 0x4D}, 0xDFFE},
};

void loadReturnProgram(const ReturnForm& form, bool interrupts) {
    std::memset(main_ram, 0, 0xC000);
    if (interrupts) load(0x0000, {0xED, 0x56, 0xFB});
    load(0x0003, {0x31, 0x00, 0xE0, 0x21, 0x34, 0x12, 0xE5, 0xCD, 0x20, 0x00, 0x00, 0x18, 0xFE});
    load(0x0020, {0xC5, 0xC1, 0xCD, 0x30, 0x00, 0x06, 0x00, 0x10, 0xFE});
    std::copy(form.code.begin(), form.code.end(), main_ram + 0x0029);
    load(0x0030, {0xC9});
    load(0x0038, {0xF5, 0xF1, 0xFB, 0xED, 0x4D});
}

TEST_F(DebugSession, StepOverAndStepOutFollowEveryFormOfReturn) {
    constexpr int kMostFrames = 10;  // the routine's loop takes about four
    const struct {
        const char* name;
        uint16_t breakAt;
        void (*goOn)();
        StopKind kind;
    } steps[] = {
        {"step over the call", kArgumentCall, quelvan::stepOver, StopKind::kStep},
        {"step out of the routine", kRoutineFreed, quelvan::stepOut, StopKind::kReturn},
    };
    for (const auto& step : steps)
        for (const ReturnForm& form : kReturnForms)
            for (const bool interrupts : {false, true}) {
                SCOPED_TRACE(std::string(step.name) + ", " + form.name + (interrupts ? ", interrupts on" : ""));
                seen.clear();
                loadReturnProgram(form, interrupts);
                mz80reset();
                quelvan::setBreakpoint(step.breakAt, true);
                next = [&](const StopReason& stop) {
                    if (stop.kind != StopKind::kBreakpoint) return;
                    quelvan::setBreakpoint(step.breakAt, false);
                    step.goOn();
                };
                for (int i = 0; i < kMostFrames && seen.size() < 2; ++i) frame();
                quelvan::continueRun();
                EXPECT_EQ(seen.size(), 2u);
                if (seen.size() != 2) continue;
                EXPECT_EQ(seen[1].stop.kind, step.kind);
                EXPECT_EQ(seen[1].cpu.z80pc, kAfterArgumentCall);
                EXPECT_EQ(seen[1].cpu.z80sp, form.spAfter);
                EXPECT_GT(frameNumber, 2u) << "the routine ran across frames";
            }
}

// Five stops over two frames: the breakpoint at 0006, the frame's end, the interrupt, then the
// handler's INC A and EI. The step asked for at the frame's end stays pending after frame()
// returns and is completed by the next call.
TEST_F(DebugSession, StepsCrossTheFrameBoundaryAndTheInterruptIsAStepOfItsOwn) {
    loadInterruptProgram();
    mz80reset();
    quelvan::setBreakpoint(kIdleAt, true);
    next = [&](const StopReason& stop) {
        if (stop.kind == StopKind::kBreakpoint) {
            quelvan::setBreakpoint(kIdleAt, false);
            quelvan::runToFrameEnd();
        } else if (seen.size() < 5) {
            // The fifth stop asks for nothing, so the second frame runs to its end.
            quelvan::stepInstructions(1);
        }
    };
    frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].stop.kind, StopKind::kFrameEnd);
    EXPECT_EQ(frameNumber, 1u);
    const uint32_t ticksAtFrameEnd = seen[1].cpu.z80clockticks;

    frame();
    ASSERT_EQ(seen.size(), 5u);
    // The interrupt: nothing of the handler has run yet.
    EXPECT_EQ(seen[2].stop.kind, StopKind::kStep);
    EXPECT_TRUE(seen[2].stop.interrupt);
    EXPECT_EQ(seen[2].cpu.z80pc, 0x0038);
    EXPECT_EQ(seen[2].cpu.z80sp, 0xDFFE);
    EXPECT_EQ(seen[2].cpu.z80af >> 8, 0x00);
    EXPECT_EQ(seen[2].stop.frameCycles, 0u);
    // Accepting an interrupt in mode 1 takes 13 cycles. They show in the CPU's own tick count but
    // not in the frame's, which is still 0 here and reaches 4 and 8 after the handler's two
    // instructions.
    EXPECT_EQ(seen[2].cpu.z80clockticks, ticksAtFrameEnd + 13);
    // Then the handler's instructions, one a step.
    EXPECT_EQ(seen[3].cpu.z80pc, 0x0039);
    EXPECT_EQ(seen[3].cpu.z80af >> 8, 0x01);
    EXPECT_EQ(seen[3].stop.frameCycles, 4u);
    EXPECT_EQ(seen[4].cpu.z80pc, 0x003A);
    EXPECT_EQ(seen[4].stop.frameCycles, 8u);
}

// The same frames with and without stops that are continued: every stop
// kind on the way, the frame interrupt and a bank switch among them.
TEST_F(DebugSession, ARunWithStopsEndsAsTheRunWithout) {
    // IM 1 / EI / LD SP,E000 / loop: LD A,(C000) / INC A / LD (C000),A /
    // LD (F808),A / CALL 0040 / JR loop; 0038: PUSH AF / LD A,(C001) / INC A /
    // LD (C001),A / POP AF / EI / RET; 0040: LD HL,D000 / LD (HL),A / RET.
    const auto program = [] {
        // The closing JR's F1 is -15, counted from 0015, which leads back to the load at 0006.
        // C000 counts the loops and C001 the interrupts, so a lost or repeated instruction would
        // show in memory.
        load(0x0000, {0xED, 0x56, 0xFB, 0x31, 0x00, 0xE0, 0x3A, 0x00, 0xC0, 0x3C, 0x32,
                      0x00, 0xC0, 0x32, 0x08, 0xF8, 0xCD, 0x40, 0x00, 0x18, 0xF1});
        load(0x0038, {0xF5, 0x3A, 0x01, 0xC0, 0x3C, 0x32, 0x01, 0xC0, 0xF1, 0xFB, 0xC9});
        load(0x0040, {0x21, 0x00, 0xD0, 0x77, 0xC9});
    };
    constexpr int kFrames = 6;
    // Rebuilds the machine from the start for both runs, but leaves `next`, breakpoints and
    // watchpoints alone, so what is set between the two calls applies to the second only.
    const auto runFrames = [&] {
        scene::reset();
        testing::internal::CaptureStdout();
        tn_initZ80();
        testing::internal::GetCapturedStdout();
        std::memset(main_ram, 0, 0xC000);
        program();
        frameNumber = 0;
        mz80reset();
        for (int i = 0; i < kFrames; ++i) frame();
        auto state = std::make_unique<MachineState>();
        captureMachineState(*state);
        return state;
    };
    const auto plain = runFrames();
    ASSERT_TRUE(seen.empty());

    int stepsLeft = 40;
    next = [&](const StopReason&) {
        // The first 39 stops ask for steps, with counts going 0, 2, 1 and round again. From the
        // 40th on, only breakpoints and watchpoints stop the run, so more than 40 stops show that
        // these still work once the stepping is over.
        if (--stepsLeft > 0) quelvan::stepInstructions(stepsLeft % 3);
    };
    quelvan::setBreakpoint(0x0038, true);
    // 0043 is the store in the routine at 0040, passed once in each loop.
    quelvan::setBreakpoint(0x0043, true);
    quelvan::addWatchpoint({0xF808, 0xF808, WatchKind::kWrite});
    quelvan::addWatchpoint({0xC001, 0xC001, WatchKind::kAccess});
    const auto stopped = runFrames();
    EXPECT_GT(seen.size(), 40u);
    EXPECT_TRUE(sameMachineState(*plain, *stopped));
}

}  // namespace
