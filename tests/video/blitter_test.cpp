// The cell blitters and the compositor, on planes with guard pixels around
// the expected footprint.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "video/blitter_forms.h"
#include "video/video.h"

namespace {

constexpr pixel_t kGuard = 0x5A5A;

struct CellPlace {
    int width, x, y;
};

// clang-format off
const CellPlace kPlaces[] = {
    {256, 0, 0}, {256, 248, 0}, {256, 0, 248}, {256, 248, 248}, {256, 120, 64},
    {512, 0, 0}, {512, 504, 0}, {512, 0, 248}, {512, 504, 248}, {512, 8, 0}, {512, 0, 8},
};
// clang-format on

// The cell draw in each form it has, for each plane width.
using CellDraw = void (*)(pixel_t*, const pixel_t*, const uint8_t*);
struct CellForm {
    const char* name;
    CellDraw narrow, wide;  // 256 and 512 pixels a row
};
const CellForm kCellForms[] = {
    {"dispatching", _displayChar8x8, _displayChar8x8x512},
    {"scalar", _displayChar8x8Scalar, _displayChar8x8x512Scalar},
#if QUELVAN_HAS_SSSE3_CELLS
    {"ssse3", _displayChar8x8Ssse3, _displayChar8x8x512Ssse3},
#endif
};

bool formRunsHere(const CellForm& form) {
#if QUELVAN_HAS_SSSE3_CELLS
    if (form.narrow == _displayChar8x8Ssse3) return tn_cellsUseSsse3();
#endif
    (void)form;
    return true;
}

// Draws one cell at (x, y) of a guarded plane and checks every pixel of the plane.
void expectCellDrawn(const CellForm& form, const CellPlace& place, const pixel_t* palette, const uint8_t* pens) {
    std::vector<pixel_t> plane(place.width * 256, kGuard);
    (place.width == 256 ? form.narrow : form.wide)(plane.data() + place.y * place.width + place.x, palette, pens);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < place.width; ++x) {
            const bool inside = x >= place.x && x < place.x + 8 && y >= place.y && y < place.y + 8;
            const pixel_t want = inside ? palette[pens[(y - place.y) * 8 + (x - place.x)]] : kGuard;
            ASSERT_EQ(plane[y * place.width + x], want) << "pixel " << x << "," << y;
        }
}

TEST(CellBlitter, WritesExactlyTheCellsSixtyFourPixelsThroughThePalette) {
    std::mt19937 random(9);
    for (const auto& form : kCellForms) {
        if (!formRunsHere(form)) continue;
        for (const auto& place : kPlaces) {
            SCOPED_TRACE(testing::Message()
                         << form.name << ", " << place.width << " wide at " << place.x << "," << place.y);
            pixel_t palette[16];
            for (auto& colour : palette) colour = pixel_t(random());  // any 16-bit value, the key included
            palette[random() % 16] = kTransparent;
            uint8_t pens[64];
            for (auto& pen : pens) pen = uint8_t(random() % 16);
            expectCellDrawn(form, place, palette, pens);
        }
    }
}

// The graphics only hold pens 0-15, but a pen is an index into the slice as a
// whole: pen 20 takes the colour 20 places on.
TEST(CellBlitter, PensAboveFifteenReachFurtherIntoThePalette) {
    pixel_t palette[256];
    for (int k = 0; k < 256; ++k) palette[k] = pixel_t(0x1000 + k);
    for (uint8_t high : {16, 20, 0x40, 0x80, 0xFF}) {
        uint8_t pens[64];
        for (int i = 0; i < 64; ++i) pens[i] = uint8_t(i % 16);
        pens[37] = high;
        for (const auto& form : kCellForms) {
            if (!formRunsHere(form)) continue;
            SCOPED_TRACE(testing::Message() << form.name << ", pen " << int(high));
            expectCellDrawn(form, {256, 16, 16}, palette, pens);
            expectCellDrawn(form, {512, 496, 8}, palette, pens);
        }
    }
}

