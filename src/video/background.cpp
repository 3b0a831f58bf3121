// The redraw flags of all three layers, the video RAM write handlers that
// set them, and the two scrolling background layers.
//
// Each background layer keeps its whole 32x16-tile map drawn in a 512x256
// cache and redraws only the cells flagged since its last call; the frame is
// composed from the caches at their scroll positions (compositor.cpp). The
// two layers differ only in the constants of BackgroundLayer.
#include <algorithm>

#include "video/flagged_cells.h"
#include "video/video.h"
#include "video/video_memory.h"

uint8_t dirtyBuffer[6144];

namespace {

constexpr int kMapColumns = 32;
constexpr int kCells = 512;  // 32 x 16 tiles
constexpr int kTileSide = 16;
constexpr int kQuarterBytes = kCellBytes;  // one 8x8 quarter of a tile
constexpr int kTileBytes = 256;
constexpr int kScrollBias = 48;  // column of the cache shown at output column 0 when scrolled to 0

struct BackgroundLayer {
    uint8_t* const* videoRam;  // codes at [i], attributes at [kCells + i]
    int flags;                 // offset of the layer's plane in dirtyBuffer
    int tileArray;             // index into tiles
    int scrollLow;             // WrIOBuffer entry of the scroll's low byte
    int scrollHigh;            // WrIOBuffer entry whose bit 0 is the scroll's bit 8
};

constexpr BackgroundLayer kLowerLayer{&videoRam0, kLowerFlags, 1, 3, 4};
constexpr BackgroundLayer kUpperLayer{&videoRam1, kUpperFlags, 0, 0, 1};

// Attribute byte: bits 3-0 palette, bits 6-4 tile bank, bit 7 unused.
constexpr uint8_t kPaletteField = 0x0F;
constexpr uint8_t kBankField = 0x70;
constexpr int kBankShift = 12;  // (attribute & kBankField) << 12 == bank * 65536

int scrollPosition(const BackgroundLayer& layer) {
    const int position = ((WrIOBuffer[layer.scrollHigh] & 1) << 8) | WrIOBuffer[layer.scrollLow];
    return (position + kScrollBias) & (kCacheWidth - 1);
}

// __restrict: the flags are not video RAM, so the loop runs as vector code.
void flagCellsOfPalette(uint8_t* __restrict flags, const uint8_t* __restrict attributes, int palette) {
    for (int i = 0; i < kCells; ++i) flags[i] |= uint8_t((attributes[i] & kPaletteField) == palette);
}

void drawTile(pixel_t* cell, const pixel_t* palette, const uint8_t* pens) {
    _displayChar8x8x512(cell, palette, pens);
    _displayChar8x8x512(cell + 8, palette, pens + kQuarterBytes);
    _displayChar8x8x512(cell + 8 * kCacheWidth, palette, pens + 2 * kQuarterBytes);
    _displayChar8x8x512(cell + 8 * kCacheWidth + 8, palette, pens + 3 * kQuarterBytes);
}

void redrawFlaggedCells(const BackgroundLayer& layer, pixel_t* cache) {
    uint8_t* codeFlags = dirtyBuffer + layer.flags;
    const uint8_t* videoRam = *layer.videoRam;
    const uint8_t* tilePens = tiles[layer.tileArray];
    video_detail::forEachFlaggedCell(codeFlags, codeFlags + kCells, kCells, [&](int i) {
        const uint8_t code = videoRam[i];
        const uint8_t attribute = videoRam[kCells + i];
        const uint8_t* pens = tilePens + code * kTileBytes + ((attribute & kBankField) << kBankShift);
        pixel_t* palette = dynamicPalette + kBackgroundPaletteBase + kPaletteSize * (attribute & kPaletteField);
        palette[0] = kTransparent;
        const int x = kTileSide * (i % kMapColumns);
        const int y = kTileSide * (i / kMapColumns);
        drawTile(cache + y * kCacheWidth + x, palette, pens);
    });
}

// Flag first, then store: the same order for every video RAM handler.
void flagAndStore(int flag, uint32_t address, uint8_t value) {
    dirtyBuffer[flag] = 1;
    main_ram[address & 0xFFFF] = value;
}

constexpr uint32_t kTextFlagField = 0x0FFF;        // D000-D7FF -> 0-2047
constexpr uint32_t kBackgroundFlagField = 0x03FF;  // one layer's 1 KB -> 0-1023

}  // namespace

void flagBackgroundCellsOfPalette(int palette) {
    for (const BackgroundLayer* layer : {&kLowerLayer, &kUpperLayer}) {
        uint8_t* flags = dirtyBuffer + layer->flags;
        const uint8_t* videoRam = *layer->videoRam;
        if (!videoRam) {  // no set loaded: which cell reads what is not known
            std::fill_n(flags, kCells, uint8_t(1));
            continue;
        }
        flagCellsOfPalette(flags, videoRam + kCells, palette);
    }
}

void tn_displayLowerBackground(pixel_t* cache) { redrawFlaggedCells(kLowerLayer, cache); }
void tn_displayUpperBackground(pixel_t* cache) { redrawFlaggedCells(kUpperLayer, cache); }

quelvan::LayerPlanes quelvan::currentLayerPlanes() {
    return {scrolling, scrollPosition(kLowerLayer), scrolling + kCacheSize, scrollPosition(kUpperLayer), texte,
            textInk};
}

void WrVRAM2(uint32_t a, uint8_t v, MemoryWriteByte*) { flagAndStore(kTextFlags + (a & kTextFlagField), a, v); }
void WrVRAM2C(uint32_t a, uint8_t v, MemoryWriteByte*) { flagAndStore(kTextFlags + (a & kTextFlagField), a, v); }
void WrVRAM1(uint32_t a, uint8_t v, MemoryWriteByte*) { flagAndStore(kUpperFlags + (a & kBackgroundFlagField), a, v); }
void WrVRAM1C(uint32_t a, uint8_t v, MemoryWriteByte*) { flagAndStore(kUpperFlags + (a & kBackgroundFlagField), a, v); }
void WrVRAM(uint32_t a, uint8_t v, MemoryWriteByte*) { flagAndStore(kLowerFlags + (a & kBackgroundFlagField), a, v); }
void WrVRAMC(uint32_t a, uint8_t v, MemoryWriteByte*) { flagAndStore(kLowerFlags + (a & kBackgroundFlagField), a, v); }
