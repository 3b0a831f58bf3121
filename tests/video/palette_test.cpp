// Palette RAM writes: the colour each byte pair converts to, which cells a
// write flags for redraw, and the pen-0 key the layers leave in the palette.
#include <gtest/gtest.h>

#include <algorithm>

#include "video_scene.h"

namespace {

class PaletteTest : public ::testing::Test {
protected:
    // Each test starts from a freshly reset scene, so palette RAM, redraw flags and keys left by
    // an earlier test cannot decide its result.
    void SetUp() override { scene::reset(); }

    // Compares all kFlagPlaneSize bytes of one layer's flags, so a write that marks just part of a
    // plane fails for flag 1 as well as for flag 0.
    static bool planeIs(int offset, uint8_t flag) {
        for (int i = 0; i < kFlagPlaneSize; ++i)
            if (dirtyBuffer[offset + i] != flag) return false;
        return true;
    }
};

// The odd byte holds red in its upper nibble and green in its lower; the even byte holds blue in
// its lower nibble. Each level is doubled into a 5-bit field, red from bit 10 and green from bit
// 5: 0x5C with 0x0A gives 10 << 10 | 24 << 5 | 20 = 0x2B14.
struct Conversion {
    uint8_t evenByte, oddByte;
    pixel_t colour;
};

const Conversion kConversions[] = {
    {0x0A, 0x5C, 0x2B14},  // red 10, green 24, blue 20 on the 5-bit scale
    {0x3A, 0x5C, 0x2B14},  // the even byte's upper nibble is ignored
    {0xFF, 0xFF, 0x7BDE},  // level 15 becomes 30, not 31
    {0x00, 0xF0, 0x7800},  // red only
    {0x00, 0x0F, 0x03C0},  // green only
    {0x0F, 0x00, 0x001E},  // blue only
    {0xF0, 0x00, 0x0000},
};

TEST_F(PaletteTest, ConvertsTheBytePairOnTheSecondWriteInEitherOrder) {
    for (const auto& c : kConversions) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.evenByte) << "/" << int(c.oddByte));
        // Two bytes make one entry, so the index is (address - 0xE000) / 2: E010 and E011 are
        // entry 8, E7FE and E7FF entry 1023.
        WrPAL(0xE010, c.evenByte, nullptr);
        WrPAL(0xE011, c.oddByte, nullptr);
        EXPECT_EQ(dynamicPalette[8], c.colour);
        // Odd byte first: this write still converts with the even byte of the previous row, so the
        // colour is checked only after the second write.
        WrPAL(0xE7FF, c.oddByte, nullptr);
        WrPAL(0xE7FE, c.evenByte, nullptr);
        EXPECT_EQ(dynamicPalette[1023], c.colour);
        EXPECT_EQ(main_ram[0xE010], c.evenByte);
        EXPECT_EQ(main_ram[0xE011], c.oddByte);
    }
}

TEST_F(PaletteTest, EveryLevelDoublesAndTheKeyIsNeverProduced) {
    for (int even = 0; even < 256; ++even)
        for (int odd = 0; odd < 256; odd += 17) {
            WrPAL(0xE100, uint8_t(even), nullptr);
            WrPAL(0xE101, uint8_t(odd), nullptr);
            const pixel_t c = dynamicPalette[128];
            ASSERT_EQ((c >> 10) & 31, 2 * (odd >> 4));
            ASSERT_EQ((c >> 5) & 31, 2 * (odd & 15));
            ASSERT_EQ(c & 31, 2 * (even & 15));
            ASSERT_EQ(c & 0x8000, 0);
        }
}

TEST_F(PaletteTest, OddByteAloneConvertsWithWhateverEvenByteIsInMemory) {
    main_ram[0xE020] = 0x3A;  // put there by something other than the handler
    WrPAL(0xE021, 0x5C, nullptr);
    EXPECT_EQ(dynamicPalette[16], 0x2B14);
}

// Video RAM with cells of every kind: text cells of each palette, blank
// (code 0) or not, and background cells of each palette in both layers.
void fillVideoRamWithEveryPalette() {
    for (int i = 0; i < 1024; ++i) {
        main_ram[0xD000 + i] = uint8_t(i % 3 == 0 ? 0 : i);
        main_ram[0xD400 + i] = uint8_t((i % 16) << 4 | (i % 4));
    }
    for (int i = 0; i < 512; ++i) {
        main_ram[0xD800 + i] = uint8_t(i);
        main_ram[0xDA00 + i] = uint8_t(0x70 | (i * 7) % 16);
        main_ram[0xDC00 + i] = uint8_t(i);
        main_ram[0xDE00 + i] = uint8_t((i * 5) % 16);
    }
}

// The flag a cell should have after a write to `entry`, by the layers' rules.
bool textCellDrawsThrough(int cell, int entry) {
    return main_ram[0xD000 + cell] != 0 && entry / 16 == 16 + (main_ram[0xD400 + cell] >> 4);
}
bool backgroundCellDrawsThrough(uint16_t attributes, int cell, int entry) {
    return entry / 16 == 32 + (main_ram[attributes + cell] & 0x0F);
}

struct Marking {
    uint16_t address;
    int entry;
};

