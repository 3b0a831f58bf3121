// make-demo-roms: builds the demo ROM set, the fifteen chip images the board
// loads, from the assembled demo program and our own art.
//
//   make-demo-roms --program demo.bin --art DIR --out DIR [--checksums FILE]
//                  [--archive FILE]
//
// FILE receives the set's checksums as a C++ source (see
// board/known_rom_sets.h): compiled into the core, it lets the program tell
// our demo set wherever it is kept. The same inputs always give the same bytes.
// --archive also writes the set as one zip archive, the way users keep sets.
//
// The program image is the 48 KB code area (0000-BFFF) as makebin writes it;
// it becomes the 64 KB program ROM with the RAM areas (C000-FFFF) cleared.
// The set is laid out and written by rom_images.h, as quelvan-pack lays
// out any program's.
// The art directory holds text files drawn upright, as the viewer sees the
// vertical screen: font.txt (the 8x8 font), cells.txt (further characters),
// tiles.txt (background tiles) and pages.txt (the text of the banked ROM).
// The board's picture is turned a quarter turn clockwise on its way to the
// screen, so every cell and tile is turned back a quarter turn here, into
// the orientation the video hardware draws in.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/rom_set.h"
#include "checksums/rom_checksums.h"
#include "files/std_streams.h"
#include "rom_images.h"

namespace {

using quelvan::romkit::kBankBytes;
using quelvan::romkit::kBanks;
using quelvan::romkit::RomImages;
using quelvan::romkit::Square;
using quelvan::romkit::storeChar;
using quelvan::romkit::storeTile;
constexpr int kTilesPerArray = quelvan::romkit::kTilesPerLayer;
constexpr int kPageWidth = 24;  // characters of a page line
constexpr int kPageLines = 8;
constexpr int kPageLineStride = 32;  // bytes of a page line in its bank
constexpr int kPageDataStart = kPageLineStride * (1 + kPageLines);
constexpr int kPageSumOffset = kBankBytes - 2;

// Pen 2 is the shadow of the font's strokes; pen 3 the panel behind the
// panel font; pens 4-7 the rows of the title letters, top to bottom.
constexpr uint8_t kShadowPen = 2;
constexpr uint8_t kPanelPen = 3;
constexpr uint8_t kTitleFirstPen = 4;

[[noreturn]] void fail(const std::string& where, const std::string& why) {
    std::fprintf(stderr, "make-demo-roms: %s: %s\n", where.c_str(), why.c_str());
    std::exit(1);
}

// A failure whose line names its file already.
void failUnless(const quelvan::Result& result) {
    if (result.ok()) return;
    std::fprintf(stderr, "make-demo-roms: %s\n", result.message.c_str());
    std::exit(1);
}

// The lines of an art file, with their numbers for messages.
struct ArtFile {
    std::string name;
    std::vector<std::string> lines;
    std::string where(size_t index) const { return name + ":" + std::to_string(index + 1); }
};

ArtFile readArt(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) fail(path.string(), "cannot open");
    ArtFile file{path.string(), {}};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        file.lines.push_back(line);
    }
    return file;
}

bool isBlankOrComment(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos || line[0] == '#';
}

int penOf(char c) {
    if (c == '.') return 0;
    if (c == '#') return 1;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int hexNumber(const ArtFile& file, size_t index, const std::string& text, int limit) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 16);
    if (text.empty() || *end != 0 || value < 0 || value >= limit)
        fail(file.where(index), "'" + text + "' is not a hex number below " + std::to_string(limit));
    return int(value);
}

// Reads rows x cols pens starting at line index + 1.
std::vector<uint8_t> readPens(const ArtFile& file, size_t index, int cols, int rows) {
    std::vector<uint8_t> pens;
    for (int r = 0; r < rows; ++r) {
        const size_t at = index + 1 + size_t(r);
        if (at >= file.lines.size()) fail(file.where(index), "art ends early");
        const std::string& line = file.lines[at];
        if (int(line.size()) != cols)
            fail(file.where(at), "expected " + std::to_string(cols) + " pens, found " + std::to_string(line.size()));
        for (char c : line) {
            const int pen = penOf(c);
            if (pen < 0) fail(file.where(at), std::string("not a pen: '") + c + "'");
            pens.push_back(uint8_t(pen));
        }
    }
    return pens;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// ---- characters ----------------------------------------------------------

using Glyph = std::optional<Square>;

std::array<Glyph, 128> readFont(const ArtFile& file) {
    std::array<Glyph, 128> font;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (isBlankOrComment(file.lines[i])) continue;
        const auto w = words(file.lines[i]);
        if (w.size() < 2 || w[0] != "char") fail(file.where(i), "expected 'char XX'");
        const int code = hexNumber(file, i, w[1], 128);
        if (font[code]) fail(file.where(i), "character defined twice");
        Square glyph(8);
        glyph.pens = readPens(file, i, 8, 8);
        font[code] = glyph;
        i += 8;
    }
    return font;
}

