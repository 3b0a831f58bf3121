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
// A debugger runs the same loop through mz80execProbed, a second
// instantiation of it that asks a Z80Probe around every step; mz80exec
// itself carries no checks. mz80WatchPages routes the data accesses of
// chosen 256-byte pages through the probe as well.
//
// An entry whose `user` is kMz80PlainMemory promises that its handler does
// nothing but read or store base memory at the address it is given: pages it
// wholly serves are then read or written in base memory without the call.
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
    MemoryReadByte* z80MemRead;
    MemoryWriteByte* z80MemWrite;
    z80PortRead* z80IoRead;
    z80PortWrite* z80IoWrite;
    uint32_t z80clockticks, z80inInterrupt, z80interruptMode, z80interruptState, z80halted;
    uint16_t z80af, z80bc, z80de, z80hl, z80afprime, z80bcprime, z80deprime, z80hlprime;
    uint16_t z80ix, z80iy, z80sp, z80pc, z80nmiAddr, z80intAddr;
    uint8_t z80i, z80r;
    uint8_t z80iff2;  // IFF2; z80interruptState is IFF1
    uint16_t z80wz;   // the internal MEMPTR register
    uint8_t z80q;     // the flags the last instruction wrote, 0 if it wrote none
};

// The tag of a handler that only reads or stores base memory (see above).
extern char mz80PlainMemoryTag;
inline void* const kMz80PlainMemory = &mz80PlainMemoryTag;

void mz80SetContext(const Z80Context* context);
// As mz80SetContext, but the page maps are built again only when the
// context's handler tables are not the ones in place: for putting back
// registers over the same memory map (returning from a look ahead), whose
// tables have not changed since they were set.
void mz80SetContextOverTheSameMap(const Z80Context* context);
void mz80GetContext(Z80Context* context);
void mz80reset();
uint32_t mz80int(uint32_t vector);
uint32_t mz80exec(uint32_t cycles);

// What the probed run loop tells its probe about a step: where it started
// (unused before a step), where the CPU stands now, its stack pointer, and
// the T-states this mz80execProbed call has used so far.
struct Z80Step {
    uint16_t start, pc, sp;
    uint32_t used;
};

class Z80Probe {
public:
    // Before each step: true stops the call there, the step not run.
    virtual bool stopBefore(const Z80Step& step) = 0;
    // After each step: true ends the call there.
    virtual bool stopAfter(const Z80Step& step) = 0;
    // A data access to a watched page: a read with the value read, a write
    // before it lands (so that the old value can still be read).
    virtual void watchedRead(uint16_t address, uint8_t value) = 0;
    virtual void watchedWrite(uint16_t address, uint8_t value) = 0;

protected:
    ~Z80Probe() = default;
};

// mz80exec with `probe` asked before and after every step. A call that the
// probe stops keeps the rest of its budget: the caller runs it later with
// another call, and the CPU goes on exactly as one call would have.
uint32_t mz80execProbed(uint32_t cycles, Z80Probe& probe);
// The pages whose data accesses reach the probe of a running
// mz80execProbed (256 flags each, null for none); kept across
// mz80SetContext. Fetches and the stack traffic of CALL, RET, RST and
// interrupts go to base memory and are not seen.
void mz80WatchPages(const bool* readPages, const bool* writePages);
