// The 8x8 text layer: 32x32 fixed cells over the whole frame, kept drawn in
// texte and redrawn cell by cell as its video RAM or palettes change.
#include <algorithm>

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

}  // namespace

void flagTextCellsOfPalette(int palette) {
    uint8_t* flags = dirtyBuffer + kTextFlags;
    if (!videoRam2) {  // no set loaded: which cell reads what is not known
        std::fill_n(flags, kCells, uint8_t(1));
        return;
    }
    // Code 0 draws through entries 0-15, whatever its attribute says.
    for (int i = 0; i < kCells; ++i)
        flags[i] |= uint8_t(videoRam2[i] != 0 && videoRam2[kCells + i] >> kPaletteShift == palette);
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
    });
}
