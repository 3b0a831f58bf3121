// Inside the Z80 core: the CPU state every instruction group works on and
// the bus helpers they share.
//
// There is one CPU, `z80::cpu`, in static storage. mz80SetContext unpacks a
// Z80Context into it (and builds the page maps described below),
// mz80GetContext packs it back, so nothing outside this folder sees this
// layout. The instruction groups (z80_exec.cpp: unprefixed, z80_cb.h: CB,
// z80_ed.h: ED, z80_index.h: DD/FD and DD CB/FD CB) use only the helpers
// declared here:
//
// - fetches (opcodes, operands) and the stack traffic of CALL, RET, RST and
//   interrupts read and write base memory directly;
// - every other memory access (PUSH, POP, EX (SP),HL, loads, stores,
//   read-modify-write) goes through readByte/writeByte, which honour the
//   handler tables: the first entry whose [low, high] holds the address wins,
//   an uncovered address uses base memory;
// - ports are 8-bit; an unmatched port reads 0xFF and drops writes.
//
// The table walk is sped up by a per-256-byte-page map built from the tables
// when the context is set: a page that lies wholly inside its first
// overlapping entry maps to that entry (or to base memory if the entry is
// plain memory, kMz80PlainMemory), a page no entry touches maps to base
// memory, and a page that an entry only partly covers maps to a stand-in
// entry whose handler does the full walk. The result is exactly the walk's;
// tables changed after mz80SetContext must be handed in again.
#pragma once

#include <cstdint>

#include "mz80.h"

// The bus and ALU helpers are tiny and sit on the hottest path; the
// compiler would stop inlining them in the large dispatch switches.
#if defined(__GNUC__)
#define Z80_INLINE inline __attribute__((always_inline))
#else
#define Z80_INLINE inline
#endif

namespace z80 {

enum Flag : uint8_t {
    CF = 0x01,  // carry
    NF = 0x02,  // subtract
    PF = 0x04,  // parity / overflow
    XF = 0x08,  // bit 3 of a result (undocumented)
    HF = 0x10,  // half carry
    YF = 0x20,  // bit 5 of a result (undocumented)
    ZF = 0x40,  // zero
    SF = 0x80,  // sign
};

struct Cpu {
    // The 8-bit registers are separate bytes; the pair accessors below
    // assemble them. Low byte first, so that on a little-endian host the
    // compiler turns a pair access into one 16-bit move.
    uint8_t f, a, c, b, e, d, l, h;
    uint16_t ix, iy, sp, pc;
    uint16_t wz;                  // MEMPTR
    uint16_t af2, bc2, de2, hl2;  // the alternate set
    uint8_t i;
    uint8_t r;   // counts every opcode fetch; only bits 0-6 are R's
    uint8_t r7;  // bit 7 of R, changed only by LD R,A
    uint8_t q;   // flags the last instruction wrote, 0 if none
    uint8_t iff2;
    uint32_t iff1;  // z80interruptState
    uint32_t im;    // interrupt mode 0-2
    uint32_t halted;
    uint32_t inInterrupt;  // kept for the context, unused by the core
    uint32_t clockticks;
    uint16_t nmiAddr, intAddr;

    uint8_t* base;
    MemoryReadByte* memRead;
    MemoryWriteByte* memWrite;
    z80PortRead* ioRead;
    z80PortWrite* ioWrite;

    // Page maps: null = base memory, else the entry that serves the page.
    MemoryReadByte* readPage[256];
    MemoryWriteByte* writePage[256];

