#include "core/machine_state.h"

#include <cstring>

#include "board/board.h"
#include "core/frame.h"
#include "video/video.h"

namespace {

void clearPointers(Z80Context& context) {
    context.z80Base = nullptr;
    context.z80MemRead = nullptr;
    context.z80MemWrite = nullptr;
    context.z80IoRead = nullptr;
    context.z80IoWrite = nullptr;
}

bool sameCpu(const Z80Context& a, const Z80Context& b) {
    return a.z80clockticks == b.z80clockticks && a.z80inInterrupt == b.z80inInterrupt &&
           a.z80interruptMode == b.z80interruptMode && a.z80interruptState == b.z80interruptState &&
           a.z80halted == b.z80halted && a.z80af == b.z80af && a.z80bc == b.z80bc && a.z80de == b.z80de &&
           a.z80hl == b.z80hl && a.z80afprime == b.z80afprime && a.z80bcprime == b.z80bcprime &&
           a.z80deprime == b.z80deprime && a.z80hlprime == b.z80hlprime && a.z80ix == b.z80ix && a.z80iy == b.z80iy &&
           a.z80sp == b.z80sp && a.z80pc == b.z80pc && a.z80nmiAddr == b.z80nmiAddr && a.z80intAddr == b.z80intAddr &&
           a.z80i == b.z80i && a.z80r == b.z80r && a.z80iff2 == b.z80iff2 && a.z80wz == b.z80wz && a.z80q == b.z80q;
}

}  // namespace

void captureMachineStateButMemory(MachineState& state) {
    mz80GetContext(&state.cpu);
    clearPointers(state.cpu);
    std::memcpy(state.wrIo, WrIOBuffer, sizeof state.wrIo);
    state.selectedBank = selectedBank;
    state.frameNumber = frameNumber;
}

void captureMachineState(MachineState& state) {
    captureMachineStateButMemory(state);
    std::memcpy(state.mainRam, main_ram, sizeof state.mainRam);
}

void restoreMachineState(const MachineState& state) {
    std::memcpy(main_ram, state.mainRam, sizeof state.mainRam);
    std::memcpy(WrIOBuffer, state.wrIo, sizeof state.wrIo);
    selectedBank = state.selectedBank;
    frameNumber = state.frameNumber;
    tn_rebuildVideo();
    if (tn_romSetLoaded()) tn_drawLayers();
    _CONTEXTMZ80 = state.cpu;
    tn_attachMemoryMap(_CONTEXTMZ80);
    mz80SetContext(&_CONTEXTMZ80);
}

bool sameMachineState(const MachineState& a, const MachineState& b) {
    return sameCpu(a.cpu, b.cpu) && std::memcmp(a.mainRam, b.mainRam, sizeof a.mainRam) == 0 &&
           std::memcmp(a.wrIo, b.wrIo, sizeof a.wrIo) == 0 && a.selectedBank == b.selectedBank &&
           a.frameNumber == b.frameNumber;
}
