// Input movies as values and as files: what was pressed on every frame of a
// run, with where the run started, so that playing it again gives the same
// pictures and the same machine. docs/movies.md gives the byte layout: a
// fixed header (magic, format version, program version, ROM set identity,
// how the run starts, its length, the final machine's checksum), the start
// state when there is one (a save-state file, docs/save-states.md), a zlib-
// compressed body of records (a frame's three port values, a speed change,
// a reset, a checksum of the machine every kMovieCheckPeriod frames) and a
// CRC32 over everything before it.
//
// Decoding checks the whole file, the start state and every record
// included, before it fills the caller's Movie; each refusal is one line
// saying why. Files are written through the safe-write helper
// (files/safe_file.h) and read as regular files of bounded size
// (files/regular_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/core.h"

namespace quelvan {

// The format this program writes a finished movie in, the one a movie
// takes on disk while it is recorded (docs/movies.md), and those it reads.
constexpr uint32_t kMovieFormatVersion = 1;
constexpr uint32_t kRecordingFormatVersion = 2;
constexpr uint32_t kOldestMovieFormatVersion = 1;
constexpr uint32_t kNewestMovieFormatVersion = 2;
// The machine is checked after every this many frames of a movie.
constexpr uint64_t kMovieCheckPeriod = 60;
// Hours of play are a few hundred kilobytes; a larger file is refused
// before it is read in full, a body larger than this before it is inflated.
constexpr size_t kMaxMovieFileSize = size_t(16) << 20;
constexpr size_t kMaxMovieBodySize = size_t(64) << 20;

struct MovieFrame {
    PortValues ports;          // the player's bits (0-3) of F801, F803, F805
    int32_t cycles = 0;        // CPU cycles of this frame: the speed in force
    bool resetBefore = false;  // the machine was reset just before it
};

struct Movie {
    std::string programVersion;       // of the program that wrote it (set when read)
    std::string setIdentity;          // the ROM set it was recorded with
    std::vector<uint8_t> startState;  // a save-state file's bytes; empty: from power-on
    std::vector<MovieFrame> frames;
    bool resetAtEnd = false;       // a reset after the last frame
    std::vector<uint32_t> checks;  // checks[k]: the machine after frame kMovieCheckPeriod * (k + 1)
    uint32_t finalChecksum = 0;    // the machine at the end (after resetAtEnd)
    // Read from a recording that never ended (killed, or its last write
    // failed): its frames up to its last whole block, which it ends on.
    bool cut = false;
    bool fromPowerOn() const { return startState.empty(); }
};

[[nodiscard]] Result encodeMovie(const Movie& movie, std::vector<uint8_t>& bytes);
// Fills `movie` only on success. `setIdentity` is the loaded set's: a movie
// of another set is refused, as is one whose start state is.
[[nodiscard]] Result decodeMovie(std::span<const uint8_t> bytes, const std::string& setIdentity, Movie& movie);

// A recording as it grows on disk (kRecordingFormatVersion): its start,
// with the speed and the machine's checksum it starts with, then block after
// block of kMovieCheckPeriod frames, each ending on its check. A block is
// appended to `bytes`; `movie` must hold its check, and `startCycles` is
// the start's speed.
[[nodiscard]] Result encodeRecordingStart(const Movie& movie, int32_t cycles, uint32_t checksum,
                                          std::vector<uint8_t>& bytes);
void appendRecordingBlock(const Movie& movie, int32_t startCycles, size_t block, std::vector<uint8_t>& bytes);

// The files, each failure naming the path.
[[nodiscard]] Result writeMovieFile(const std::string& path, const Movie& movie);
[[nodiscard]] Result readMovieFile(const std::string& path, const std::string& setIdentity, Movie& movie);

}  // namespace quelvan