// The stroke with its shadow 'depth' pixels down and to the right, on 'ground'.
Square shadowed(const Square& glyph, uint8_t ground, int depth) {
    Square out(glyph.size);
    for (int y = 0; y < glyph.size; ++y)
        for (int x = 0; x < glyph.size; ++x) {
            uint8_t pen = glyph.at(x, y) ? glyph.at(x, y) : ground;
            if (!glyph.at(x, y))
                for (int d = 1; d <= depth; ++d)
                    if (x >= d && y >= d && glyph.at(x - d, y - d)) pen = kShadowPen;
            out.at(x, y) = pen;
        }
    return out;
}

// A letter at twice the size, its rows shaded by four title pens.
Square titleLetter(const Square& glyph) {
    Square big(16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) big.at(x, y) = glyph.at(x / 2, y / 2) ? uint8_t(kTitleFirstPen + y / 4) : 0;
    return shadowed(big, 0, 2);
}

Square quarter(const Square& square, int qx, int qy) {
    Square out(8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) out.at(x, y) = square.at(qx * 8 + x, qy * 8 + y);
    return out;
}

void readCells(const ArtFile& file, std::vector<uint8_t>& pixels, std::vector<bool>& defined) {
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (isBlankOrComment(file.lines[i])) continue;
        const auto w = words(file.lines[i]);
        if (w.size() < 3 || w[0] != "cell") fail(file.where(i), "expected 'cell B XX name'");
        const int bank = hexNumber(file, i, w[1], 4);
        const int number = bank * 256 + hexNumber(file, i, w[2], 256);
        if (defined[number]) fail(file.where(i), "character defined twice");
        Square cell(8);
        cell.pens = readPens(file, i, 8, 8);
        storeChar(pixels, number, cell);
        defined[number] = true;
        i += 8;
    }
}

// Bank 0: the font, shadowed so that it reads over any background. Bank 1:
// the font without shadow on the plain panel, plus the panel frame. Bank 2: symbols. Bank 3: title letters, four
// characters each (top-left, top-right, bottom-left, bottom-right) from
// (code - 0x20) * 4. Character 0 stays empty.
std::vector<uint8_t> buildChars(const std::array<Glyph, 128>& font, const ArtFile& cells) {
    std::vector<uint8_t> pixels(1024 * 64, 0);
    std::vector<bool> defined(1024, false);
    defined[0] = true;
    for (int code = 0x20; code < 0x60; ++code) {
        if (!font[code]) fail("font.txt", "no glyph for character " + std::to_string(code));
        storeChar(pixels, code, shadowed(*font[code], 0, 1));
        storeChar(pixels, 256 + code, shadowed(*font[code], kPanelPen, 0));
        const Square big = titleLetter(*font[code]);
        for (int q = 0; q < 4; ++q) storeChar(pixels, 768 + (code - 0x20) * 4 + q, quarter(big, q % 2, q / 2));
        defined[code] = defined[256 + code] = true;
        for (int q = 0; q < 4; ++q) defined[768 + (code - 0x20) * 4 + q] = true;
    }
    defined[768] = false;  // the space's first quarter would be code 0: drawn as character 0 anyway
    readCells(cells, pixels, defined);
    return pixels;
}

// ---- tiles ---------------------------------------------------------------

struct TileArrays {
    // [0] upper layer, [1] lower layer, as the board's graphics arrays.
    std::array<std::vector<std::optional<Square>>, 2> tiles{std::vector<std::optional<Square>>(kTilesPerArray),
                                                            std::vector<std::optional<Square>>(kTilesPerArray)};
};

Square turned(const Square& s, const std::string& how, const ArtFile& file, size_t index) {
    const int n = s.size - 1;
    Square out(s.size);
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            // clang-format off
            if (how == "rot90") out.at(x, y) = s.at(y, n - x);
            else if (how == "rot180") out.at(x, y) = s.at(n - x, n - y);
            else if (how == "rot270") out.at(x, y) = s.at(n - y, x);
            else if (how == "flipx") out.at(x, y) = s.at(n - x, y);
            else if (how == "flipy") out.at(x, y) = s.at(x, n - y);
            else fail(file.where(index), "unknown turn '" + how + "'");
            // clang-format on
        }
    return out;
}

