/*
 * Copies the machine between the board's static state and plain values, and takes checksums of
 * either. On the way out the CPU context loses its pointers; on the way back they are attached
 * again before the CPU core gets the context. The three ways back differ in what they redraw:
 * restoreMachineState rebuilds the video whole, restoreMachineStateChanged flags the cells that
 * differ and draws those, and returnToPoint only flags them. The two restores also record
 * themselves in `moves`, which shares its count with resets.
 */
#include "core/machine_state.h"

#include <cstring>

#include "board/board.h"
#include "checksums/rom_checksums.h"
#include "core/frame.h"
#include "video/video.h"

namespace {

// These addresses belong to the running board, so a value that is kept or compared must not carry
// them. putCpuBack attaches the board's own again.
void clearPointers(Z80Context& context) {
    context.z80Base = nullptr;
    context.z80MemRead = nullptr;
    context.z80MemWrite = nullptr;
    context.z80IoRead = nullptr;
    context.z80IoWrite = nullptr;
}

// A field added to Z80Context that the machine depends on has to be added both here and in addCpu,
// or sameMachineState and machineChecksum would no longer agree.
bool sameCpu(const Z80Context& a, const Z80Context& b) {
    return a.z80clockticks == b.z80clockticks && a.z80inInterrupt == b.z80inInterrupt &&
           a.z80interruptMode == b.z80interruptMode && a.z80interruptState == b.z80interruptState &&
           a.z80halted == b.z80halted && a.z80af == b.z80af && a.z80bc == b.z80bc && a.z80de == b.z80de &&
           a.z80hl == b.z80hl && a.z80afprime == b.z80afprime && a.z80bcprime == b.z80bcprime &&
           a.z80deprime == b.z80deprime && a.z80hlprime == b.z80hlprime && a.z80ix == b.z80ix && a.z80iy == b.z80iy &&
           a.z80sp == b.z80sp && a.z80pc == b.z80pc && a.z80nmiAddr == b.z80nmiAddr && a.z80intAddr == b.z80intAddr &&
           a.z80i == b.z80i && a.z80r == b.z80r && a.z80iff2 == b.z80iff2 && a.z80wz == b.z80wz && a.z80q == b.z80q;
}

MachineMoves moves;
// Incremented before it is used, so the first move gets 1 and 0 stays free to mean none yet.
uint64_t moveCount = 0;

// Little-endian, as the state file writes them (core/state_file.cpp).
class Crc {
public:
    void bytes(const void* data, size_t size) { crc_ = crc32Update(crc_, static_cast<const uint8_t*>(data), size); }
    // `size` may be at most 8, the room in `le`. The value 0x1234 with size 2 goes in as the bytes
    // 34 12, whatever the host's byte order.
    void number(uint64_t value, int size) {
        uint8_t le[8];
        for (int i = 0; i < size; ++i) le[i] = uint8_t(value >> (8 * i));
        bytes(le, size_t(size));
    }
    uint32_t value() const { return crc_; }

private:
    uint32_t crc_ = 0;
};

// 54 bytes in a fixed order: five fields of 4 bytes, fifteen of 2 and four of 1. Another order or
// width would change every checksum, and one kept from an earlier run would no longer match.
void addCpu(Crc& crc, const Z80Context& c) {
    for (uint32_t v : {c.z80clockticks, c.z80inInterrupt, c.z80interruptMode, c.z80interruptState, c.z80halted})
        crc.number(v, 4);
    for (uint16_t v : {c.z80af, c.z80bc, c.z80de, c.z80hl, c.z80afprime, c.z80bcprime, c.z80deprime, c.z80hlprime,
                       c.z80ix, c.z80iy, c.z80sp, c.z80pc, c.z80nmiAddr, c.z80intAddr, c.z80wz})
        crc.number(v, 2);
    for (uint8_t v : {c.z80i, c.z80r, c.z80iff2, c.z80q}) crc.number(v, 1);
}

// A machine's fields wherever they lie: in a MachineState or in the board.
struct MachineView {
    // A reference and bare pointers, so a view is good only while the machine behind it stays in
    // place; both callers build it for the one call.
    const Z80Context& cpu;
    const uint8_t* memory;
    const uint8_t* wrIo;
    int selectedBank;
    uint64_t frameNumber;
};

// A negative bank, which means none is selected, goes in as the single byte FF.
uint32_t checksumOf(const MachineView& machine) {
    constexpr uint8_t kNoBankByte = 0xFF;
    Crc crc;
    addCpu(crc, machine.cpu);
    crc.bytes(machine.memory, kAddressSpaceSize);
    crc.bytes(machine.wrIo, kIoPageSize);
    crc.number(machine.selectedBank < 0 ? kNoBankByte : uint8_t(machine.selectedBank), 1);
    crc.number(machine.frameNumber, 8);
    return crc.value();
}

// The video RAM's handlers flag one cell byte each (video/background.cpp):
// D000-D7FF the text layer, D800-DBFF the upper background, DC00-DFFF the
// lower one.
constexpr int kVideoRam = 0xD000;
// One past the last address. The 0x2000 bytes from kVideoRam are a multiple of 8, so the
// eight-byte steps of flagChangedCells end exactly here.
constexpr int kVideoRamEnd = 0xE000;
constexpr int kUpperVideoRam = 0xD800;
constexpr int kLowerVideoRam = 0xDC00;
constexpr int kBackgroundFlagField = 0x03FF;
constexpr int kTextFlagField = 0x0FFF;

// Takes addresses D000-DFFF only. The ranges are tested from the top down, so one lower bound
// settles each: DC05 gives kLowerFlags + 5, D812 gives kUpperFlags + 0x12 and D123 gives
// kTextFlags + 0x123.
int flagOf(int address) {
    if (address >= kLowerVideoRam) return kLowerFlags + (address & kBackgroundFlagField);
    if (address >= kUpperVideoRam) return kUpperFlags + (address & kBackgroundFlagField);
    return kTextFlags + (address & kTextFlagField);
}

// Eight bytes compared at a time: a look ahead changes few.
void flagChangedCells(const uint8_t* before) {
    constexpr int kStep = sizeof(uint64_t);
    for (int first = kVideoRam; first < kVideoRamEnd; first += kStep) {
        if (std::memcmp(main_ram + first, before + first, kStep) == 0) continue;
        for (int address = first; address < first + kStep; ++address)
            if (main_ram[address] != before[address]) dirtyBuffer[flagOf(address)] = 1;
    }
}

// The cells drawn through a converted colour that differs from the point's,
// as palette RAM's handler flags them; call it with the point's video RAM in
// place (a cell whose attribute differs is flagged by flagChangedCells).
// Entry 0 of each 16-colour palette is never drawn (pen 0 is the key, which
// a drawing layer leaves there), so it differs whenever a frame was drawn
// and means nothing.
void flagCellsOfChangedColours(const uint16_t* before) {
    // `before` is a bare pointer and must hold kConvertedColours entries, as many as
    // dynamicPalette. Equal palettes end the work here, without a look at the single entries.
    if (std::memcmp(dynamicPalette, before, sizeof dynamicPalette) == 0) return;
    for (unsigned entry = 0; entry < kConvertedColours; ++entry)
        if (entry % kPaletteSize != 0 && dynamicPalette[entry] != before[entry]) flagCellsUsingColour(entry);
}

// A captured context has null pointers, so the map must be attached before setContext hands the
// context to the CPU core. returnToPoint passes its own setter because the memory map has not
// changed since the point was marked.
void putCpuBack(const Z80Context& cpu, void (*setContext)(const Z80Context*) = mz80SetContext) {
    _CONTEXTMZ80 = cpu;
    tn_attachMemoryMap(_CONTEXTMZ80);
    setContext(&_CONTEXTMZ80);
}

}  // namespace