    uint16_t bc() const { return uint16_t(b << 8 | c); }
    uint16_t de() const { return uint16_t(d << 8 | e); }
    uint16_t hl() const { return uint16_t(h << 8 | l); }
    uint16_t af() const { return uint16_t(a << 8 | f); }
    // clang-format off
    void setBC(uint16_t v) { b = uint8_t(v >> 8); c = uint8_t(v); }
    void setDE(uint16_t v) { d = uint8_t(v >> 8); e = uint8_t(v); }
    void setHL(uint16_t v) { h = uint8_t(v >> 8); l = uint8_t(v); }
    void setAF(uint16_t v) { a = uint8_t(v >> 8); f = uint8_t(v); }
    // clang-format on
    uint8_t rValue() const { return uint8_t((r & 0x7F) | r7); }
};

extern Cpu cpu;

// An opcode's 3-bit operand field names B C D E H L (HL) A by the codes
// 0-7. Code 6 is memory, not a register, and registerIn answers null for it:
// a caller has to deal with (HL) before it can reach a register, and one that
// forgets meets a null pointer at once instead of quietly working on A.
constexpr unsigned kMemoryOperand = 6;
inline constexpr uint8_t* kRegisterIn[8] = {&cpu.b, &cpu.c, &cpu.d, &cpu.e, &cpu.h, &cpu.l, nullptr, &cpu.a};

Z80_INLINE uint8_t* registerIn(unsigned field) { return kRegisterIn[field & 7]; }

// Budget answer of an instruction group that must not run: the instruction
// does not fit in what is left of the mz80exec budget. No instruction
// costs 0 T-states, so 0 is free for it.
constexpr unsigned kDoesNotFit = 0;

// --- data memory: through the page maps and handler tables -------------------

Z80_INLINE uint8_t readByte(uint16_t address) {
    MemoryReadByte* entry = cpu.readPage[address >> 8];
    return entry ? entry->handler(address, entry) : cpu.base[address];
}
Z80_INLINE void writeByte(uint16_t address, uint8_t value) {
    MemoryWriteByte* entry = cpu.writePage[address >> 8];
    if (entry)
        entry->handler(address, value, entry);
    else
        cpu.base[address] = value;
}
Z80_INLINE uint16_t readWord(uint16_t address) {
    const uint8_t lo = readByte(address);
    return uint16_t(readByte(uint16_t(address + 1)) << 8 | lo);
}
Z80_INLINE void writeWord(uint16_t address, uint16_t value) {
    writeByte(address, uint8_t(value));
    writeByte(uint16_t(address + 1), uint8_t(value >> 8));
}

// PUSH and POP are data accesses.
Z80_INLINE void push(uint16_t value) {
    writeByte(--cpu.sp, uint8_t(value >> 8));
    writeByte(--cpu.sp, uint8_t(value));
}
Z80_INLINE uint16_t pop() {
    const uint8_t lo = readByte(cpu.sp++);
    return uint16_t(readByte(cpu.sp++) << 8 | lo);
}

// LD (nn),rr and LD rr,(nn) leave MEMPTR at nn + 1.
Z80_INLINE void storeWordAt(uint16_t address, uint16_t value) {
    writeWord(address, value);
    cpu.wz = uint16_t(address + 1);
}
Z80_INLINE uint16_t loadWordAt(uint16_t address) {
    cpu.wz = uint16_t(address + 1);
    return readWord(address);
}

// EX (SP),rr: reads both bytes, then writes the high one first, as the chip.
Z80_INLINE uint16_t exchangeStackTop(uint16_t value) {
    const uint16_t top = readWord(cpu.sp);
    writeByte(uint16_t(cpu.sp + 1), uint8_t(value >> 8));
    writeByte(cpu.sp, uint8_t(value));
    cpu.wz = top;
    return top;
}

// Read-modify-write of a memory operand: INC (HL), RLC (IX+d), ...
template <class Operation>
Z80_INLINE void modifyAt(uint16_t address, Operation operation) {
    writeByte(address, operation(readByte(address)));
}

// --- control-flow stack traffic: base memory, no tables ----------------------

Z80_INLINE void pushReturn(uint16_t value) {
    cpu.base[--cpu.sp] = uint8_t(value >> 8);
    cpu.base[--cpu.sp] = uint8_t(value);
}
Z80_INLINE uint16_t popReturn() {
    const uint8_t lo = cpu.base[cpu.sp++];
    return uint16_t(cpu.base[cpu.sp++] << 8 | lo);
}

// --- fetches: base memory, no tables ----------------------------------------

// The run loop's fetch position. mz80exec keeps one in a local for the
// whole call (no call may overlap it, so nothing else looks at cpu.pc and
// cpu.r meanwhile) and writes PC and R back when it returns; the groups
// are inlined into it, so PC and R stay in host registers.
struct Fetch {
    uint8_t* base;
    uint16_t pc;
    uint8_t r;

    Z80_INLINE uint8_t opcode() {  // an opcode fetch (M1) also counts in R
        ++r;
        return base[pc++];
    }
    Z80_INLINE uint8_t peek() const { return base[pc]; }
    Z80_INLINE uint8_t imm8() { return base[pc++]; }
    Z80_INLINE uint16_t imm16() {
        const uint8_t lo = base[pc++];
        const uint8_t hi = base[pc++];
        return uint16_t(hi << 8 | lo);
    }
    Z80_INLINE void jumpRelative() {
        const int8_t displacement = int8_t(imm8());
        pc = uint16_t(pc + displacement);
        cpu.wz = pc;
    }
    Z80_INLINE void jumpIf(bool condition) {  // JP cc,nn: MEMPTR takes nn either way
        cpu.wz = imm16();
        if (condition) pc = cpu.wz;
    }
    Z80_INLINE void call(uint16_t target) {
        pushReturn(pc);
        pc = target;
        cpu.wz = target;
    }
    Z80_INLINE void ret() {
        pc = popReturn();
        cpu.wz = pc;
    }
};

// --- ports (z80_memory.cpp) ---------------------------------------------------

uint8_t portIn(uint8_t port);
void portOut(uint8_t port, uint8_t value);

// Builds the page maps from cpu.memRead / cpu.memWrite, with the watched
// pages (mz80WatchPages) served by stand-ins that tell the probe.
void buildPageMaps();

// The probe of the mz80execProbed call that runs now, or null.
Z80Probe* watchingProbe();

}  // namespace z80
