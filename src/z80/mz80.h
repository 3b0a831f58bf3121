// The Z80 CPU core: one CPU, its context in static storage, a plain function
// interface.
//
// The board hands the core a context (base memory plus four handler tables)
// with mz80SetContext, resets it with mz80reset and then, once per frame,
// raises the frame interrupt with mz80int and runs a budget of T-states with
// mz80exec. Opcode and operand fetches and the stack traffic of CALL, RET,
// RST and interrupts go straight to z80Base; every other memory access walks
// the read or write table and takes the first entry whose range holds the
// address, falling back to z80Base when none does. Ports are 8-bit.
//
// This folder is self-contained: it includes nothing from the rest of the tree.
#pragma once

#include <cstdint>

// clang-format off
struct MemoryReadByte  { uint32_t low, high; uint8_t (*handler)(uint32_t address, MemoryReadByte* entry); void* user; };
struct MemoryWriteByte { uint32_t low, high; void (*handler)(uint32_t address, uint8_t value, MemoryWriteByte* entry); void* user; };
struct z80PortRead     { uint16_t low, high; uint8_t (*handler)(uint16_t port, z80PortRead* entry); void* user; };
struct z80PortWrite    { uint16_t low, high; void (*handler)(uint16_t port, uint8_t value, z80PortWrite* entry); void* user; };
// clang-format on

struct Z80Context {
    uint8_t* z80Base;
    MemoryReadByte* z80MemRead; MemoryWriteByte* z80MemWrite; z80PortRead* z80IoRead; z80PortWrite* z80IoWrite;
    uint32_t z80clockticks, z80inInterrupt, z80interruptMode, z80interruptState, z80halted;
    uint16_t z80af, z80bc, z80de, z80hl, z80afprime, z80bcprime, z80deprime, z80hlprime;
    uint16_t z80ix, z80iy, z80sp, z80pc, z80nmiAddr, z80intAddr;
    uint8_t z80i, z80r;
    uint8_t z80iff2;   // IFF2; z80interruptState is IFF1
    uint16_t z80wz;    // the internal MEMPTR register
    uint8_t z80q;      // the flags the last instruction wrote, 0 if it wrote none
};

void mz80SetContext(const Z80Context* context);
void mz80GetContext(Z80Context* context);
void mz80reset();
uint32_t mz80int(uint32_t vector);
uint32_t mz80exec(uint32_t cycles);
