// The ROM loader's file system in the web build: there is none. The page
// reads the user's files and zip archives itself and hands the fifteen
// files over as bytes (Core::loadRomSet(const RomSetBytes&)); a path, were
// one given, is refused with that reason.
#include <cerrno>

#include "board/rom_archive.h"
#include "board/rom_files.h"

namespace {

constexpr const char* kNoFiles = "no files in the web build: the page hands ROM sets over as bytes";

}  // namespace

RomPathKind romPathKind(const char*, int& error) {
    error = ENOSYS;
    return RomPathKind::kMissing;
}

bool readRomFile(const char*, uint8_t*, size_t, int64_t&, std::string& problem) {
    problem = kNoFiles;
    return false;
}

std::string fromTheRoot(const std::string& path) { return path; }

RomArchiveContents readRomArchive(const char*) {
    RomArchiveContents contents;
    contents.problem = kNoFiles;
    return contents;
}
