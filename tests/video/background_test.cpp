// The background layers: which video RAM writes flag which cell, what a
// flagged cell draws into its cache, and which cache column each output
// column of the composed frame shows at each scroll position.
#include <gtest/gtest.h>

#include "video_scene.h"

namespace {

using Handler = void (*)(uint32_t, uint8_t, MemoryWriteByte*);

// One row per layer, so the same checks run on both. A test reaches a layer's caches, flags and
// scroll registers through its row alone.
struct LayerUnderTest {
    const char* name;
    const scene::Layer& layer;
    void (*draw)(pixel_t*);
    pixel_t* cache;
    pixel_t* otherCache;
    // Index in dirtyBuffer of the layer's first code flag. The attribute flags follow 512 further
    // on, one per cell in both halves.
    int flags;
    int scrollLow, scrollHigh;  // WrIOBuffer entries
    Handler codeHandler, attributeHandler;
};

const LayerUnderTest kLayers[] = {
    {"lower", scene::kLower, tn_displayLowerBackground, scrolling, scrolling + kCacheSize, kLowerFlags, 3, 4, WrVRAM,
     WrVRAMC},
    {"upper", scene::kUpper, tn_displayUpperBackground, scrolling + kCacheSize, scrolling, kUpperFlags, 0, 1, WrVRAM1,
     WrVRAM1C},
};

class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene::reset();
        // Each entry holds its own index, so a pixel drawn through the wrong palette gets a wrong
        // value.
        for (int n = 0; n < 1024; ++n) colours[n] = pixel_t(n);
    }
    pixel_t colours[1024];
};

struct FlagCase {
    Handler handler;
    uint16_t address;
    int flag;
};

// Below 0xDC00 the flag is the address minus 0xD000. From there on it is 1024 more: 0xDC05 gives
// 3077 + 1024 = 4101.
const FlagCase kFlagCases[] = {
    {WrVRAM2, 0xD000, 0},    {WrVRAM2, 0xD3FF, 1023}, {WrVRAM2C, 0xD400, 1024}, {WrVRAM2C, 0xD7FF, 2047},
    {WrVRAM1, 0xD800, 2048}, {WrVRAM1, 0xD9FF, 2559}, {WrVRAM1C, 0xDA00, 2560}, {WrVRAM1C, 0xDBFF, 3071},
    {WrVRAM, 0xDC05, 4101},  {WrVRAM, 0xDDFF, 4607},  {WrVRAMC, 0xDE00, 4608},  {WrVRAMC, 0xDFFF, 5119},
};

TEST_F(BackgroundTest, VideoRamWriteStoresAndFlagsExactlyItsCell) {
    for (const auto& c : kFlagCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        std::memset(dirtyBuffer, 0, sizeof dirtyBuffer);
        main_ram[c.address] = 0x42;
        c.handler(c.address, 0x42, nullptr);  // the same value still flags
        EXPECT_EQ(main_ram[c.address], 0x42);
        for (int i = 0; i < 6144; ++i) ASSERT_EQ(dirtyBuffer[i], i == c.flag) << "flag " << i;
        // The first write could not show whether the handler stores at all, since the byte already
        // held 0x42. A new value does.
        c.handler(c.address, 0x99, nullptr);
        EXPECT_EQ(main_ram[c.address], 0x99);
    }
}

struct Attribute {
    int cell;
    uint8_t code, attribute;
    int tile, paletteBase;
};

// Bits 4-6 of the attribute pick a bank of 256 tiles and bits 0-3 a palette of 16 entries from 512
// up. 0x2A is bank 2, palette 10: tile 512 + code, base 512 + 160 = 672.
const Attribute kAttributes[] = {
    {0, 0x05, 0x80, 5, 512},             // bit 7 unused: bank 0, palette 0
    {1, 0x05, 0x7F, 1792 + 5, 752},      // bank 7, palette 15
    {31, 0x00, 0x10, 256, 512},          // right edge of the top row
    {480, 0xFF, 0x2A, 512 + 255, 672},   // left edge of the bottom row
    {511, 0x80, 0x43, 1024 + 128, 560},  // bottom-right corner
};