// The palette is copied in both directions with the size of one side, so the two arrays must be
// equally large.
static_assert(sizeof(ReturnPoint::palette) == sizeof dynamicPalette);

// The pointers are cleared after the context is fetched, since fetching first fills the whole of
// it. `mainRam` keeps whatever the caller had there.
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
    // Has to follow the copy into main_ram, because the palette and the layer caches are derived
    // from what lies there.
    tn_rebuildVideo();
    if (tn_romSetLoaded()) tn_drawLayers();
    putCpuBack(state.cpu);
    moves.lastRestore = ++moveCount;
    moves.restoredFrame = state.frameNumber;
    moves.restoredChecksum = machineChecksum(state);
}

void restoreMachineStateChanged(const MachineState& state) {
    // The drawing below needs a ROM set, so without one the full restore does the work and skips
    // its own draw.
    if (!tn_romSetLoaded()) return restoreMachineState(state);
    // Compares with the RAM still in place, so it must run before the copy overwrites it;
    // afterwards no cell would differ and the old picture would stay.
    flagChangedCells(state.mainRam);
    std::memcpy(main_ram, state.mainRam, sizeof state.mainRam);
    uint16_t before[kConvertedColours];
    static_assert(sizeof before == sizeof dynamicPalette);
    // The colours the caches were drawn with are kept aside, since tn_convertPalette overwrites
    // them with those of the RAM just put in place.
    std::memcpy(before, dynamicPalette, sizeof before);
    tn_convertPalette();
    flagCellsOfChangedColours(before);
    std::memcpy(WrIOBuffer, state.wrIo, sizeof state.wrIo);
    selectedBank = state.selectedBank;
    frameNumber = state.frameNumber;
    // Redraws what the two steps above flagged, along with flags already set. It also drops any
    // drawing or counter stamp that unseen frames left waiting in core/frame.cpp.
    tn_drawLayers();
    putCpuBack(state.cpu);
    moves.lastRestore = ++moveCount;
    moves.restoredFrame = state.frameNumber;
    moves.restoredChecksum = machineChecksum(state);
}

