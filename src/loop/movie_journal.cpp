#include "loop/movie_journal.h"

namespace quelvan {

Result MovieJournal::open(const std::string& path, const Movie& movie, int32_t cycles, uint32_t checksum) {
    close();
    std::vector<uint8_t> start;
    if (Result why = encodeRecordingStart(movie, cycles, checksum, start); !why.ok()) return why;
    if (Result why = file_.open(path); !why.ok()) return why;
    if (Result why = file_.replaceFrom(0, start); !why.ok()) {
        file_.close();
        return why;
    }
    path_ = path;
    startCycles_ = cycles;
    ends_ = {start.size()};
    kept_ = 0;
    synced_ = std::chrono::steady_clock::now();
    return {};
}

void MovieJournal::cutTo(size_t blocks) {
    if (blocks < kept_) kept_ = blocks;
}

Result MovieJournal::follow(const Movie& movie) {
    const size_t whole = movie.checks.size();
    if (!file_.isOpen() || whole <= kept_) return {};
    // Once a write has failed the deck writes no more, so the ends can be
    // brought up to date as the blocks are made.
    ends_.resize(kept_ + 1);
    const uint64_t from = ends_.back();
    std::vector<uint8_t> bytes;
    for (size_t block = kept_; block < whole; ++block) {
        appendRecordingBlock(movie, startCycles_, block, bytes);
        ends_.push_back(from + bytes.size());
    }
    if (Result why = file_.replaceFrom(from, bytes); !why.ok()) return why;
    kept_ = whole;
    // The first block is the first thing worth replacing an old file for.
    if (!file_.published()) return file_.publish();
    const auto now = std::chrono::steady_clock::now();
    if (now - synced_ < kSyncPeriod) return {};
    synced_ = now;
    return file_.sync();
}

void MovieJournal::close() {
    file_.close();
    ends_.clear();
    kept_ = 0;
}

}  // namespace quelvan