// clang-format off
const Marking kMarkings[] = {
    {0xE000, 0},   {0xE1FF, 255}, {0xE200, 256}, {0xE21F, 271}, {0xE220, 272}, {0xE3FF, 511},
    {0xE400, 512}, {0xE41F, 527}, {0xE5E0, 752}, {0xE5FF, 767}, {0xE600, 768}, {0xE7FF, 1023},
};
// clang-format on

TEST_F(PaletteTest, WriteFlagsExactlyTheCellsThatDrawThroughTheEntry) {
    fillVideoRamWithEveryPalette();
    for (const auto& m : kMarkings) {
        SCOPED_TRACE(testing::Message() << std::hex << m.address);
        std::memset(dirtyBuffer, 0, sizeof dirtyBuffer);
        dynamicPalette[m.entry] = kTransparent;
        WrPAL(m.address, 0xFF, nullptr);
        EXPECT_NE(dynamicPalette[m.entry], kTransparent) << "entry not converted";
        for (int cell = 0; cell < 1024; ++cell)
            ASSERT_EQ(dirtyBuffer[kTextFlags + cell] | dirtyBuffer[kTextFlags + 1024 + cell],
                      textCellDrawsThrough(cell, m.entry))
                << "text cell " << cell;
        for (int cell = 0; cell < 512; ++cell) {
            ASSERT_EQ(dirtyBuffer[kUpperFlags + cell] | dirtyBuffer[kUpperFlags + 512 + cell],
                      backgroundCellDrawsThrough(0xDA00, cell, m.entry))
                << "upper cell " << cell;
            ASSERT_EQ(dirtyBuffer[kLowerFlags + cell] | dirtyBuffer[kLowerFlags + 512 + cell],
                      backgroundCellDrawsThrough(0xDE00, cell, m.entry))
                << "lower cell " << cell;
        }
    }
}

// Before a set has loaded there are no video RAM views: a write flags every
// cell of the layers that read its range.
TEST_F(PaletteTest, WithoutVideoRamViewsAWriteFlagsTheWholeLayer) {
    videoRam0 = videoRam1 = videoRam2 = nullptr;
    WrPAL(0xE200, 0xFF, nullptr);
    EXPECT_EQ(std::count(dirtyBuffer, dirtyBuffer + 1024, 1), 1024);
    EXPECT_EQ(std::count(dirtyBuffer + kUpperFlags, dirtyBuffer + 6144, 1), 0);
    WrPAL(0xE400, 0xFF, nullptr);
    EXPECT_EQ(std::count(dirtyBuffer + kUpperFlags, dirtyBuffer + kUpperFlags + 512, 1), 512);
    EXPECT_EQ(std::count(dirtyBuffer + kLowerFlags, dirtyBuffer + kLowerFlags + 512, 1), 512);
    scene::reset();
}

TEST_F(PaletteTest, RewritingTheSameByteMarksAgain) {
    main_ram[0xD000] = 0x01;  // text cell 0: code 1 through palette 0, entries 256-271
    WrPAL(0xE200, 0x12, nullptr);
    std::memset(dirtyBuffer, 0, sizeof dirtyBuffer);
    WrPAL(0xE200, 0x12, nullptr);
    EXPECT_EQ(dirtyBuffer[kTextFlags], 1);
}

// Palette 3 of the text layer is entries 304-319, CPU addresses E260-E27F.
TEST_F(PaletteTest, TextCellLeavesTheKeyInPenZeroUntilTheCpuWritesItAgain) {
    WrPAL(0xE260, 0x0A, nullptr);
    WrPAL(0xE261, 0x5C, nullptr);
    // Stored straight into memory, which sets no redraw flag; the cell is therefore flagged by
    // hand before drawing.
    main_ram[0xD000] = 0x01;  // code 1, attribute 0x30: palette 3
    main_ram[0xD400] = 0x30;
    dirtyBuffer[kTextFlags] = 1;
    tn_displayForeground(texte);
    EXPECT_EQ(dynamicPalette[304], kTransparent);

    // The byte is unchanged, but the write converts again from E260 and E261, which still hold the
    // colour, and so replaces the key.
    WrPAL(0xE260, 0x0A, nullptr);
    EXPECT_EQ(dynamicPalette[304], 0x2B14);

    dirtyBuffer[kTextFlags] = 1;
    tn_displayForeground(texte);
    EXPECT_EQ(dynamicPalette[304], kTransparent);
    WrPAL(0xE261, 0x5C, nullptr);
    EXPECT_EQ(dynamicPalette[304], 0x2B14);
}

TEST_F(PaletteTest, BackgroundCellLeavesTheKeyInPenZeroOfItsPalette) {
    main_ram[0xDE00] = 0x05;  // lower layer cell 0, palette 5: entries 592-607
    std::memset(dirtyBuffer + kLowerFlags, 1, kFlagPlaneSize);
    tn_displayLowerBackground(scrolling);
    EXPECT_EQ(dynamicPalette[592], kTransparent);
    EXPECT_EQ(dynamicPalette[593], 593);
    WrPAL(0xE4A0, 0x0F, nullptr);
    EXPECT_EQ(dynamicPalette[592], 0x001E);
}

}  // namespace