// The registers come first because they are cheap to compare; the 64K of memory is read only when
// they agree.
bool sameMachineState(const MachineState& a, const MachineState& b) {
    return sameCpu(a.cpu, b.cpu) && std::memcmp(a.mainRam, b.mainRam, sizeof a.mainRam) == 0 &&
           std::memcmp(a.wrIo, b.wrIo, sizeof a.wrIo) == 0 && a.selectedBank == b.selectedBank &&
           a.frameNumber == b.frameNumber;
}

uint32_t machineChecksum(const MachineState& state) {
    return checksumOf({state.cpu, state.mainRam, state.wrIo, state.selectedBank, state.frameNumber});
}

// The fetched context still has its pointers, but addCpu does not read them, so they need no
// clearing.
uint32_t runningMachineChecksum() {
    Z80Context cpu;
    mz80GetContext(&cpu);
    return checksumOf({cpu, main_ram, WrIOBuffer, selectedBank, frameNumber});
}

MachineMoves machineMoves() { return moves; }

// Only takes the next number of the count; it resets nothing itself.
void noteMachineReset() { moves.lastReset = ++moveCount; }

void markReturnPoint(ReturnPoint& point) {
    captureMachineState(point.machine);
    std::memcpy(point.palette, dynamicPalette, sizeof point.palette);
}

// The flags as they are, with what the frames since have changed flagged on
// top; render_offscreen keeps their last picture.
void returnToPoint(const ReturnPoint& point) {
    const MachineState& state = point.machine;
    flagChangedCells(state.mainRam);
    std::memcpy(main_ram, state.mainRam, sizeof state.mainRam);
    // dynamicPalette still holds the colours of the frames run since the point, so this comes
    // before the copy that puts the point's back, and after the video RAM is in place.
    flagCellsOfChangedColours(point.palette);
    std::memcpy(dynamicPalette, point.palette, sizeof dynamicPalette);
    std::memcpy(WrIOBuffer, state.wrIo, sizeof state.wrIo);
    selectedBank = state.selectedBank;
    frameNumber = state.frameNumber;
    putCpuBack(state.cpu, mz80SetContextOverTheSameMap);
}
