// The ROM sets Quelvan recognises by their checksums: only our demo set.
// make-demo-roms writes its checksums, as a C++ source in the build folder
// compiled into the core, when it builds the set, so the program knows it
// wherever the set is kept. The board's own ROM images are not ours: their
// checksums are never listed here.
#pragma once

#include <cstdint>

#include "board/rom_set.h"

struct KnownRomFile {
    uint32_t size;
    uint32_t crc32;
    const char* sha1;  // 40 lower-case hex digits
};

struct KnownRomSet {
    const char* verdict;   // what Rom info says of a set with this identity
    const char* identity;  // see identityOfRomSet
    KnownRomFile files[kRomFiles];
};

extern const KnownRomSet kDemoRomSet;
