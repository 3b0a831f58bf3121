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
using Compositor = void (*)(const quelvan::LayerPlanes&, pixel_t*);
struct Form {
    const char* name;
    Compositor compose;
};
const Form kForms[] = {
    {"dispatching", quelvan::composeLayers},
    {"scalar", quelvan::composeLayersScalar},
#if defined(__SSE2__)
    {"sse2", quelvan::composeLayersSse2},
#endif
#if QUELVAN_HAS_AVX2_COMPOSE
    {"avx2", quelvan::composeLayersAvx2},
#endif
};

bool formRunsHere(const Form& form) {
#if QUELVAN_HAS_AVX2_COMPOSE
    if (form.compose == quelvan::composeLayersAvx2) return quelvan::composeUsesAvx2();
#endif
    (void)form;
    return true;
}

constexpr int kPixels = 65536;
constexpr int kCachePixels = 512 * 256;

// Three source planes (one pixel past a 16-byte boundary, so that no vector
// form can lean on alignment) and the output with guards on both sides.
struct Planes {
    std::vector<pixel_t> text = std::vector<pixel_t>(kPixels + 1);
    std::vector<pixel_t> upper = std::vector<pixel_t>(kCachePixels + 1);
    std::vector<pixel_t> lower = std::vector<pixel_t>(kCachePixels + 1);

    std::vector<uint32_t> ink;  // empty: no map, every cell may have ink

    quelvan::LayerPlanes at(int upperScroll, int lowerScroll) const {
        return {lower.data() + 1, lowerScroll,     upper.data() + 1,
                upperScroll,      text.data() + 1, ink.empty() ? nullptr : ink.data()};
    }
    bool inked(int x, int y) const { return ink.empty() || (ink[size_t(y / 8)] >> (x / 8) & 1); }
    // The rule, pixel by pixel.
    std::vector<pixel_t> composed(int upperScroll, int lowerScroll) const {
        std::vector<pixel_t> out(kPixels);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                pixel_t p = inked(x, y) ? text[1 + y * 256 + x] : kTransparent;
                if (p == kTransparent) p = upper[1 + y * 512 + (upperScroll + x) % 512];
                if (p == kTransparent) p = lower[1 + y * 512 + (lowerScroll + x) % 512];
                out[y * 256 + x] = p;
            }
        return out;
    }
};

std::vector<pixel_t> composeWith(const Form& form, const quelvan::LayerPlanes& planes) {
    std::vector<pixel_t> out(kPixels + 2, kGuard);
    form.compose(planes, out.data() + 1);
    EXPECT_EQ(out.front(), kGuard);
    EXPECT_EQ(out.back(), kGuard);
    return {out.begin() + 1, out.end() - 1};
}

struct Composite {
    pixel_t text, upper, lower, result;
};
// clang-format off
const Composite kComposites[] = {
    {kTransparent, 0x1234,       0x0777,       0x1234},
    {0x7FFF,       0x1234,       0x0777,       0x7FFF},
    {0x0000,       0x1234,       0x0777,       0x0000},
    {0xFFFE,       0x1234,       0x0777,       0xFFFE},  // one bit short of the key
    {kTransparent, 0xFFFE,       0x0777,       0xFFFE},
    {kTransparent, kTransparent, 0x0777,       0x0777},
    {kTransparent, kTransparent, kTransparent, kTransparent},
    {0x0001,       kTransparent, kTransparent, 0x0001},
};
// clang-format on

TEST(Compositor, OnlyTheExactKeyLetsTheLayerBelowThrough) {
    for (const auto& form : kForms) {
        if (!formRunsHere(form)) continue;
        for (const auto& c : kComposites) {
            SCOPED_TRACE(testing::Message() << form.name << std::hex << " text " << c.text << " upper " << c.upper);
            Planes planes;
            std::fill(planes.text.begin(), planes.text.end(), c.text);
            std::fill(planes.upper.begin(), planes.upper.end(), c.upper);
            std::fill(planes.lower.begin(), planes.lower.end(), c.lower);
            EXPECT_EQ(composeWith(form, planes.at(100, 300)), std::vector<pixel_t>(kPixels, c.result));
        }
    }
}

// Scroll positions whose cache edge falls at every kind of place in a row:
// none, at a vector's edge, inside the first vector, leaving a run shorter
// than a vector, at the row's last pixel, and both edges close together.
struct ScrollPair {
    int upper, lower;
};
// clang-format off
const ScrollPair kScrollPairs[] = {
    {0, 0},     {256, 256}, {48, 304},  {511, 1},   {505, 509}, {300, 301},
    {400, 390}, {257, 500}, {496, 480}, {511, 511}, {259, 263}, {1, 511},
};
// clang-format on

void expectEveryFormFollowsTheRule(const Planes& planes) {
    for (const auto& scroll : kScrollPairs) {
        const std::vector<pixel_t> want = planes.composed(scroll.upper, scroll.lower);
        for (const auto& form : kForms) {
            if (!formRunsHere(form)) continue;
            SCOPED_TRACE(testing::Message() << form.name << " upper " << scroll.upper << " lower " << scroll.lower);
            EXPECT_EQ(composeWith(form, planes.at(scroll.upper, scroll.lower)), want);
        }
    }
}

TEST(Compositor, EveryFormMatchesThePerPixelRuleAtEveryScroll) {
    std::mt19937 random(7);
    Planes planes;
    for (auto* plane : {&planes.text, &planes.upper, &planes.lower})
        for (auto& p : *plane) p = random() % 3 == 0 ? kTransparent : pixel_t(random());
    expectEveryFormFollowsTheRule(planes);
}

// Each layer's key pixels in runs of every length from 1 to 40, so that a
// vector lane or a run's last vector that takes the wrong layer shows.
TEST(Compositor, KeyRunsOfEveryLengthShowTheLayerBelow) {
    Planes planes;
    int run = 1, left = 1;
    bool key = true;
    for (auto* plane : {&planes.text, &planes.upper, &planes.lower})
        for (size_t i = 0; i < plane->size(); ++i) {
            (*plane)[i] = key ? kTransparent : pixel_t(0x1000 + i % 0x4000);
            if (--left == 0) {
                key = !key;
                run = run % 40 + 1;
                left = run;
            }
        }
    expectEveryFormFollowsTheRule(planes);
}

// The map as the text layer keeps it: a cell without ink is all key, so it
// may be skipped; every cell marked with ink must show its text, at every
// scroll, in every form (a map read a cell off would hide one).
TEST(Compositor, EveryTextCellMarkedWithInkShows) {
    std::mt19937 random(11);
    Planes planes;
    for (auto* plane : {&planes.text, &planes.upper, &planes.lower})
        for (auto& p : *plane) p = random() % 3 == 0 ? kTransparent : pixel_t(random() & 0x7FFF);
    planes.ink.resize(32);
    for (size_t row = 0; row < 32; ++row) planes.ink[row] = row % 4 == 0 ? 0u : uint32_t(random());
    planes.ink[1] = ~0u;
    planes.ink[2] = 1u << 31 | 1u;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (!planes.inked(x, y)) planes.text[size_t(1 + y * 256 + x)] = kTransparent;
    expectEveryFormFollowsTheRule(planes);
}

}  // namespace
