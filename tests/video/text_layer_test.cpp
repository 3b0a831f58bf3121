// The text layer: character and palette selection, blank (code 0) cells,
// and what marks its cells for redraw.
#include <gtest/gtest.h>

#include "video_scene.h"

namespace {

class TextLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene::reset();
        // Each expected colour equals its entry number, so a wrong pixel value in a failure
        // message names the entry that was used.
        for (int n = 0; n < 1024; ++n) colours[n] = pixel_t(n);
    }

    // The 64 pixels of cell `cell` in texte equal `character` through entries paletteBase..+15.
    ::testing::AssertionResult cellShows(int cell, int character, int paletteBase) {
        // Cells run row by row, 32 to a row: cell 1023 starts at x 248, y 248.
        const int x0 = 8 * (cell % 32), y0 = 8 * (cell / 32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // A decoded character takes 64 bytes in chars, one pen per pixel, row after row.
                const pixel_t want = scene::through(colours, paletteBase, chars[character * 64 + y * 8 + x]);
                if (texte[(y0 + y) * 256 + x0 + x] != want)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is "
                                                         << texte[(y0 + y) * 256 + x0 + x] << ", want " << want;
            }
        return ::testing::AssertionSuccess();
    }

    // Expected palette, kept apart from dynamicPalette because drawing a cell overwrites pen 0
    // there with the key.
    pixel_t colours[1024];
};

// The character is code + 256 * (attribute & 3) and the palette base 256 + 16 * (attribute >> 4).
// Code 0x80 with attribute 0x52 gives 128 + 512 = 640 and 256 + 80 = 336. Attribute 0x0C selects
// the same as 0x00, so bits 2 and 3 have no part in it.
struct TextCell {
    int cell;
    uint8_t code, attribute;
    int character, paletteBase;
};

const TextCell kCells[] = {
    {0, 0x01, 0x00, 1, 256},    {1, 0xFF, 0x03, 1023, 256},   {2, 0x01, 0xF0, 1, 496},     {3, 0x01, 0x0C, 1, 256},
    {31, 0x80, 0x52, 640, 336}, {1023, 0x30, 0x31, 304, 304}, {992, 0x07, 0x01, 263, 256},
};

TEST_F(TextLayerTest, CellShowsCharacterOfItsBankInItsPalette) {
    for (const auto& c : kCells) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell);
        // Clears the previous row's cells and key, since several rows share palette base 256.
        scene::reset();
        WrVRAM2(0xD000 + c.cell, c.code, nullptr);
        WrVRAM2C(0xD400 + c.cell, c.attribute, nullptr);
        tn_displayForeground(texte);
        EXPECT_TRUE(cellShows(c.cell, c.character, c.paletteBase));
        EXPECT_EQ(dynamicPalette[c.paletteBase], kTransparent);
        // The code and the attribute of a cell have separate flags, 1024 bytes apart; one draw
        // clears both.
        EXPECT_EQ(dirtyBuffer[c.cell], 0);
        EXPECT_EQ(dirtyBuffer[1024 + c.cell], 0);
    }
}

TEST_F(TextLayerTest, BlankCellIgnoresItsAttributeAndUsesEntriesZeroToFifteen) {
    for (uint8_t attribute : {0x00, 0xF3, 0x52}) {
        SCOPED_TRACE(int(attribute));
        // Removes the key left by the previous attribute, so each pass has to store it anew.
        dynamicPalette[0] = 0;
        WrVRAM2C(0xD400 + 40, attribute, nullptr);  // the attribute flag alone redraws it
        tn_displayForeground(texte);
        EXPECT_TRUE(cellShows(40, 0, 0));
        EXPECT_EQ(dynamicPalette[0], kTransparent);
        // The palette the attribute names stays untouched: for 0xF3 entry 496 still holds 496.
        EXPECT_EQ(dynamicPalette[256 + 16 * (attribute >> 4)], 256 + 16 * (attribute >> 4));
    }
}