TEST_F(BackgroundTest, FlaggedCellDrawsTheTileOfItsBankThroughItsPalette) {
    for (const auto& layer : kLayers)
        for (const auto& a : kAttributes) {
            SCOPED_TRACE(testing::Message() << layer.name << " cell " << a.cell);
            // A fresh scene for each case, since the neighbour check below counts on an undrawn
            // cell still holding 0.
            scene::reset();
            main_ram[layer.layer.videoRam + a.cell] = a.code;
            main_ram[layer.layer.videoRam + 512 + a.cell] = a.attribute;
            // The RAM was filled directly, not through a handler, so this flag has to be set by
            // hand.
            dirtyBuffer[layer.flags + 512 + a.cell] = 1;  // through the attribute flag alone
            layer.draw(layer.cache);

            const int x0 = 16 * (a.cell % 32), y0 = 16 * (a.cell / 32);
            const uint8_t* pens = *layer.layer.tilePens + a.tile * 256;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // A tile is four 8x8 quadrants of 64 pens: top left, top right, bottom left,
                    // bottom right. Pixel (9, 2) is in quadrant 1, at 64 + 2 * 8 + 1 = 81.
                    const uint8_t pen = pens[((y / 8) * 2 + x / 8) * 64 + (y % 8) * 8 + x % 8];
                    ASSERT_EQ(layer.cache[(y0 + y) * 512 + x0 + x], scene::through(colours, a.paletteBase, pen))
                        << x << "," << y;
                }
            // Pen 0 of the palette in use has become the key, so it lets the layer below show.
            EXPECT_EQ(dynamicPalette[a.paletteBase], kTransparent);
            EXPECT_EQ(dirtyBuffer[layer.flags + 512 + a.cell], 0);
            // Samples the same column in another row of cells: cell 33 for cell 1, cell 31 for
            // cell 511.
            EXPECT_EQ(layer.cache[(y0 == 0 ? 16 : 0) * 512 + x0], 0) << "a neighbour was drawn";
        }
}

TEST_F(BackgroundTest, CellWrittenTwiceIsRedrawnOnceAndOnlyInItsLayer) {
    // Lies above 1023, the highest value in colours, so a drawn pixel cannot pass for an untouched
    // one.
    constexpr pixel_t kMark = 0x0BAD;
    std::fill(scrolling, scrolling + 2 * kCacheSize, kMark);
    WrVRAM(0xDC05, 0x11, nullptr);
    WrVRAM(0xDC05, 0x11, nullptr);
    tn_displayLowerBackground(scrolling);
    tn_displayUpperBackground(scrolling + kCacheSize);

    auto cellUntouched = [&](const pixel_t* cache, int cell) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (cache[(16 * (cell / 32) + y) * 512 + 16 * (cell % 32) + x] != kMark) return false;
        return true;
    };
    EXPECT_FALSE(cellUntouched(scrolling, 5));
    for (int cell = 0; cell < 512; ++cell) {
        if (cell != 5) {
            ASSERT_TRUE(cellUntouched(scrolling, cell)) << "lower cell " << cell;
        }
        ASSERT_TRUE(cellUntouched(scrolling + kCacheSize, cell)) << "upper cell " << cell;
    }
    // Marks the cache again without a new write. The first draw must have cleared the flag, or
    // cell 5 would be drawn over the marks.
    std::fill(scrolling, scrolling + kCacheSize, kMark);
    tn_displayLowerBackground(scrolling);
    EXPECT_TRUE(cellUntouched(scrolling, 5)) << "redrawn a second time";
}

// Every cell's attribute is 0 (palette 0, entries 512-527): only writes
// there redraw the maps, and then both maps whole.
TEST_F(BackgroundTest, PaletteWritesRedrawTheMapsOnlyThroughTheirPalette) {
    constexpr pixel_t kMark = 0x0BAD;
    // Each entry takes two bytes from 0xE000 up, so entries 512-527 are 0xE400-0xE41F. The
    // addresses on either side of that range must leave the maps alone.
    for (uint16_t address : {0xE000, 0xE200, 0xE3FF, 0xE400, 0xE41F, 0xE420, 0xE5FF, 0xE7FF}) {
        SCOPED_TRACE(testing::Message() << std::hex << address);
        std::fill(scrolling, scrolling + 2 * kCacheSize, kMark);
        WrPAL(address, 0, nullptr);
        tn_displayLowerBackground(scrolling);
        tn_displayUpperBackground(scrolling + kCacheSize);
        const bool redrawn = address >= 0xE400 && address < 0xE420;
        const long marks = std::count(scrolling, scrolling + 2 * kCacheSize, kMark);
        EXPECT_EQ(marks, redrawn ? 0 : 2 * kCacheSize);
    }
}

