// Z80 test harness: puts the CPU core on a test's or a bench's own memory.
//
// start() hands the core a context on `base` with the handler tables given
// (by default none: every memory access goes to base memory, every port is
// unmatched) and resets it; change() then sets the registers a case needs.
// contextOn() gives the same context without handing it over, for a test
// that sets the whole state itself. The core keeps one CPU, so a program
// uses one harnessed core at a time.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "z80/mz80.h"

namespace z80_test {

// Tables that hold only their end marker.
extern MemoryReadByte noReads[];
extern MemoryWriteByte noWrites[];
extern z80PortRead noPortReads[];
extern z80PortWrite noPortWrites[];

// The four handler tables of a context; name only those a case fills, e.g.
// {.writes = logged}.
struct Tables {
    MemoryReadByte* reads = noReads;
    MemoryWriteByte* writes = noWrites;
    z80PortRead* portReads = noPortReads;
    z80PortWrite* portWrites = noPortWrites;
};

// A context on `base` and `tables` with every register and count zero.
Z80Context contextOn(uint8_t* base, const Tables& tables = {});

// Hands the core contextOn(base, tables) and resets it.
void start(uint8_t* base, const Tables& tables = {});

// The core's context as it stands.
Z80Context current();

// Reads the context, lets `edit` change it and hands it back.
template <class Edit>
void change(Edit edit) {
    Z80Context context = current();
    edit(context);
    mz80SetContext(&context);
}

// Copies `bytes` into `memory` from `address` on, wrapping at 64 KB.
void load(uint8_t* memory, uint16_t address, std::initializer_list<uint8_t> bytes);

}  // namespace z80_test
