// Inside the Z80 core: the CPU state every instruction group works on and
// the bus helpers they share.
//
// There is one CPU, `z80::cpu`, in static storage. mz80SetContext unpacks a
// Z80Context into it (and builds the page maps described below),
// mz80GetContext packs it back, so nothing outside this folder sees this
// layout. The instruction groups (z80_exec.cpp: unprefixed, z80_cb.cpp: CB,
// z80_ed.cpp: ED, z80_index.cpp: DD/FD and DD CB/FD CB) use only the helpers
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
// overlapping entry maps to that entry, a page no entry touches maps to base
// memory, and a page that an entry only partly covers maps to a stand-in
// entry whose handler does the full walk. The result is exactly the walk's;
// tables changed after mz80SetContext must be handed in again.
#pragma once

#include <cstdint>

#include "mz80.h"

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
    uint16_t wz;                    // MEMPTR
    uint16_t af2, bc2, de2, hl2;    // the alternate set
    uint8_t i;
    uint8_t r;                      // counts every opcode fetch; only bits 0-6 are R's
    uint8_t r7;                     // bit 7 of R, changed only by LD R,A
    uint8_t q;                      // flags the last instruction wrote, 0 if none
    uint8_t iff2;
    uint32_t iff1;                  // z80interruptState
    uint32_t im;                    // interrupt mode 0-2
    uint32_t halted;
    uint32_t inInterrupt;           // kept for the context, unused by the core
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
    void setBC(uint16_t v) { b = uint8_t(v >> 8); c = uint8_t(v); }
    void setDE(uint16_t v) { d = uint8_t(v >> 8); e = uint8_t(v); }
    void setHL(uint16_t v) { h = uint8_t(v >> 8); l = uint8_t(v); }
    void setAF(uint16_t v) { a = uint8_t(v >> 8); f = uint8_t(v); }
    uint8_t rValue() const { return uint8_t((r & 0x7F) | r7); }
};

extern Cpu cpu;

// The register an opcode field names: 0-7 = B C D E H L (HL) A; 6 is not a
// register and gives A, callers handle (HL) first.
inline uint8_t& registerByIndex(unsigned index) {
    switch (index) {
    case 0: return cpu.b;
    case 1: return cpu.c;
    case 2: return cpu.d;
    case 3: return cpu.e;
    case 4: return cpu.h;
    case 5: return cpu.l;
    default: return cpu.a;
    }
}

// Budget answer of an instruction group that must not run: the instruction
// does not fit in what is left of the mz80exec budget. No instruction
// costs 0 T-states, so 0 is free for it.
constexpr unsigned kDoesNotFit = 0;

// --- fetches: base memory, no tables ----------------------------------------

inline uint8_t fetchOpcode() {
    ++cpu.r;
    return cpu.base[cpu.pc++];
}
inline uint8_t fetch8() { return cpu.base[cpu.pc++]; }
inline uint16_t fetch16() {
    const uint8_t lo = cpu.base[cpu.pc++];
    const uint8_t hi = cpu.base[cpu.pc++];
    return uint16_t(hi << 8 | lo);
}

// --- data memory: through the page maps and handler tables -------------------

inline uint8_t readByte(uint16_t address) {
    MemoryReadByte* entry = cpu.readPage[address >> 8];
    return entry ? entry->handler(address, entry) : cpu.base[address];
}
inline void writeByte(uint16_t address, uint8_t value) {
    MemoryWriteByte* entry = cpu.writePage[address >> 8];
    if (entry)
        entry->handler(address, value, entry);
    else
        cpu.base[address] = value;
}
inline uint16_t readWord(uint16_t address) {
    const uint8_t lo = readByte(address);
    return uint16_t(readByte(uint16_t(address + 1)) << 8 | lo);
}
inline void writeWord(uint16_t address, uint16_t value) {
    writeByte(address, uint8_t(value));
    writeByte(uint16_t(address + 1), uint8_t(value >> 8));
}

// PUSH and POP are data accesses.
inline void push(uint16_t value) {
    writeByte(--cpu.sp, uint8_t(value >> 8));
    writeByte(--cpu.sp, uint8_t(value));
}
inline uint16_t pop() {
    const uint8_t lo = readByte(cpu.sp++);
    return uint16_t(readByte(cpu.sp++) << 8 | lo);
}

// LD (nn),rr and LD rr,(nn) leave MEMPTR at nn + 1.
inline void storeWordAt(uint16_t address, uint16_t value) {
    writeWord(address, value);
    cpu.wz = uint16_t(address + 1);
}
inline uint16_t loadWordAt(uint16_t address) {
    cpu.wz = uint16_t(address + 1);
    return readWord(address);
}

// EX (SP),rr: reads both bytes, then writes the high one first, as the chip.
inline uint16_t exchangeStackTop(uint16_t value) {
    const uint16_t top = readWord(cpu.sp);
    writeByte(uint16_t(cpu.sp + 1), uint8_t(value >> 8));
    writeByte(cpu.sp, uint8_t(value));
    cpu.wz = top;
    return top;
}

// Read-modify-write of a memory operand: INC (HL), RLC (IX+d), ...
template <class Operation>
inline void modifyAt(uint16_t address, Operation operation) {
    writeByte(address, operation(readByte(address)));
}

// --- control-flow stack traffic: base memory, no tables ----------------------

inline void pushReturn(uint16_t value) {
    cpu.base[--cpu.sp] = uint8_t(value >> 8);
    cpu.base[--cpu.sp] = uint8_t(value);
}
inline uint16_t popReturn() {
    const uint8_t lo = cpu.base[cpu.sp++];
    return uint16_t(cpu.base[cpu.sp++] << 8 | lo);
}
inline void callTo(uint16_t target) {
    pushReturn(cpu.pc);
    cpu.pc = target;
    cpu.wz = target;
}
inline void returnFrom() {
    cpu.pc = popReturn();
    cpu.wz = cpu.pc;
}

// --- ports (z80_memory.cpp) ---------------------------------------------------

uint8_t portIn(uint8_t port);
void portOut(uint8_t port, uint8_t value);

// Builds the page maps from cpu.memRead / cpu.memWrite.
void buildPageMaps();

// --- instruction groups ------------------------------------------------------
// Each is entered with the prefix fetched and the T-states of earlier
// prefixes already taken from `budget`. It returns the T-states of the whole
// instruction from its own prefix on, or kDoesNotFit, in which case it changed
// nothing but PC and R (which the caller restores).

unsigned execCB(unsigned budget);
unsigned execED(unsigned budget);
// DD/FD: `xy` is IX or IY. Returns kNotIndexed, without fetching, when the
// next opcode does not use HL; the prefix then just adds 4 T-states to it.
constexpr unsigned kNotIndexed = 1;
unsigned execIndexed(uint16_t& xy, unsigned budget);

}  // namespace z80
