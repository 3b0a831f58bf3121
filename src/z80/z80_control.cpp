// The CPU's life outside the run loop: the context in and out, reset and
// interrupt acceptance.
//
// mz80int accepts an interrupt whatever IFF1 says (the caller decides):
// it ends a HALT (PC already points past it), clears IFF1 and IFF2, pushes
// PC into base memory and jumps to z80intAddr in modes 0 and 1 or to the
// word at I*256 + vector in mode 2 (read from base memory, like the rest of
// the interrupt's bus traffic). The acknowledge counts as an opcode fetch
// for R. Its cost, 13 T-states in modes 0 and 1 (RST 38h plus the two wait
// states of the acknowledge) and 19 in mode 2, is added to z80clockticks
// only: it is not taken from the budget of the next mz80exec.
#include "z80_cpu.h"

namespace z80 {

Cpu cpu;

namespace {
constexpr unsigned kInterruptCycles = 13;  // modes 0 and 1
constexpr unsigned kInterruptMode2Cycles = 19;
}  // namespace

}  // namespace z80

using namespace z80;

namespace {

void setRegisters(const Z80Context* context) {
    cpu.base = context->z80Base;
    cpu.memRead = context->z80MemRead;
    cpu.memWrite = context->z80MemWrite;
    cpu.ioRead = context->z80IoRead;
    cpu.ioWrite = context->z80IoWrite;
    cpu.clockticks = context->z80clockticks;
    cpu.inInterrupt = context->z80inInterrupt;
    cpu.im = context->z80interruptMode;
    cpu.iff1 = context->z80interruptState;
    cpu.halted = context->z80halted;
    cpu.setAF(context->z80af);
    cpu.setBC(context->z80bc);
    cpu.setDE(context->z80de);
    cpu.setHL(context->z80hl);
    cpu.af2 = context->z80afprime;
    cpu.bc2 = context->z80bcprime;
    cpu.de2 = context->z80deprime;
    cpu.hl2 = context->z80hlprime;
    cpu.ix = context->z80ix;
    cpu.iy = context->z80iy;
    cpu.sp = context->z80sp;
    cpu.pc = context->z80pc;
    cpu.nmiAddr = context->z80nmiAddr;
    cpu.intAddr = context->z80intAddr;
    cpu.i = context->z80i;
    cpu.r = context->z80r;
    cpu.r7 = context->z80r & 0x80;
    cpu.iff2 = context->z80iff2;
    cpu.wz = context->z80wz;
    cpu.q = context->z80q;
}

}  // namespace

void mz80SetContext(const Z80Context* context) {
    setRegisters(context);
    buildPageMaps();
}

void mz80SetContextOverTheSameMap(const Z80Context* context) {
    const bool sameMap = context->z80MemRead == cpu.memRead && context->z80MemWrite == cpu.memWrite;
    setRegisters(context);
    if (!sameMap) buildPageMaps();
}

void mz80GetContext(Z80Context* context) {
    context->z80Base = cpu.base;
    context->z80MemRead = cpu.memRead;
    context->z80MemWrite = cpu.memWrite;
    context->z80IoRead = cpu.ioRead;
    context->z80IoWrite = cpu.ioWrite;
    context->z80clockticks = cpu.clockticks;
    context->z80inInterrupt = cpu.inInterrupt;
    context->z80interruptMode = cpu.im;
    context->z80interruptState = cpu.iff1;
    context->z80halted = cpu.halted;
    context->z80af = cpu.af();
    context->z80bc = cpu.bc();
    context->z80de = cpu.de();
    context->z80hl = cpu.hl();
    context->z80afprime = cpu.af2;
    context->z80bcprime = cpu.bc2;
    context->z80deprime = cpu.de2;
    context->z80hlprime = cpu.hl2;
    context->z80ix = cpu.ix;
    context->z80iy = cpu.iy;
    context->z80sp = cpu.sp;
    context->z80pc = cpu.pc;
    context->z80nmiAddr = cpu.nmiAddr;
    context->z80intAddr = cpu.intAddr;
    context->z80i = cpu.i;
    context->z80r = cpu.rValue();
    context->z80iff2 = cpu.iff2;
    context->z80wz = cpu.wz;
    context->z80q = cpu.q;
}

void mz80reset() {
    cpu.setAF(0);
    cpu.setBC(0);
    cpu.setDE(0);
    cpu.setHL(0);
    cpu.af2 = cpu.bc2 = cpu.de2 = cpu.hl2 = 0;
    cpu.i = 0;
    cpu.r = 0;
    cpu.r7 = 0;
    cpu.pc = 0;
    cpu.sp = 0;
    cpu.ix = cpu.iy = 0xFFFF;
    cpu.im = 0;
    cpu.iff1 = 0;
    cpu.iff2 = 0;
    cpu.halted = 0;
    cpu.wz = 0;
    cpu.q = 0;
    cpu.intAddr = 0x38;
    cpu.nmiAddr = 0x66;
}

uint32_t mz80int(uint32_t vector) {
    cpu.halted = 0;
    cpu.iff1 = 0;
    cpu.iff2 = 0;
    ++cpu.r;
    pushReturn(cpu.pc);
    if (cpu.im == 2) {
        const uint16_t at = uint16_t(cpu.i * 256u + vector);
        cpu.pc = uint16_t(cpu.base[at] | cpu.base[uint16_t(at + 1)] << 8);
        cpu.clockticks += kInterruptMode2Cycles;
    } else {
        cpu.pc = cpu.intAddr;
        cpu.clockticks += kInterruptCycles;
    }
    cpu.wz = cpu.pc;
    cpu.q = 0;
    return 0;
}
