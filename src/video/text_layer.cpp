// The 8x8 text layer: 32x32 fixed cells over the whole frame, kept drawn in
// texte and redrawn cell by cell as its video RAM or palettes change.
#include <algorithm>
#include <cstring>

#include "video/flagged_cells.h"
#include "video/video.h"
#include "video/video_memory.h"

namespace {

constexpr int kColumns = 32;
constexpr int kCells = 1024;
constexpr int kCharsPerBank = 256;

// Attribute byte: bits 1-0 character bank, bits 3-2 unused, bits 7-4 palette.
constexpr uint8_t kBankField = 0x03;
constexpr int kPaletteShift = 4;

// __restrict: the flags are not video RAM, so the loop runs as vector code.
// Code 0 draws through entries 0-15, whatever its attribute says.
void flagCellsOfPalette(uint8_t* __restrict flags, const uint8_t* __restrict codes,
                        const uint8_t* __restrict attributes, int palette) {
    for (int i = 0; i < kCells; ++i)
        flags[i] |= uint8_t((codes[i] != 0) & ((attributes[i] >> kPaletteShift) == palette));
}

// Pen 0 is drawn as the key, so a cell whose pens are all 0 is all key.
bool allPensZero(const uint8_t* pens) {
    uint64_t any = 0;
    for (int row = 0; row < kCellSide; ++row) {
        uint64_t eight;
        std::memcpy(&eight, pens + row * kCellSide, sizeof eight);
        any |= eight;
    }
    return any == 0;
}

void noteInk(int cell, bool blank) {
    const uint32_t bit = uint32_t(1) << (cell % kColumns);
    uint32_t& row = textInk[cell / kColumns];
    row = blank ? row & ~bit : row | bit;
}

}  // namespace

// Until a cell is drawn its pixels are whatever the plane held: maybe ink.
uint32_t textInk[kTextInkRows] = {
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
};

void flagTextCellsOfPalette(int palette) {
    uint8_t* flags = dirtyBuffer + kTextFlags;
    if (!videoRam2) {  // no set loaded: which cell reads what is not known
        std::fill_n(flags, kCells, uint8_t(1));
        return;
    }
    flagCellsOfPalette(flags, videoRam2, videoRam2 + kCells, palette);
}

void tn_displayForeground(pixel_t* output) {
    uint8_t* codeFlags = dirtyBuffer + kTextFlags;
    video_detail::forEachFlaggedCell(codeFlags, codeFlags + kCells, kCells, [&](int i) {
        const uint8_t code = videoRam2[i];
        const uint8_t* pens = chars;
        pixel_t* palette = dynamicPalette;
        // Code 0 is the blank cell: character 0 in entries 0-15, whatever the attribute.
        if (code != 0) {
            const uint8_t attribute = videoRam2[kCells + i];
            pens = chars + ((attribute & kBankField) * kCharsPerBank + code) * kCellBytes;
            palette = dynamicPalette + kTextPaletteBase + kPaletteSize * (attribute >> kPaletteShift);
        }
        palette[0] = kTransparent;
        const int x = kCellSide * (i % kColumns);
        const int y = kCellSide * (i / kColumns);
        _displayChar8x8(output + y * kScreenWidth + x, palette, pens);
        noteInk(i, allPensZero(pens));
    });
}
