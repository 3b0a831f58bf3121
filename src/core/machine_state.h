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
// The same, redrawing only the cells whose video RAM or colours the state
// changes: the layer caches and their flags always follow memory between
// frames, so what the state leaves alike is already drawn. The picture is
// exactly restoreMachineState's.
void restoreMachineStateChanged(const MachineState& state);

// Whether two machines are the same, field by field (padding ignored).
bool sameMachineState(const MachineState& a, const MachineState& b);

// A CRC32 of a machine, field by field as the state file lays them out
// (padding and the context's pointers left out), so that two machines have
// the same checksum exactly when sameMachineState holds of them (but for
// collisions). Movies check their playback with it. The running machine's
// is taken in place, without a copy.
uint32_t machineChecksum(const MachineState& state);
uint32_t runningMachineChecksum();

// What moved the machine other than its own frames: each reset and each
// machine put back (a state loaded, a rewind, a power-on) takes the next
// number of one count, so that whoever keeps a timeline of the machine's
// frames (a movie being recorded) can tell, between two frames, what
// happened and in which order. Kept by restoreMachineState and
// noteMachineReset; returning to a look-ahead point (below) is no move.
struct MachineMoves {
    uint64_t lastReset = 0;      // 0: none yet
    uint64_t lastRestore = 0;    // 0: none yet
    uint64_t restoredFrame = 0;  // the frame number the last restore put in place
    // The checksum of the machine it put in place (machineChecksum): which
    // timeline that frame is of.
    uint32_t restoredChecksum = 0;
    bool operator==(const MachineMoves&) const = default;
};
MachineMoves machineMoves();
void noteMachineReset();

// Looking ahead (run-ahead): a point to come back to after running frames
// that are shown but never happened. It holds the machine and the palette
// the video converted from it, which a full restore would rebuild. Coming
// back redraws nothing: the picture of the last frame run stays in place to
// be shown, the layer caches stay as the look ahead left them, and the
// redraw flags stay as they are with the cells whose video RAM or converted
// colours differ from the point's flagged on top. Flags only accumulate
// between draws, so those cover every cell whose cache differs from what
// the point's machine draws, whether the look ahead drew or not; the next
// frame redraws what the look ahead changed and nothing else. That is what
// makes a look ahead cost about a frame, where a full restore redraws every
// layer.
constexpr int kConvertedColours = 1024;

struct ReturnPoint {
    MachineState machine;
    uint16_t palette[kConvertedColours]{};
};

void markReturnPoint(ReturnPoint& point);
void returnToPoint(const ReturnPoint& point);