void defineTile(TileArrays& arrays, int layer, int number, Square tile, const ArtFile& file, size_t index) {
    auto& slot = arrays.tiles[layer][number];
    if (slot) fail(file.where(index), "tile defined twice");
    if (layer == 1)
        for (uint8_t pen : tile.pens)
            if (pen == 0) fail(file.where(index), "a lower layer tile uses pen 0, which shows nothing beneath it");
    slot = std::move(tile);
}

TileArrays readTiles(const ArtFile& file) {
    TileArrays arrays;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (isBlankOrComment(file.lines[i])) continue;
        const auto w = words(file.lines[i]);
        if (w.size() < 4 || (w[0] != "tile" && w[0] != "block"))
            fail(file.where(i), "expected 'tile LAYER B XX' or 'block LAYER B XX WxH'");
        int layer = -1;
        if (w[1] == "upper") layer = 0;
        if (w[1] == "lower") layer = 1;
        if (layer < 0) fail(file.where(i), "layer must be 'upper' or 'lower'");
        const int base = hexNumber(file, i, w[2], 8) * 256;
        const int code = hexNumber(file, i, w[3], 256);
        if (w[0] == "tile") {
            const auto eq = std::find(w.begin(), w.end(), "=");
            if (eq != w.end()) {
                if (w.end() - eq != 3) fail(file.where(i), "expected '= TURN XX'");
                const auto& source = arrays.tiles[layer][base + hexNumber(file, i, *(eq + 2), 256)];
                if (!source) fail(file.where(i), "turns a tile not yet defined");
                defineTile(arrays, layer, base + code, turned(*source, *(eq + 1), file, i), file, i);
                continue;
            }
            Square tile(16);
            tile.pens = readPens(file, i, 16, 16);
            defineTile(arrays, layer, base + code, tile, file, i);
            i += 16;
            continue;
        }
        int cols = 0, rows = 0;
        if (w.size() < 5 || std::sscanf(w[4].c_str(), "%dx%d", &cols, &rows) != 2 || cols < 1 || rows < 1 ||
            code + cols * rows > 256)
            fail(file.where(i), "expected a block size WxH that fits the bank");
        const std::vector<uint8_t> pens = readPens(file, i, 16 * cols, 16 * rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                Square tile(16);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) tile.at(x, y) = pens[size_t(r * 16 + y) * (16 * cols) + c * 16 + x];
                defineTile(arrays, layer, base + code + r * cols + c, tile, file, i);
            }
        i += size_t(16 * rows);
    }
    return arrays;
}

// ---- pages of the banked ROM ---------------------------------------------

struct Page {
    std::string title;
    std::vector<std::string> lines;
};

void checkPageText(const ArtFile& file, size_t index, const std::string& text) {
    if (int(text.size()) > kPageWidth)
        fail(file.where(index), "longer than " + std::to_string(kPageWidth) + " characters");
    for (char c : text)
        if (c < 0x20 || c >= 0x60) fail(file.where(index), std::string("no glyph for '") + c + "'");
}

std::vector<Page> readPages(const ArtFile& file) {
    std::vector<Page> pages;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const std::string& line = file.lines[i];
        if (!line.empty() && line[0] == '#') continue;
        if (!line.empty() && line[0] == '=') {
            const size_t start = line.find_first_not_of(' ', 1);
            pages.push_back({start == std::string::npos ? "" : line.substr(start), {}});
            checkPageText(file, i, pages.back().title);
            continue;
        }
        if (line.empty()) continue;
        if (pages.empty()) fail(file.where(i), "text before the first '= TITLE'");
        if (int(pages.back().lines.size()) == kPageLines) fail(file.where(i), "more than 8 lines on a page");
        checkPageText(file, i, line);
        pages.back().lines.push_back(line);
    }
    if (int(pages.size()) > kBanks) fail(file.name, "more pages than banks");
    return pages;
}

// The banks without a written page show a multiplication table.
Page tablePage(int bank) {
    Page page;
    char text[64];
    std::snprintf(text, sizeof text, "TABLE OF %d (BANK %02d)", bank, bank);
    page.title = text;
    for (int k = 1; k <= kPageLines; ++k) {
        std::snprintf(text, sizeof text, "%2d X %d = %3d", bank, k, bank * k);
        page.lines.push_back(text);
    }
    return page;
}

