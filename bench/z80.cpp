// Speed of the Z80 core: emulated T-states per second (reported as
// items_per_second) of a mixed workload under a board-like memory map.
//
// The map has the board's shape: four read ranges and ten write ranges,
// each served by a handler that just reads or stores the byte, the rest of
// the space in base memory. The program loops over a 16-byte table with
// loads through (HL) and (IX+d), ALU work, a call per byte to a subroutine
// that pushes, shifts, compares and branches, then moves the table with
// LDIR. Each benchmark iteration runs one frame's budget.
//
// BoardBusyFrame runs the same loop on the board's own memory map (main_ram
// and its handler tables) with the stack in work RAM: a program that never
// halts, so the CPU is busy for all of the frame's T-states. Its counter
// "instructions/frame" comes from running the same frames again under a
// probe that counts the steps, so that a profile of mz80exec alone (e.g.
// callgrind --toggle-collect=mz80exec) divides into host instructions per
// emulated instruction.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "video/video_memory.h"
#include "z80/mz80.h"
#include "z80_harness.h"

namespace {

constexpr uint32_t kFrameCycles = 126666;

uint8_t memory[65536];

uint8_t readRam(uint32_t address, MemoryReadByte*) { return memory[address]; }
uint8_t readIo(uint32_t address, MemoryReadByte*) { return memory[address]; }
void writeRam(uint32_t address, uint8_t value, MemoryWriteByte*) { memory[address] = value; }
void writeVideo(uint32_t address, uint8_t value, MemoryWriteByte*) { memory[address] = value; }
void writeIo(uint32_t address, uint8_t value, MemoryWriteByte*) { memory[address] = value; }

// clang-format off
MemoryReadByte reads[] = {
    {0x0000, 0xBFFF, readRam, nullptr},
    {0xC000, 0xEFFF, readRam, nullptr},
    {0xF000, 0xF7FF, readRam, nullptr},
    {0xF800, 0xF8FF, readIo, nullptr},
    {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr},
};
MemoryWriteByte writes[] = {
    {0xC000, 0xCFFF, writeRam, nullptr},
    {0xD000, 0xD3FF, writeVideo, nullptr},
    {0xD400, 0xD7FF, writeVideo, nullptr},
    {0xD800, 0xD9FF, writeVideo, nullptr},
    {0xDA00, 0xDBFF, writeVideo, nullptr},
    {0xDC00, 0xDDFF, writeVideo, nullptr},
    {0xDE00, 0xDFFF, writeVideo, nullptr},
    {0xE000, 0xE7FF, writeRam, nullptr},
    {0xE800, 0xEFFF, writeRam, nullptr},
    {0xF800, 0xF8FF, writeIo, nullptr},
    {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr},
};
// clang-format on

// The workload's stack, in the board's work RAM (E7F0 is palette RAM there).
constexpr uint16_t kBoardStack = 0xCFF0;

void loadWorkload(uint8_t* memory) {
    std::memset(memory, 0, 65536);
    // clang-format off
    z80_test::load(memory, 0x0000, {
        0x31, 0xF0, 0xE7,        // LD SP,E7F0h
        0x21, 0x00, 0xC1,        // 0003 loop: LD HL,C100h
        0xDD, 0x21, 0x00, 0xC2,  //   LD IX,C200h
        0x06, 0x10,              //   LD B,16
        0x7E,                    // 000C inner: LD A,(HL)
        0xDD, 0x86, 0x03,        //   ADD A,(IX+3)
        0xDD, 0x77, 0x05,        //   LD (IX+5),A
        0xA8,                    //   XOR B
        0xE6, 0x3F,              //   AND 3Fh
        0x77,                    //   LD (HL),A
        0x23,                    //   INC HL
        0xDD, 0x23,              //   INC IX
        0xCD, 0x30, 0x00,        //   CALL 0030h
        0x10, 0xED,              //   DJNZ inner
        0x21, 0x00, 0xC1,        //   LD HL,C100h
        0x11, 0x00, 0xC4,        //   LD DE,C400h
        0x01, 0x20, 0x00,        //   LD BC,32
        0xED, 0xB0,              //   LDIR
        0xC3, 0x03, 0x00,        //   JP loop
    });
    z80_test::load(memory, 0x0030, {
        0xC5,                    // 0030: PUSH BC
        0x4F,                    //   LD C,A
        0xCB, 0x39,              //   SRL C
        0x81,                    //   ADD A,C
        0xFE, 0x80,              //   CP 80h
        0x38, 0x02,              //   JR C,+2
        0xD6, 0x40,              //   SUB 40h
        0xC1,                    //   POP BC
        0xC9,                    //   RET
    });
    // clang-format on
    for (unsigned i = 0; i < 0x100; ++i) memory[0xC100 + i] = uint8_t(i * 37 + 11);
}

void BM_MixedWorkload(benchmark::State& state) {
    loadWorkload(memory);
    z80_test::start(memory, {.reads = reads, .writes = writes});
    Z80Context context{};
    uint64_t tstates = 0;
    for (auto _ : state) {
        mz80GetContext(&context);
        const uint32_t before = context.z80clockticks;
        mz80exec(kFrameCycles);
        mz80GetContext(&context);
        tstates += uint32_t(context.z80clockticks - before);
    }
    mz80GetContext(&context);
    const bool onTrack = context.z80pc < 0x40 && context.z80sp >= 0xE7EC && context.z80sp <= 0xE7F0;
    if (context.z80halted || !onTrack) state.SkipWithError("the workload went astray");
    state.SetItemsProcessed(int64_t(tstates));
    state.counters["T-states/s"] = benchmark::Counter(double(tstates), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixedWorkload);

class StepCounter final : public Z80Probe {
public:
    uint64_t steps = 0;
    bool stopBefore(const Z80Step&) override { return false; }
    bool stopAfter(const Z80Step&) override {
        ++steps;
        return false;
    }
    void watchedRead(uint16_t, uint8_t) override {}
    void watchedWrite(uint16_t, uint8_t) override {}
};

void startOnBoard() {
    loadWorkload(main_ram);
    main_ram[1] = uint8_t(kBoardStack);
    main_ram[2] = uint8_t(kBoardStack >> 8);
    Z80Context context{};
    tn_attachMemoryMap(context);
    mz80SetContext(&context);
    mz80reset();
}

// The steps `frames` frames of the busy program take from its start.
uint64_t stepsOfFrames(int64_t frames) {
    startOnBoard();
    StepCounter counter;
    for (int64_t i = 0; i < frames; ++i) mz80execProbed(kFrameCycles, counter);
    return counter.steps;
}

void BM_BoardBusyFrame(benchmark::State& state) {
    startOnBoard();
    for (auto _ : state) mz80exec(kFrameCycles);
    Z80Context context{};
    mz80GetContext(&context);
    const bool onTrack = context.z80pc < 0x40 && context.z80sp >= kBoardStack - 4 && context.z80sp <= kBoardStack;
    if (context.z80halted || !onTrack) state.SkipWithError("the workload went astray");
    const int64_t frames = int64_t(state.iterations());
    state.counters["instructions/frame"] = double(stepsOfFrames(frames)) / double(frames);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_BoardBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
