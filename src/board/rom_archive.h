// Reading a ROM set kept as one zip archive (over libzip), for the loader
// and the archive fuzz target. It touches no board state: it hands back the
// bytes used of each of the fifteen files, or why a file cannot be used.
//
// Entries are matched to the set's files by name, ignoring case and any
// folder inside the archive; other entries are ignored. The archive is
// opened with libzip's consistency checks; an archive they refuse is refused
// whole, naming the entry at fault where one is (two entries of one name,
// an entry that runs past the end of the file). A file is refused when it has no
// entry or two, when its entry is encrypted, when its entry's size is not
// exactly the bytes the board uses (unlike a loose file, a longer entry is
// refused: its CRC covers the whole entry, so checking it would mean
// inflating bytes the board never uses), when it inflates to another size
// than its headers give, or when the stored CRC does not match. At most the
// bytes used plus one are inflated from any entry, whatever its headers claim.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/rom_set.h"

struct RomArchiveFile {
    std::string entry;           // its entry's name in the archive; empty when it has none
    uint64_t size = 0;           // the entry's size as its headers give it
    std::vector<uint8_t> bytes;  // the bytes used, when the file is good
    std::string problem;         // why it cannot be used (without the file's name); empty when good
};

struct RomArchiveContents {
    std::string problem;  // about the archive as a whole (not a zip, truncated); empty when it opened
    std::array<RomArchiveFile, kRomFiles> files;
    bool good() const;  // it opened and every file is good
};

// The archive at `path`: opened read-only, never blocking on a FIFO, and only
// when it is a regular file.
RomArchiveContents readRomArchive(const char* path);
// The same from an archive in memory.
RomArchiveContents readRomArchive(const uint8_t* data, size_t size);