// Bank layout: the title and the eight lines, each NUL-padded to 32 bytes;
// then filler data; the last two bytes hold the 16-bit sum, low byte first,
// of all the bytes before them, which the program checks.
std::vector<uint8_t> buildBanks(const std::vector<Page>& pages) {
    std::vector<uint8_t> rom(quelvan::romkit::kBankedRomBytes, 0);
    for (int bank = 0; bank < kBanks; ++bank) {
        uint8_t* b = rom.data() + bank * kBankBytes;
        const Page page = bank < int(pages.size()) ? pages[bank] : tablePage(bank);
        std::copy(page.title.begin(), page.title.end(), b);
        for (size_t l = 0; l < page.lines.size(); ++l)
            std::copy(page.lines[l].begin(), page.lines[l].end(), b + kPageLineStride * (1 + l));
        for (int i = kPageDataStart; i < kPageSumOffset; ++i) b[i] = uint8_t(i * 37 + bank * 101);
        unsigned sum = 0;
        for (int i = 0; i < kPageSumOffset; ++i) sum += b[i];
        b[kPageSumOffset] = uint8_t(sum);
        b[kPageSumOffset + 1] = uint8_t(sum >> 8);
    }
    return rom;
}

// ---- output --------------------------------------------------------------

void writeChecksums(const std::filesystem::path& path, const RomImages& set) {
    std::array<Sha1Digest, kRomFiles> sha1s;
    std::ostringstream text;
    text << "// Written by make-demo-roms when it built the demo ROM set: its checksums.\n"
         << "#include \"board/known_rom_sets.h\"\n\n"
         << "const KnownRomSet kDemoRomSet = {\n    \"our demo set\",\n";
    std::ostringstream files;
    for (int file = 0; file < kRomFiles; ++file) {
        const RomChecksums sums = romChecksums(set[file].data(), set[file].size());
        sha1s[file] = sums.sha1;
        files << "        {" << set[file].size() << ", 0x" << hexCrc32(sums.crc32) << ", \""
              << hexDigits(sums.sha1.data(), sums.sha1.size()) << "\"},  // " << kRomSet[file].name << "\n";
    }
    text << "    \"" << identityOfRomSet(sha1s) << "\",\n    {\n" << files.str() << "    },\n};\n";
    const std::string source = text.str();
    failUnless(quelvan::romkit::writeOutput(path.string(),
                                            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(source.data()),
                                                                     source.size())));
}

// The program image as makebin writes it: the code area 0000-BFFF.
std::vector<uint8_t> programImage(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path.string(), "cannot open");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A layer's 2048 tiles, packed as its four chips hold them.
std::vector<uint8_t> packedTiles(const std::vector<std::optional<Square>>& tiles) {
    std::vector<uint8_t> pens(size_t(kTilesPerArray) * quelvan::romkit::kTilePens, 0);
    for (int t = 0; t < kTilesPerArray; ++t)
        if (tiles[t]) storeTile(pens, t, *tiles[t]);
    return quelvan::romkit::packed(pens.data(), quelvan::romkit::kLayerTileBytes);
}

void usage() {
    std::fprintf(stderr,
                 "usage: make-demo-roms --program FILE --art DIR --out DIR [--checksums FILE] [--archive FILE]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    // Else a chip image opened onto a closed 2 would take the error messages.
    if (!platform::ensureStandardStreams()) fail("/dev/null", "cannot open it onto a closed standard stream");
    // Its messages go to standard error; a reader gone there must still
    // leave the exit status to say what happened, and an image past the
    // file size limit a message naming it.
    platform::ignoreWriteSignals();
    std::filesystem::path program, art, out, checksums, archive;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        if (arg == "--program")
            program = argv[++i];
        else if (arg == "--art")
            art = argv[++i];
        else if (arg == "--out")
            out = argv[++i];
        else if (arg == "--checksums")
            checksums = argv[++i];
        else if (arg == "--archive")
            archive = argv[++i];
        else
            usage();
    }
    if (program.empty() || art.empty() || out.empty()) usage();

    quelvan::romkit::SetParts parts;
    const std::vector<uint8_t> chars = buildChars(readFont(readArt(art / "font.txt")), readArt(art / "cells.txt"));
    parts.chars = quelvan::romkit::packed(chars.data(), quelvan::romkit::kCharRomBytes);
    const TileArrays tiles = readTiles(readArt(art / "tiles.txt"));
    parts.upper = packedTiles(tiles.tiles[0]);
    parts.lower = packedTiles(tiles.tiles[1]);
    parts.banks = buildBanks(readPages(readArt(art / "pages.txt")));
    parts.code = programImage(program);

    RomImages set;
    if (const quelvan::Result why = quelvan::romkit::layOutSet(parts, set); !why.ok()) fail(program.string(), why);
    failUnless(quelvan::romkit::writeSetFiles(out.string(), set));
    if (!checksums.empty()) writeChecksums(checksums, set);
    if (!archive.empty()) failUnless(quelvan::romkit::writeSetArchive(archive.string(), set));
    return 0;
}