struct Scroll {
    uint8_t low, high;
    int scrollx;
};

// scrollx is (low + 256 * (bit 0 of high) + 48) mod 512. For 0xD0, 0x01 that is 208 + 256 + 48 =
// 512, which wraps to 0. 0xFE scrolls like 0x00 because the other bits of high are ignored.
const Scroll kScrolls[] = {
    {0x00, 0x00, 48}, {0xCF, 0x00, 255}, {0xD0, 0x00, 256}, {0xD0, 0x01, 0},  {0xCF, 0x01, 511},
    {0xFF, 0x01, 47}, {0x00, 0xFE, 48},  {0x00, 0xFF, 304}, {0x10, 0x00, 64}, {0xFF, 0x00, 303},
};

// Every cache pixel names its own column and (part of) its row.
pixel_t cacheMark(int x, int y) { return pixel_t(x | (y & 0x3F) << 9); }

// The layer alone shows: the text plane and the other cache are the key.
TEST_F(BackgroundTest, OutputColumnXShowsCacheColumnScrollPlusXWrapped) {
    std::fill(texte, texte + 65536, kTransparent);
    for (const auto& layer : kLayers)
        for (const auto& s : kScrolls) {
            SCOPED_TRACE(testing::Message()
                         << layer.name << std::hex << " low " << int(s.low) << " high " << int(s.high));
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 512; ++x) layer.cache[y * 512 + x] = cacheMark(x, y);
            std::fill(layer.otherCache, layer.otherCache + kCacheSize, kTransparent);
            // Must come before the two scroll registers are set, or it would overwrite them.
            std::memset(WrIOBuffer, 0xA5, sizeof WrIOBuffer);  // other registers must not count
            WrIOBuffer[layer.scrollLow] = s.low;
            WrIOBuffer[layer.scrollHigh] = s.high;
            quelvan::composeLayers(quelvan::currentLayerPlanes(), render_offscreen);
            EXPECT_EQ(render_offscreen[0], cacheMark(s.scrollx, 0));
            // With scrollx 303, output column 208 shows cache column 511 and column 209 wraps to
            // column 0 of the same row.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    ASSERT_EQ(render_offscreen[y * 256 + x], cacheMark((s.scrollx + x) % 512, y)) << x << "," << y;
        }
}

// Where no layer drew, the frame holds the key.
TEST_F(BackgroundTest, KeyPixelsAreCopiedOutAsTheyAre) {
    std::fill(scrolling, scrolling + 2 * kCacheSize, kTransparent);
    std::fill(texte, texte + 65536, kTransparent);
    // A value no layer holds, so a compositor that skipped key pixels instead of writing them
    // would leave it in the frame.
    std::fill(render_offscreen, render_offscreen + 65536, pixel_t(0x1234));
    quelvan::composeLayers(quelvan::currentLayerPlanes(), render_offscreen);
    EXPECT_EQ(std::count(render_offscreen, render_offscreen + 65536, kTransparent), 65536);
}

TEST_F(BackgroundTest, WholeMapMatchesItsVideoRam) {
    std::mt19937 random(3);
    // Covers the codes and attributes of both layers, 0xD800-0xDFFF. The fixed seed gives the same
    // maps on every run.
    for (int i = 0; i < 0x800; ++i) main_ram[0xD800 + i] = uint8_t(random());
    // The bytes above bypassed the write handlers, so every cell is flagged here to make each draw
    // cover its whole map.
    std::memset(dirtyBuffer, 1, sizeof dirtyBuffer);
    for (const auto& layer : kLayers) {
        SCOPED_TRACE(layer.name);
        layer.draw(layer.cache);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                ASSERT_EQ(layer.cache[y * 512 + x], scene::mapPixel(layer.layer, colours, x, y)) << x << "," << y;
    }
}

}  // namespace
