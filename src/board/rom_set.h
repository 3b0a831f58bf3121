// The board's ROM set: the fifteen chip image files, in load order, with the
// bytes the board uses of each. This is the one list of them: the loader
// reads it, the demo ROM builder writes the files it names, and the build
// takes the names from here (demo/CMakeLists.txt reads this file's text, so
// keep one entry per line as below). It depends on nothing, so tools that
// are not linked with the board can include it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct RomFile {
    const char* name;  // relative to the directory that holds roms/
    uint32_t bytesUsed;
};

// Where the groups start: each group of four is unpacked into one array.
enum RomIndex { kProgramRom, kBankedRom, kCharRom, kFirstSpriteRom, kFirstUpperTileRom = 7, kFirstLowerTileRom = 11 };
constexpr int kRomFiles = 15;
constexpr int kRomsPerGroup = 4;

// clang-format off
inline constexpr RomFile kRomSet[kRomFiles] = {
    {"roms/QV04-5S.ROM", 65536},
    {"roms/QV05-6S.ROM", 65536},
    {"roms/QV02-3H.ROM", 32768},
    {"roms/QV06-1C.ROM", 65536},
    {"roms/QV07-1D.ROM", 65536},
    {"roms/QV08-1F.ROM", 65536},
    {"roms/QV09-1H.ROM", 65536},
    {"roms/QV10-1N.ROM", 65536},
    {"roms/QV11-2NA.ROM", 65536},
    {"roms/QV12-2NB.ROM", 65536},
    {"roms/QV13-3N.ROM", 65536},
    {"roms/QV14-1R.ROM", 65536},
    {"roms/QV15-2RA.ROM", 65536},
    {"roms/QV16-2RB.ROM", 65536},
    {"roms/QV17-3R.ROM", 65536},
};
// clang-format on

// The file's name without its directory ("QV04-5S.ROM").
constexpr const char* romLeafName(const RomFile& file) {
    const char* leaf = file.name;
    for (const char* p = file.name; *p; ++p)
        if (*p == '/') leaf = p + 1;
    return leaf;
}

namespace quelvan {
// The fifteen files handed over as bytes, in the order of kRomSet, for front
// ends without a file system; the loader reads them during the load only.
using RomSetBytes = std::array<std::span<const uint8_t>, kRomFiles>;
}  // namespace quelvan
