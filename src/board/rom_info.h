// What the last ROM load found, for File > Rom info, the runner's
// --rom-info and save states: where the set came from, each file's size,
// checksums and status, the set's identity and whether it is one we know.
// The loader fills the record; tn_romInfoLines turns it into the Rom info
// table, the one text both the runner and the window's dialog show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/rom_set.h"
#include "checksums/rom_checksums.h"

enum class RomSourceKind { kNone, kDirectory, kArchive, kBytes };
enum class RomFileState { kNotRead, kGood, kBad };
enum class RomSetVerdict { kNotLoaded, kOurDemoSet, kUnknownSet };

struct RomFileRecord {
    std::string entry;  // its entry's name in an archive; empty for a loose file
    int64_t size = -1;  // of the file or entry as found; -1 when none was found
    RomChecksums sums;  // of the bytes the board uses; set when the file is good
    RomFileState state = RomFileState::kNotRead;
    std::string problem;  // why the file is bad, without its name
};

struct RomSetRecord {
    RomSourceKind kind = RomSourceKind::kNone;
    std::string path;  // the directory holding roms/ (ending in '/'), the archive, or the path given
    std::array<RomFileRecord, kRomFiles> files;
    bool loaded = false;
    std::string identity;  // set when loaded (see identityOfRomSet)
    RomSetVerdict verdict = RomSetVerdict::kNotLoaded;
    std::string error;  // tn_lastLoadError of that load
};

// The record of the last tn_loadRoms; before any, kind is kNone.
const RomSetRecord& tn_romSetRecord();
// The identity of the set the last tn_loadRoms loaded, empty when it did
// not load: what a save state records to recognise its set.
const std::string& romSetIdentity();

// The Rom info table: the source, a header and one row per file (name,
// size, CRC32, all 40 digits of SHA-1, status) in aligned columns, then the
// identity and the verdict. Plain text, one line per element.
std::vector<std::string> tn_romInfoLines(const RomSetRecord& record);
// The verdict as the table words it: "our demo set", "unknown set", "not loaded".
const char* tn_verdictText(RomSetVerdict verdict);