TEST(CellBlitter, CellBelowTheFirstStartsAtElement4096InTheWideCache) {
    std::vector<pixel_t> plane(512 * 256, kGuard);
    const pixel_t palette[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    uint8_t pens[64];
    for (int i = 0; i < 64; ++i) pens[i] = uint8_t(i % 16);
    _displayChar8x8x512(plane.data() + 4096, palette, pens);
    EXPECT_EQ(plane[4095], kGuard);
    EXPECT_EQ(plane[4096], 0);
    EXPECT_EQ(plane[4096 + 7], 7);
    EXPECT_EQ(plane[4096 + 8], kGuard);
    EXPECT_EQ(plane[4096 + 7 * 512 + 7], 15);
}

TEST(CellBlitter, AllPenZeroCellWithTheKeyErasesToTransparent) {
    std::vector<pixel_t> plane(256 * 256, kGuard);
    pixel_t palette[16] = {kTransparent, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t pens[64] = {};
    _displayChar8x8(plane.data() + 8 * 256 + 16, palette, pens);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(plane[(8 + r) * 256 + 16 + c], kTransparent);
    EXPECT_EQ(plane[8 * 256 + 15], kGuard);
    EXPECT_EQ(plane[8 * 256 + 24], kGuard);
}

// The compositor in each form it has.
using Compositor = void (*)(const pixel_t*, pixel_t*);
struct Form {
    const char* name;
    Compositor composite;
};
const Form kForms[] = {
    {"dispatching", _copyWithTransparency},
    {"scalar", _copyWithTransparencyScalar},
#if defined(__SSE2__)
    {"sse2", _copyWithTransparencySse2},
#endif
};

constexpr int kPixels = 65536;

struct Composite {
    pixel_t source, destination, result;
};
const Composite kComposites[] = {
    {kTransparent, 0x1234, 0x1234}, {0x7FFF, 0x1234, 0x7FFF},       {0x0000, 0x1234, 0x0000},
    {0xFFFE, 0x1234, 0xFFFE},       {0x7FFF, kTransparent, 0x7FFF}, {kTransparent, kTransparent, kTransparent},
};

TEST(Compositor, OnlyTheExactKeyLetsTheDestinationThrough) {
    for (const auto& form : kForms)
        for (const auto& c : kComposites) {
            SCOPED_TRACE(testing::Message() << form.name << std::hex << " source " << c.source);
            std::vector<pixel_t> source(kPixels, c.source), destination(kPixels, c.destination);
            form.composite(source.data(), destination.data());
            EXPECT_EQ(destination, std::vector<pixel_t>(kPixels, c.result));
            EXPECT_EQ(source, std::vector<pixel_t>(kPixels, c.source));
        }
}

TEST(Compositor, EveryFormMatchesThePerPixelRuleOnRandomPlanes) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        // One pixel past a 16-byte boundary, so the vector form cannot lean on alignment.
        std::vector<pixel_t> source(kPixels + 1), destination(kPixels + 1);
        for (int i = 0; i <= kPixels; ++i) {
            source[i] = random() % 3 == 0 ? kTransparent : pixel_t(random());
            destination[i] = pixel_t(random());
        }
        std::vector<pixel_t> want(destination);
        for (int i = 1; i <= kPixels; ++i)
            if (source[i] != kTransparent) want[i] = source[i];
        for (const auto& form : kForms) {
            SCOPED_TRACE(form.name);
            std::vector<pixel_t> got(destination);
            form.composite(source.data() + 1, got.data() + 1);
            EXPECT_EQ(got, want);
        }
    }
}

// The vector form skips groups of 32 source pixels that are all the key: a
// plane whose groups hold 0 to 4 wholly transparent runs of 8, and groups
// that are the key but for one lane (0xFFFE, which is no key), shows a skip
// taken too eagerly or too rarely.
TEST(Compositor, GroupsThatAreAlmostAllKeyAreNotSkipped) {
    std::vector<pixel_t> source(kPixels), destination(kPixels);
    for (int group = 0; group < kPixels / 32; ++group) {
        const int transparentRuns = group % 5;  // runs of 8 that are all key
        for (int i = 0; i < 32; ++i) {
            const int pixel = group * 32 + i;
            source[pixel] = i / 8 < transparentRuns ? kTransparent : pixel_t(0x1000 + pixel % 0x0FFF);
            destination[pixel] = pixel_t(pixel % 0x7FFF);
        }
        if (group % 7 == 6) {  // the key everywhere but one lane
            for (int i = 0; i < 32; ++i) source[group * 32 + i] = kTransparent;
            source[group * 32 + (group * 5) % 32] = 0xFFFE;
        }
    }
    std::vector<pixel_t> want(destination);
    for (int i = 0; i < kPixels; ++i)
        if (source[i] != kTransparent) want[i] = source[i];
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.name);
        std::vector<pixel_t> got(destination);
        form.composite(source.data(), got.data());
        EXPECT_EQ(got, want);
    }
}

}  // namespace
