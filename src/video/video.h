// Video: the converted palette, the redraw flags, the pixel planes and the
// three tile layers that draw into them.
//
// The CPU's writes to palette RAM (E000-E7FF) and video RAM (D000-DFFF) reach
// the write handlers below through the board's memory map; they convert
// colours and flag cells for redraw. Once per frame the frame step calls the
// two background layers and the text layer, which redraw their flagged cells
// into their caches, and composes the caches into render_offscreen.
#pragma once

#include <cstdint>

#include "z80/mz80.h"

// Host pixel: B_RGB15 (bit 15 unused, red 14-10, green 9-5, blue 4-0).
using pixel_t = uint16_t;
// Marks a transparent pixel in every plane; no converted colour equals it.
constexpr pixel_t kTransparent = 0xFFFF;

extern pixel_t dynamicPalette[1024];
// Three planes of 2048 redraw flags: 0 text, 1 upper background, 2 lower background.
// A flag is 1 when its cell must be redrawn; the layer clears it after drawing.
extern uint8_t dirtyBuffer[6144];
constexpr int kFlagPlaneSize = 2048;
constexpr int kTextFlags = 0;                    // dirtyBuffer offset of plane 0
constexpr int kUpperFlags = kFlagPlaneSize;      // plane 1
constexpr int kLowerFlags = 2 * kFlagPlaneSize;  // plane 2

// Where the layers take their 16-colour palettes from.
constexpr int kPaletteSize = 16;
constexpr int kTextPaletteBase = 256;
constexpr int kBackgroundPaletteBase = 512;

extern pixel_t render_offscreen[65536];  // 256x256, the composed frame
extern pixel_t scrolling[2 * 131072];    // two 512x256 caches: lower, then upper
extern pixel_t texte[65536];             // 256x256, the text layer
constexpr int kScreenWidth = 256;        // render_offscreen, texte
constexpr int kCacheWidth = 512;         // each cache of scrolling
constexpr int kPlaneHeight = 256;
constexpr int kCacheSize = kCacheWidth * kPlaneHeight;

// An 8x8 cell of pens, as characters and tile quarters are stored.
constexpr int kCellSide = 8;
constexpr int kCellBytes = kCellSide * kCellSide;

void WrPAL(uint32_t address, uint8_t value, MemoryWriteByte* entry);
void WrVRAM(uint32_t address, uint8_t value, MemoryWriteByte* entry);
void WrVRAMC(uint32_t address, uint8_t value, MemoryWriteByte* entry);
void WrVRAM1(uint32_t address, uint8_t value, MemoryWriteByte* entry);
void WrVRAM1C(uint32_t address, uint8_t value, MemoryWriteByte* entry);
void WrVRAM2(uint32_t address, uint8_t value, MemoryWriteByte* entry);
void WrVRAM2C(uint32_t address, uint8_t value, MemoryWriteByte* entry);

// Flags for redraw every cell that draws through converted colour `entry`
// (0-1023): the text cells but the blank code 0 whose attribute names the
// entry's palette of 256-511, the background cells of both layers whose
// attribute names its palette of 512-767; entries no cell draws through
// flag nothing. Palette RAM's handler calls it for every write; it reads
// the attributes in video RAM as they are now, so a cell whose attribute
// changes afterwards is flagged by that change. Without video RAM views
// (no set loaded) it flags the whole layer.
void flagCellsUsingColour(unsigned entry);
void flagTextCellsOfPalette(int palette);        // 0-15: entries 256 + 16 * palette ...
void flagBackgroundCellsOfPalette(int palette);  // 0-15: entries 512 + 16 * palette ...

// Start-up state of the video: the converted palette at zero and every
// cell of every layer flagged for redraw.
void tn_initVideo();
// After palette and video RAM were replaced wholesale (a loaded state): every
// entry of dynamicPalette converted afresh from palette RAM and every cell of
// every layer flagged, so the next drawing rebuilds the caches from memory.
void tn_rebuildVideo();
// Every entry of dynamicPalette converted afresh from palette RAM, no cell
// flagged: for a caller that flags the cells a change touched itself.
void tn_convertPalette();

// Each redraws its layer's flagged cells into the layer's cache (a
// background's 512x256 one, or the 256x256 text plane) and clears the flags.
void tn_displayLowerBackground(pixel_t* cache);
void tn_displayUpperBackground(pixel_t* cache);
void tn_displayForeground(pixel_t* output);

// Which cells of the text plane may hold a pixel other than the key: bit c
// of entry r for the cell in row r, column c, set unless tn_displayForeground
// last drew the cell with pens all 0. All set at start. The text layer is
// mostly blank, so the compositor reads only the cells that have ink.
constexpr int kTextInkRows = 32;
extern uint32_t textInk[kTextInkRows];

namespace quelvan {

// What a frame is composed from: the two background caches, each with the
// cache column (0-511) shown at output column 0, and the text plane.
struct LayerPlanes {
    const pixel_t* lowerCache;
    int lowerScroll;
    const pixel_t* upperCache;
    int upperScroll;
    const pixel_t* text;
    const uint32_t* textInk;  // as textInk for `text`, or null: every cell may have ink
};

// The caches of `scrolling` and texte, at the scroll the latches give now.
LayerPlanes currentLayerPlanes();

// output(x, y) = text(x, y), or where that is kTransparent upper((upperScroll
// + x) mod 512, y), or where that is kTransparent too lower((lowerScroll + x)
// mod 512, y), for the 256x256 output. Runs the fastest form there is here.
void composeLayers(const LayerPlanes& planes, pixel_t* output);

}  // namespace quelvan

// destination[r * width + c] = palette[pens[r * 8 + c]] for the 8x8 cell, with
// a plane width of 256 (_displayChar8x8) or 512 (_displayChar8x8x512). All 64
// pixels are written, key pixels included; nothing is clipped.
void _displayChar8x8(pixel_t* destination, const pixel_t* palette, const uint8_t* pens);
void _displayChar8x8x512(pixel_t* destination, const pixel_t* palette, const uint8_t* pens);
