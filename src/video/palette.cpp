// Palette RAM (E000-E7FF): every CPU write converts the entry's byte pair
// into a host colour at once, so drawing is a plain table lookup, and flags
// the cells that draw through the entry, so that only they are redrawn.
#include <algorithm>
#include <cstring>

#include "video/video.h"
#include "video/video_memory.h"

pixel_t dynamicPalette[1024];

namespace {

constexpr uint32_t kPaletteRam = 0xE000;
constexpr int kPaletteEntries = 1024;

// Entries 256-511 colour the text layer, 512-767 the backgrounds; no cell
// draws through 768-1023 (a background's palette field has four bits).
constexpr unsigned kFirstTextEntry = kTextPaletteBase;
constexpr unsigned kFirstBackgroundEntry = kBackgroundPaletteBase;
constexpr unsigned kBackgroundEntriesEnd = kBackgroundPaletteBase + 16 * kPaletteSize;

// Even byte: blue in bits 3-0 (bits 7-4 unused); odd byte: red 7-4, green 3-0.
// Each 4-bit level v becomes the 5-bit level 2v of B_RGB15.
pixel_t convertColour(uint8_t evenByte, uint8_t oddByte) {
    const unsigned red = oddByte >> 4;
    const unsigned green = oddByte & 0x0F;
    const unsigned blue = evenByte & 0x0F;
    return pixel_t((red << 11) | (green << 6) | (blue << 1));
}

void markAllCells() { std::memset(dirtyBuffer, 1, sizeof dirtyBuffer); }

}  // namespace

void WrPAL(uint32_t address, uint8_t value, MemoryWriteByte*) {
    address &= 0xFFFF;
    main_ram[address] = value;
    const pixel_t colour = convertColour(main_ram[address & ~1u], main_ram[address | 1u]);
    const unsigned entry = (address & 0x0FFF) >> 1;
    dynamicPalette[entry] = colour;
    flagCellsUsingColour(entry);
}

void flagCellsUsingColour(unsigned entry) {
    if (entry >= kFirstTextEntry && entry < kFirstBackgroundEntry)
        flagTextCellsOfPalette(int(entry - kFirstTextEntry) / kPaletteSize);
    else if (entry >= kFirstBackgroundEntry && entry < kBackgroundEntriesEnd)
        flagBackgroundCellsOfPalette(int(entry - kFirstBackgroundEntry) / kPaletteSize);
}

void tn_initVideo() {
    // The upper half of the converted palette is still zero from program start.
    constexpr int kEntriesCleared = 512;
    std::fill_n(dynamicPalette, kEntriesCleared, pixel_t(0));
    markAllCells();
}

void tn_convertPalette() {
    for (int entry = 0; entry < kPaletteEntries; ++entry) {
        const uint32_t even = kPaletteRam + 2 * uint32_t(entry);
        dynamicPalette[entry] = convertColour(main_ram[even], main_ram[even + 1]);
    }
}

void tn_rebuildVideo() {
    tn_convertPalette();
    markAllCells();
}