TEST_F(TextLayerTest, PaletteWritesOutsideE200ToE3FFRedrawNoTextCell) {
    // Larger than any entry number up to 1023, so a drawn pixel cannot be mistaken for an
    // untouched one.
    constexpr pixel_t kMark = 0x0BAD;
    for (uint16_t address : {0xE000, 0xE01F, 0xE1FF, 0xE400, 0xE7FF}) {
        SCOPED_TRACE(testing::Message() << std::hex << address);
        std::fill(texte, texte + 65536, kMark);
        WrPAL(address, 0x0F, nullptr);
        tn_displayForeground(texte);
        EXPECT_EQ(std::count(texte, texte + 65536, kMark), 65536);
    }
}

// Entry 511 is in palette 15: the cells with a character drawn through it
// are redrawn with its new colour, and no other cell is drawn again.
TEST_F(TextLayerTest, PaletteWriteRedrawsTheCellsOfItsPalette) {
    std::mt19937 random(5);
    for (int i = 0; i < 0x800; ++i) main_ram[0xD000 + i] = uint8_t(random());
    std::fill(texte, texte + 65536, pixel_t(0x0BAD));
    WrPAL(0xE3FF, 0, nullptr);
    colours[511] = 0;  // E3FE and E3FF both hold 0 now
    tn_displayForeground(texte);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int cell = (y / 8) * 32 + x / 8;
            const bool redrawn = main_ram[0xD000 + cell] != 0 && main_ram[0xD400 + cell] >> 4 == 15;
            ASSERT_EQ(texte[y * 256 + x], redrawn ? scene::textPixel(colours, x, y) : pixel_t(0x0BAD)) << x << "," << y;
        }
}

TEST_F(TextLayerTest, LastCodeByteAndFirstAttributeByteReachTheirCells) {
    main_ram[0xD3FF] = 0x21;
    WrVRAM2(0xD3FF, 0x21, nullptr);
    // The code goes in without a flag; the attribute write alone must get cell 0 drawn, with
    // palette 1 at 256 + 16 = 272.
    main_ram[0xD000] = 0x22;
    WrVRAM2C(0xD400, 0x10, nullptr);
    tn_displayForeground(texte);
    EXPECT_TRUE(cellShows(1023, 0x21, 256));
    EXPECT_TRUE(cellShows(0, 0x22, 272));
    EXPECT_EQ(texte[8], 0) << "cell 1 drawn without a flag";
    EXPECT_EQ(texte[248 * 256 + 247], 0) << "cell 1022 drawn without a flag";
}

// A cell drawn with pens all 0 is all key: its ink bit is cleared; a cell
// with any other pen, or one not drawn since the start, keeps its bit.
TEST_F(TextLayerTest, TheInkMapMarksTheCellsDrawnWithAnyPenButZero) {
    std::vector<uint8_t> font(scene::graphics().chars);
    std::fill_n(font.begin() + 0x21 * 64, 64, uint8_t(0));  // character 0x21 is blank
    font[0x22 * 64 + 63] = 5;                               // 0x22 has a pen in its last pixel
    chars = font.data();
    main_ram[0xD000 + 3] = 0x21;             // cell 3: blank character
    main_ram[0xD000 + 4] = 0x22;             // cell 4: ink
    main_ram[0xD000 + 32 * 31 + 31] = 0x21;  // the last cell: blank
    for (int cell : {3, 4, 32 * 31 + 31}) dirtyBuffer[cell] = 1;
    tn_displayForeground(texte);
    EXPECT_EQ(textInk[0], ~0u & ~(1u << 3));
    EXPECT_EQ(textInk[31], ~0u & ~(1u << 31));
    for (int row = 1; row < 31; ++row) EXPECT_EQ(textInk[row], ~0u) << "row " << row;

    main_ram[0xD000 + 3] = 0x22;  // the blank cell gets ink again
    dirtyBuffer[3] = 1;
    tn_displayForeground(texte);
    EXPECT_EQ(textInk[0], ~0u);
    chars = scene::graphics().chars.data();
}

}  // namespace
