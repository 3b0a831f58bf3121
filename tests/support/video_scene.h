// Test scaffolding for the video layers and the frame step: known graphics,
// a clean board and video state, and the picture each layer should show,
// worked out pixel by pixel from the layer definitions (not from the layer
// code), so that a whole plane can be compared at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "board/board.h"
#include "video/video.h"

namespace scene {

// Graphics with pseudo-random pens, so every tile and character differs from
// every other and a wrong one shows. About half the pens are 0, so that a
// composed frame shows plenty of every layer.
struct Graphics {
    std::vector<uint8_t> chars = std::vector<uint8_t>(1024 * 64);
    std::vector<uint8_t> lowerTiles = std::vector<uint8_t>(2048 * 256);
    std::vector<uint8_t> upperTiles = std::vector<uint8_t>(2048 * 256);

    Graphics() {
        std::mt19937 random(20240611);
        for (auto* pens : {&chars, &lowerTiles, &upperTiles})
            for (auto& pen : *pens) pen = (random() & 1) ? 0 : uint8_t(random() & 0x0F);
    }
};

inline Graphics& graphics() {
    static Graphics g;
    return g;
}

// Clean state: memory, registers, planes and flags zero; graphics and video
// RAM views installed; every palette entry n holding the colour n, so a pixel
// tells which entry drew it.
inline void reset() {
    std::memset(main_ram, 0, sizeof main_ram);
    std::memset(IOBuffer, 0, sizeof IOBuffer);
    std::memset(WrIOBuffer, 0, sizeof WrIOBuffer);
    std::memset(dirtyBuffer, 0, sizeof dirtyBuffer);
    std::memset(render_offscreen, 0, sizeof render_offscreen);
    std::memset(scrolling, 0, sizeof scrolling);
    std::memset(texte, 0, sizeof texte);
    std::fill(textInk, textInk + kTextInkRows, ~0u);  // zero is black: ink everywhere
    for (int n = 0; n < 1024; ++n) dynamicPalette[n] = pixel_t(n);
    chars = graphics().chars.data();
    tiles[0] = graphics().upperTiles.data();
    tiles[1] = graphics().lowerTiles.data();
    videoRam0 = main_ram + 0xDC00;
    videoRam1 = main_ram + 0xD800;
    videoRam2 = main_ram + 0xD000;
}

// Colour of a pen through a palette of the reference colours: pen 0 is the key.
inline pixel_t through(const pixel_t* colours, int paletteBase, uint8_t pen) {
    return pen == 0 ? kTransparent : colours[paletteBase + pen];
}

struct Layer {
    uint16_t videoRam;  // CPU address of the codes; attributes follow 512 later
    const uint8_t* const* tilePens;
};
inline const Layer kLower{0xDC00, &tiles[1]};
inline const Layer kUpper{0xD800, &tiles[0]};

// Pixel (x, y) of a background layer's 512x256 map, from video RAM in main_ram.
inline pixel_t mapPixel(const Layer& layer, const pixel_t* colours, int x, int y) {
    const int cell = (y / 16) * 32 + x / 16;
    const uint8_t code = main_ram[layer.videoRam + cell];
    const uint8_t attribute = main_ram[layer.videoRam + 512 + cell];
    const int tile = ((attribute >> 4) & 7) * 256 + code;
    const int px = x % 16, py = y % 16;
    const int quarter = (py / 8) * 2 + px / 8;  // top-left, top-right, bottom-left, bottom-right
    const uint8_t pen = (*layer.tilePens)[tile * 256 + quarter * 64 + (py % 8) * 8 + px % 8];
    return through(colours, 512 + 16 * (attribute & 0x0F), pen);
}

// Pixel (x, y) of the 256x256 text layer.
inline pixel_t textPixel(const pixel_t* colours, int x, int y) {
    const int cell = (y / 8) * 32 + x / 8;
    const uint8_t code = main_ram[0xD000 + cell];
    const uint8_t attribute = main_ram[0xD400 + cell];
    const int character = code == 0 ? 0 : (attribute & 3) * 256 + code;
    const int paletteBase = code == 0 ? 0 : 256 + 16 * (attribute >> 4);
    return through(colours, paletteBase, chars[character * 64 + (y % 8) * 8 + x % 8]);
}

inline int scrollOf(uint8_t low, uint8_t high) { return ((high & 1) * 256 + low + 48) % 512; }

}  // namespace scene
