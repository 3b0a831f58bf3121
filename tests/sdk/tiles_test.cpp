// quelvan-tiles: upright pictures become the board's characters and tiles
// turned and packed as the ROMs hold them, with their palette; a bad
// picture is refused naming the file and the reason, and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit_fixtures.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using kit::bytesOf;

ProgramRun tiles(const fs::path& folder, const std::vector<std::string>& args) {
    return runProgram(QUELVAN_TILES, args, (folder / "stderr").string());
}

// A picture of w x h pixels, colour 0 but for the pixels given.
std::vector<uint8_t> picture(int w, int h, const std::vector<std::tuple<int, int, uint8_t>>& pixels) {
    std::vector<uint8_t> indices(size_t(w) * h, 0);
    // Pixel (x, y) is byte y * w + x and must lie inside the picture, as nothing checks it. If a
    // place is given twice, the later index stays.
    for (const auto& [x, y, index] : pixels) indices[size_t(y) * w + x] = index;
    return indices;
}

// The screen turns the board's picture a quarter clockwise: a character's
// upright top right pixel is the first the hardware draws, its upright top
// left the first of the last row.
TEST(QuelvanTiles, ACharacterIsTurnedAndPacked) {
    const fs::path folder = kit::scratchFolder("tiles-char");
    kit::writeIndexedPng(folder / "a.png", 8, 8, picture(8, 8, {{7, 0, 2}, {0, 0, 1}, {1, 7, 3}}), kit::greys(4));
    const ProgramRun run = tiles(folder, {"chars", "--out", (folder / "a.bin").string(), (folder / "a.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // A character takes 32 bytes: 8 rows of 4, two pixels a byte with the left one in the high
    // half. Hardware (x, y) comes from upright (7 - y, x) and lies in byte (y * 8 + x) / 2. So (7,
    // 6) is pixel 55, the low half of byte 27.
    std::vector<uint8_t> want(32, 0);
    want[0] = 0x20;   // hardware (0, 0) = upright (7, 0)
    want[28] = 0x10;  // hardware (0, 7) = upright (0, 0)
    want[27] = 0x03;  // hardware (7, 6) = upright (1, 7)
    EXPECT_EQ(bytesOf(folder / "a.bin"), want);
}

TEST(QuelvanTiles, ATileIsTurnedIntoItsFourQuarters) {
    const fs::path folder = kit::scratchFolder("tiles-tile");
    kit::writeIndexedPng(folder / "t.png", 16, 16, picture(16, 16, {{15, 0, 3}, {0, 0, 4}, {0, 15, 5}, {8, 7, 6}}),
                         kit::greys(8));
    const ProgramRun run = tiles(folder, {"tiles", "--out", (folder / "t.bin").string(), (folder / "t.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Here hardware (x, y) comes from upright (15 - y, x), and the tile is stored as four 8x8
    // quarters of 32 bytes, one after the other. Upright (0, 0) becomes (0, 15), which is (0, 7)
    // of quarter 2, the lower left: pixel 2 * 64 + 56 = 184, the high half of byte 92.
    std::vector<uint8_t> want(128, 0);
    want[0] = 0x30;                     // quarter 0, (0, 0) = upright (15, 0)
    want[(2 * 64 + 7 * 8) / 2] = 0x40;  // quarter 2, (0, 7) = upright (0, 0)
    want[127] = 0x05;                   // quarter 3, (7, 7) = upright (0, 15)
    want[63 / 2] = 0x06;                // quarter 0, (7, 7) = upright (8, 7)
    EXPECT_EQ(bytesOf(folder / "t.bin"), want);
}

// Cells are numbered across the pictures in order, from --first on, the
// ones below it left empty; the palette header is the first picture's.
TEST(QuelvanTiles, PicturesFollowEachOtherFromTheFirstNumber) {
    const fs::path folder = kit::scratchFolder("tiles-first");
    // Two characters side by side, each marked at its upright top right pixel, which is the high
    // half of its first byte after the turn. They become numbers 2 and 3, and the next picture's
    // one becomes number 4.
    kit::writeIndexedPng(folder / "one.png", 16, 8, picture(16, 8, {{7, 0, 1}, {15, 0, 2}}),
                         {{0, 0, 0}, {255, 255, 255}, {30, 60, 250}});
    kit::writeIndexedPng(folder / "two.png", 8, 8, picture(8, 8, {{7, 0, 15}}), kit::greys(16));
    const ProgramRun run =
        tiles(folder, {"chars", "--first", "2", "--palette", (folder / "my-colours.h").string(), "--out",
                       (folder / "c.bin").string(), (folder / "one.png").string(), (folder / "two.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Cells 0 and 1 are the empty ones below --first. The file ends with the last cell, 5 * 32
    // bytes, and is not filled up to the size of a ROM.
    std::vector<uint8_t> want(5 * 32, 0);
    want[2 * 32] = 0x10;
    want[3 * 32] = 0x20;
    want[4 * 32] = 0xF0;
    EXPECT_EQ(bytesOf(folder / "c.bin"), want);
    const std::vector<uint8_t> header = bytesOf(folder / "my-colours.h");
    // The array is named after the header file, with '-' turned into '_', and has the three
    // colours of one.png. Each part is rounded to the nearest of 16 levels, 17 apart: 30, 60 and
    // 250 give 2, 4 and 15, hence 0x24F. Dropping the low four bits would give 0x13F.
    EXPECT_NE(
        std::string(header.begin(), header.end()).find("static const uint16_t my_colours[3] = {0x000, 0xFFF, 0x24F};"),
        std::string::npos)
        << std::string(header.begin(), header.end());
}

struct BadPicture {
    const char* name;
    std::vector<std::string> kindAndOptions;    // before --out
    std::function<void(const fs::path&)> make;  // writes the picture
    std::string reason;                         // after "quelvan-tiles: PICTURE: "
};

// The palette has 32 entries, more than the board's 16 pens, so a pixel of colour 16 still makes a
// valid PNG and it is for the tool to refuse it.
void indexed(const fs::path& path, int w, int h, std::vector<std::tuple<int, int, uint8_t>> pixels = {}) {
    kit::writeIndexedPng(path, w, h, picture(w, h, pixels), kit::greys(32));
}

void PrintTo(const BadPicture& c, std::ostream* out) { *out << c.name; }

class BadPictures : public testing::TestWithParam<BadPicture> {};

// Both outputs are asked for in each case, so that the test can check that neither the tiles nor
// the palette header was written. The message must match whole, path included.
TEST_P(BadPictures, AreRefusedWithTheReason) {
    const BadPicture& c = GetParam();
    const fs::path folder = kit::scratchFolder(std::string("tiles-bad-") + c.name);
    const fs::path path = folder / "picture.png";
    c.make(path);
    std::vector<std::string> args = c.kindAndOptions;
    args.insert(args.end(),
                {"--palette", (folder / "p.h").string(), "--out", (folder / "out.bin").string(), path.string()});
    const ProgramRun run = tiles(folder, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quelvan-tiles: " + path.string() + ": " + c.reason + "\n");
    EXPECT_FALSE(fs::exists(folder / "out.bin"));
    EXPECT_FALSE(fs::exists(folder / "p.h"));
}

// The two number cases start below the limit and cross it inside the picture. From 2047, a 32x16
// picture has two tiles, and the second would be 2048. From 1000, a 64x32 picture has rows of 8
// characters, so column 0 of row 3 would be 1000 + 24 = 1024, the first that does not fit.
INSTANTIATE_TEST_SUITE_P(
    Table, BadPictures,
    testing::Values(
        BadPicture{"rgb",
                   {"tiles"},
                   [](const fs::path& p) { kit::writeRgbPng(p, 16, 16); },
                   "an RGB picture, not an indexed one: save it with a palette of at most 16 colours"},
        BadPicture{"chars_width",
                   {"chars"},
                   [](const fs::path& p) { indexed(p, 12, 8); },
                   "12x8 pixels: a picture of characters must be a whole number of 8x8 cells across and down"},
        BadPicture{"tiles_height",
                   {"tiles"},
                   [](const fs::path& p) { indexed(p, 16, 24); },
                   "16x24 pixels: a picture of tiles must be a whole number of 16x16 cells across and down"},
        BadPicture{"tiles_of_chars",
                   {"tiles"},
                   [](const fs::path& p) { indexed(p, 8, 8); },
                   "8x8 pixels: a picture of tiles must be a whole number of 16x16 cells across and down"},
        BadPicture{"colour_16",
                   {"chars"},
                   [](const fs::path& p) {
                       indexed(p, 8, 8, {{3, 2, 16}});
                   },
                   "pixel (3, 2) is colour 16: the board has 16 pens, colours 0-15"},
        BadPicture{"tile_past_the_last",
                   {"tiles", "--first", "2047"},
                   [](const fs::path& p) { indexed(p, 32, 16); },
                   "the cell at column 1, row 0 would be number 2048, which does not fit: the board has 2048 tiles "
                   "(0-2047)"},
        BadPicture{"char_past_the_last",
                   {"chars", "--first", "1000"},
                   [](const fs::path& p) { indexed(p, 64, 32); },
                   "the cell at column 0, row 3 would be number 1024, which does not fit: the board has 1024 "
                   "characters (0-1023)"},
        BadPicture{
            "not_png", {"chars"}, [](const fs::path& p) { kit::writeText(p, "no picture\n"); }, "Not a PNG file"},
        BadPicture{"cut_short",
                   {"chars"},
                   [](const fs::path& p) {
                       indexed(p, 8, 8);
                       std::vector<uint8_t> bytes = kit::bytesOf(p);
                       // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 keeps
                       // both whole and ends inside the next chunk. The file is still known as a
                       // PNG, unlike the case not_png.
                       bytes.resize(40);
                       kit::writeBytes(p, bytes);
                   },
                   "the file ends early"},
        BadPicture{"missing", {"chars"}, [](const fs::path&) {}, "cannot open: No such file or directory"}),
    [](const testing::TestParamInfo<BadPicture>& info) { return std::string(info.param.name); });

// The picture itself is a good one, so the arguments must be the reason. They end with status 2
// and the usage, where a bad picture gives 1 and a message naming it.
TEST(QuelvanTiles, BadArgumentsGiveTheUsage) {
    const fs::path folder = kit::scratchFolder("tiles-usage");
    kit::writeIndexedPng(folder / "a.png", 8, 8, picture(8, 8, {}), kit::greys(2));
    const std::string png = (folder / "a.png").string(), out = (folder / "a.bin").string();
    // A --first of 1024 is past the last character whatever the picture holds, so it counts as a
    // bad argument, unlike 1000 with too many cells above. The name a-b is refused when given by
    // --name, though a '-' in the header's file name is replaced.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"sprites", "--out", out, png},
        {"chars", png},
        {"chars", "--out", out},
        {"chars", "--first", "1024", "--out", out, png},
        {"chars", "--palette", (folder / "p.h").string(), "--name", "a-b", "--out", out, png},
        {"chars", "--bogus", "--out", out, png},
    };
    for (const auto& args : cases) {
        const ProgramRun run = tiles(folder, args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        // rfind from position 0 can match just at the start, so this checks how the message begins
        // and leaves the rest of the usage open.
        EXPECT_EQ(run.err.rfind("usage: quelvan-tiles", 0), 0u) << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
