// The 8x8 text layer: 32x32 fixed cells over the whole frame, kept drawn in
// texte and redrawn cell by cell as its video RAM or palettes change.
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
