// A whole machine at a frame boundary, as a plain value: what the frames
// that follow depend on and nothing that can be rebuilt. Save states are
// made of it (core/state_file.h); tests compare machines with it.
//
// captureMachineState copies the running machine out; restoreMachineState
// puts one back, rebuilds what derives from memory (the converted palette,
// the layer caches, the composed render) and hands the CPU its context.
// Both touch the board's static state: call them only while no frame runs
// (loop/emulation_loop.h has the way to get there from another thread).
//
// Not part of a machine: the speed setting (cpucycles_by_frame is the
// user's choice of 30 or 60 frames a second; a frame boundary does not
// depend on the budget, so a loaded state goes on at the speed chosen now),
// the input ports (polled afresh before every frame), the pause and debug
// flags, and the ROM set itself (a state names the set it needs).
#pragma once

#include <cstdint>

#include "z80/mz80.h"

constexpr int kAddressSpaceSize = 65536;
constexpr int kIoPageSize = 256;

struct MachineState {
    // Every field of the CPU's context; the pointers (base memory and the
    // handler tables) are null here and set to the board's on restore.
    Z80Context cpu{};
    uint8_t mainRam[kAddressSpaceSize]{};  // the whole address space image
    uint8_t wrIo[kIoPageSize]{};           // WrIOBuffer: the I/O registers as last written
    int selectedBank = -1;                 // as in board/board.h (kNoBankSelected)
    uint64_t frameNumber = 0;              // frames run since the last reset
};

void captureMachineState(MachineState& state);
// All but mainRam, for a caller that reads the address space image in place
// (main_ram) rather than copy it.
void captureMachineStateButMemory(MachineState& state);
// Requires a loaded ROM set for the redraw; without one only the state is
// put back (no frame may run then anyway).
void restoreMachineState(const MachineState& state);

// Whether two machines are the same, field by field (padding ignored).
bool sameMachineState(const MachineState& a, const MachineState& b);
