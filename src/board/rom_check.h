// Checking a ROM set before it is loaded: every file read and checked as a
// load would, without touching the board or what the last load recorded,
// so that a front end can refuse a bad set and keep the one running. It
// reads files only (no board state), so any thread may call it.
#pragma once

#include <string>
#include <vector>

namespace quelvan {

// One fault of a set: the file as the set names it (`roms/QV04-5S.ROM` in a
// folder, `QV04-5S.ROM` in an archive; empty for the set as a whole: a
// path that is missing, not a zip, too long) and why it cannot be used.
struct RomSetFault {
    std::string file;
    std::string reason;
};

// Every fault of the set at `path` (a directory holding roms/, a path ending
// in '/' always taken as one, or a zip archive), in the set's order; empty
// when a load of it would succeed.
std::vector<RomSetFault> checkRomSet(const char* path);

}  // namespace quelvan
