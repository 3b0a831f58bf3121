// What the ROM loader (rom_loader.cpp) asks of the file system to read a set
// from a path: what the path is, the first bytes of a loose file, the path
// as seen from the root, and the archive reader (rom_archive.h). The
// desktop's answers are in rom_files.cpp; the web build, which has no file
// system and gets its sets from the page as bytes, links rom_files_web.cpp,
// which refuses every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class RomPathKind { kMissing, kRegularFile, kFolder, kFifo, kDevice, kSocket };

// What `path` names; for kMissing, `error` gets the errno saying why.
RomPathKind romPathKind(const char* path, int& error);

// Reads the first `size` bytes of `path` into `destination`, from a regular
// file opened read-only without waiting; on failure says why in `problem`.
// `found` gets the file's size once it is open.
bool readRomFile(const char* path, uint8_t* destination, size_t size, int64_t& found, std::string& problem);

// A relative path (the program started as ./quelvan finds "./") would say
// nothing once Rom info is read: the record keeps it from the root, as the
// working folder was at the load.
std::string fromTheRoot(const std::string& path);

// "N bytes, expected M": the loader's one wording for a file too short.
std::string romShortfall(int64_t bytes, size_t size);
