// Palette RAM writes: the colour each byte pair converts to, which layers a
// write marks for redraw, and the pen-0 key the layers leave in the palette.
#include <gtest/gtest.h>

#include "video_scene.h"

namespace {

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { scene::reset(); }

    static bool planeIs(int offset, uint8_t flag) {
        for (int i = 0; i < kFlagPlaneSize; ++i)
            if (dirtyBuffer[offset + i] != flag) return false;
        return true;
    }
};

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
        WrPAL(0xE010, c.evenByte, nullptr);
        WrPAL(0xE011, c.oddByte, nullptr);
        EXPECT_EQ(dynamicPalette[8], c.colour);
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

struct Marking {
    uint16_t address;
    int entry;
    bool text, backgrounds;
};

const Marking kMarkings[] = {
    {0xE000, 0, false, false},  {0xE1FF, 255, false, false}, {0xE200, 256, true, false}, {0xE3FF, 511, true, false},
    {0xE400, 512, false, true}, {0xE5FF, 767, false, true},  {0xE600, 768, false, true}, {0xE7FF, 1023, false, true},
};

TEST_F(PaletteTest, WriteMarksWholePlanesOfTheLayersThatReadTheRange) {
    for (const auto& m : kMarkings) {
        SCOPED_TRACE(testing::Message() << std::hex << m.address);
        std::memset(dirtyBuffer, 0, sizeof dirtyBuffer);
        dynamicPalette[m.entry] = kTransparent;
        WrPAL(m.address, 0xFF, nullptr);
        EXPECT_NE(dynamicPalette[m.entry], kTransparent) << "entry not converted";
        EXPECT_TRUE(planeIs(kTextFlags, m.text));
        EXPECT_TRUE(planeIs(kUpperFlags, m.backgrounds));
        EXPECT_TRUE(planeIs(kLowerFlags, m.backgrounds));
    }
}

TEST_F(PaletteTest, RewritingTheSameByteMarksAgain) {
    WrPAL(0xE200, 0x12, nullptr);
    std::memset(dirtyBuffer, 0, sizeof dirtyBuffer);
    WrPAL(0xE200, 0x12, nullptr);
    EXPECT_TRUE(planeIs(kTextFlags, 1));
}

// Palette 3 of the text layer is entries 304-319, CPU addresses E260-E27F.
TEST_F(PaletteTest, TextCellLeavesTheKeyInPenZeroUntilTheCpuWritesItAgain) {
    WrPAL(0xE260, 0x0A, nullptr);
    WrPAL(0xE261, 0x5C, nullptr);
    main_ram[0xD000] = 0x01;  // code 1, attribute 0x30: palette 3
    main_ram[0xD400] = 0x30;
    dirtyBuffer[kTextFlags] = 1;
    tn_displayForeground(texte);
    EXPECT_EQ(dynamicPalette[304], kTransparent);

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
