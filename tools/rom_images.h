// The ROM set's fifteen images made from a program's parts: the one place
// that knows how the kit's tools and the demo builder lay a set out. The
// character and tile formats (upright pictures turned into the order the
// video hardware draws in, two pens a byte), the chips the tile arrays are
// cut into, the program ROM's code area, and the files and zip archive the
// set is written as. quelvan-tiles, quelvan-pack and make-demo-roms call it;
// docs/programming.md describes the formats for the board's programmers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/rom_set.h"
#include "host/result.h"

namespace quelvan::romkit {

constexpr int kCharSide = 8;
constexpr int kTileSide = 16;
constexpr int kChars = 1024;          // of the character ROM
constexpr int kTilesPerLayer = 2048;  // of each background's four chips
constexpr int kCharPens = kCharSide * kCharSide;
constexpr int kTilePens = kTileSide * kTileSide;
constexpr int kCharBytes = kCharPens / 2;  // two pens a byte
constexpr int kTileBytes = kTilePens / 2;
constexpr int kCodeArea = 0xC000;  // the program ROM's 0000-BFFF; RAM follows
constexpr int kBankBytes = 2048;
constexpr int kBanks = 32;
constexpr int kBankedRomBytes = kBankBytes * kBanks;
constexpr int kCharRomBytes = kChars * kCharBytes;
constexpr int kLayerTileBytes = kTilesPerLayer * kTileBytes;

// A square of pens, upright as the viewer sees it: pens[y * size + x].
struct Square {
    int size = 0;
    std::vector<uint8_t> pens;
    explicit Square(int n = 0) : size(n), pens(size_t(n) * n, 0) {}
    uint8_t& at(int x, int y) { return pens[size_t(y) * size + x]; }
    uint8_t at(int x, int y) const { return pens[size_t(y) * size + x]; }
};

// Unpacked pens (one a byte) of character `number` (64 from number * 64)
// or tile `number` (256 from number * 256), in the video hardware's order:
// the upright square turned a quarter turn anticlockwise, so that the
// screen's clockwise turn shows it upright; a tile as its four 8x8 quarters
// (top left, top right, bottom left, bottom right).
void storeChar(std::vector<uint8_t>& pens, int number, const Square& cell);
void storeTile(std::vector<uint8_t>& pens, int number, const Square& tile);

// Two pens a byte, the first in the upper nibble: `bytes` bytes of output.
std::vector<uint8_t> packed(const uint8_t* pens, size_t bytes);

// What a set is made of, each packed as the ROMs hold it and at most the
// size given; shorter parts are filled up with zeros.
struct SetParts {
    std::vector<uint8_t> code;   // 0000 on, at most kCodeArea bytes
    std::vector<uint8_t> banks;  // bank 0 on, at most kBankedRomBytes
    std::vector<uint8_t> chars;  // character 0 on, at most kCharRomBytes
    std::vector<uint8_t> upper;  // upper background tile 0 on, at most kLayerTileBytes
    std::vector<uint8_t> lower;  // lower background tile 0 on, at most kLayerTileBytes
};

// The fifteen files' contents, in the order of kRomSet.
using RomImages = std::array<std::vector<uint8_t>, kRomFiles>;

// Fails naming the part that is too large. The sprite chips stay zero: the
// board never draws them.
Result layOutSet(const SetParts& parts, RomImages& set);

// A file the tools write for the user, through the safe write: fails as
// "PATH: cannot write: WHY".
Result writeOutput(const std::string& path, std::span<const uint8_t> bytes);

// The fifteen files into `folder` (made if missing), each through the safe
// write; fails naming the file.
Result writeSetFiles(const std::string& folder, const RomImages& set);

// The set as one zip archive of its fifteen files by their plain names,
// deflated with a fixed time, so that the same set gives the same bytes.
Result writeSetArchive(const std::string& path, const RomImages& set);

}  // namespace quelvan::romkit
