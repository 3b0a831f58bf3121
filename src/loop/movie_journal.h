// A movie written to its file as it is recorded, so that a recording that
// is killed, or whose machine loses power, keeps what it had recorded up to
// its last whole block (docs/movies.md, "A recording on disk"). MovieDeck
// owns one while it records to a file and tells it, on the loop's thread,
// of every check added and every cut back; the front end writes the
// finished movie over it when the recording stops.
//
// The file starts as a temporary beside the target and takes the target's
// name once its first block is in (files/safe_file.h, GrowingFile): until
// then an old file of that name stays as it was. A cut back costs no write
// until the recording has a new block to put after what still holds, so
// rewinding writes nothing. Blocks are written the moment they are whole,
// and synced at least every kSyncPeriod while they come.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "files/safe_file.h"
#include "loop/movie_file.h"

namespace quelvan {

class MovieJournal {
public:
    // The file's start: `movie` holds the set and the start state,
    // `cycles` and `checksum` are the speed and the machine it starts with.
    [[nodiscard]] Result open(const std::string& path, const Movie& movie, int32_t cycles, uint32_t checksum);
    // The movie has lost its blocks from `blocks` on (a state loaded, a
    // rewind): they are replaced when the next block is written.
    void cutTo(size_t blocks);
    // Writes the blocks of `movie` the file lacks: each of its checks ends one.
    [[nodiscard]] Result follow(const Movie& movie);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }

private:
    static constexpr std::chrono::milliseconds kSyncPeriod{500};

    platform::GrowingFile file_;
    std::string path_;
    int32_t startCycles_ = 0;
    // Where each block the file holds starts, and where the last one ends:
    // ends_[0] is the start's end, ends_[k] block k's.
    std::vector<uint64_t> ends_;
    size_t kept_ = 0;  // blocks the file holds that are still the movie's
    std::chrono::steady_clock::time_point synced_;
};

}  // namespace quelvan
