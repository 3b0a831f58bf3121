/*
 * Keeps a movie in step with a machine that others may move between frames. beforeFrame first
 * compares core.moves() with the last moves seen, which may cut the movie, shift the playback
 * position or end either mode, and only then hands out the input; afterFrame appends or advances
 * by one frame. The frame numbers noted per position let a restored machine be found again in the
 * movie. Mode, position and movie belong to the loop; other threads see only the atomics that
 * publish() fills and the note under its mutex.
 */
#include "loop/movie.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace quelvan {
namespace {

Result fail(std::string why) { return Result{std::move(why)}; }

// Pads to at least six digits and cuts nothing off: 1234 gives "001234", 1234567 stays whole. The
// longest uint64_t has 20 digits, so 24 bytes hold it.
std::string sixDigits(uint64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%06llu", static_cast<unsigned long long>(n));
    return text;
}

bool checkDueAfter(uint64_t played) { return played > 0 && played % kMovieCheckPeriod == 0; }

}  // namespace

std::string movieMark(const MovieStatus& status) {
    switch (status.mode) {
    case MovieMode::kRecording:
        return "REC " + sixDigits(status.frame);
    case MovieMode::kPlaying:
        return "PLAY " + sixDigits(status.frame) + " / " + sixDigits(status.length);
    case MovieMode::kNone:
        break;
    }
    return {};
}

Result MovieDeck::record(Core& core, bool fromPowerOn, const std::string& path) {
    if (!core.romSetLoaded()) return fail("no ROM set is loaded");
    stopPlaying();
    // Built aside, so that a failure below leaves movie_ as it was.
    Movie movie;
    movie.setIdentity = core.romSetIdentity();
    if (fromPowerOn) {
        if (Result why = core.powerOn(); !why.ok()) return why;
    } else if (Result why = core.saveStateBytes(int64_t(std::time(nullptr)), movie.startState); !why.ok())
        return fail("cannot take the machine's state: " + why.message);
    startChecksum_ = core.checksum();
    journal_.close();
    if (!path.empty())
        if (Result why = journal_.open(path, movie, core.cyclesPerFrame(), startChecksum_); !why.ok())
            return fail(path + ": " + why.message);
    movie_ = std::move(movie);
    // Both lists hold one entry more than there are frames, so a cut back to the very start finds
    // its place too.
    machineFrames_ = {core.frameNumber()};
    machineChecksums_ = {startChecksum_};
    pendingReset_ = false;
    endedRecording_ = false;
    desynchronised_ = false;
    // Taken after the power-on, so that the start itself is not followed as a move.
    seen_ = core.moves();
    mode_ = MovieMode::kRecording;
    publish();
    return {};
}

Result MovieDeck::stopRecording(Core& core, Movie& movie) {
    if (mode_ != MovieMode::kRecording && !endedRecording_) return fail("nothing is being recorded");
    if (mode_ == MovieMode::kRecording) {
        // A state loaded or a reset since the last frame still counts. It may cut the movie or end
        // the recording, hence the second look at the mode.
        follow(core);
        if (mode_ == MovieMode::kRecording) {
            // A reset after the last frame has no next frame to carry it. The checksum below is
            // then that of the machine after the reset.
            movie_.resetAtEnd = pendingReset_;
            movie_.finalChecksum = core.checksum();
        }
    }
    journal_.close();
    movie = std::move(movie_);
    movie_ = {};
    mode_ = MovieMode::kNone;
    endedRecording_ = false;
    publish();
    return {};
}

Result MovieDeck::play(Core& core, Movie movie) {
    if (mode_ == MovieMode::kRecording) return fail("a recording is going on; stop it first");
    if (movie.setIdentity != core.romSetIdentity())
        return fail("recorded with ROM set " + movie.setIdentity + "; this one is " + core.romSetIdentity());
    if (movie.fromPowerOn()) {
        if (Result why = core.powerOn(); !why.ok()) return why;
    } else if (Result why = core.loadStateBytes(movie.startState); !why.ok())
        return fail("the start state: " + why.message);
    movie_ = std::move(movie);
    machineFrames_ = {core.frameNumber()};
    // A reset starts the machine's count at 0 again: from 500, with a reset before the third of
    // four frames, the list is 500, 501, 502, 1, 2.
    for (const MovieFrame& frame : movie_.frames)
        machineFrames_.push_back((frame.resetBefore ? 0 : machineFrames_.back()) + 1);
    position_ = 0;
    desynchronised_ = false;
    seen_ = core.moves();
    mode_ = MovieMode::kPlaying;
    // No afterFrame would come to end an empty movie, and beforeFrame would index past its frames.
    if (movie_.frames.empty()) finishPlayback(core);
    publish();
    return {};
}

void MovieDeck::stopPlaying() {
    if (mode_ != MovieMode::kPlaying) return;
    mode_ = MovieMode::kNone;
    movie_ = {};
    publish();
}

PortValues MovieDeck::beforeFrame(Core& core, const PortValues& user) {
    // Must precede the mode test and the indexing: it can end playback or change position_.
    follow(core);
    if (mode_ != MovieMode::kPlaying) return user;
    const MovieFrame& frame = movie_.frames[position_];
    if (frame.resetBefore) {
        core.reset();
        // The movie's own reset is marked as seen, or the next follow() would take it for an
        // outside one and stop playback.
        seen_ = core.moves();
    }
    core.setCyclesPerFrame(frame.cycles);
    return frame.ports;
}

void MovieDeck::afterFrame(Core& core, const PortValues& ports) {
    if (mode_ == MovieMode::kRecording) {
        movie_.frames.push_back({ports, core.cyclesPerFrame(), pendingReset_});
        pendingReset_ = false;
        machineFrames_.push_back(core.frameNumber());
        machineChecksums_.push_back(core.checksum());
        if (checkDueAfter(movie_.frames.size())) {
            movie_.checks.push_back(machineChecksums_.back());
            writeJournal();
        }
    } else if (mode_ == MovieMode::kPlaying) {
        ++position_;
        // Checks are stored from index 0: with a period of 60, position 120 compares with
        // checks[1].
        if (checkDueAfter(position_))
            check(movie_.checks[position_ / kMovieCheckPeriod - 1] == core.checksum(), position_);
        if (position_ == movie_.frames.size()) finishPlayback(core);
    }
    publish();
}

MovieStatus MovieDeck::status() const {
    // The mode is loaded first, with acquire, so the fields after it are at least as new as the
    // publish() that stored that mode.
    return {shownMode_.load(std::memory_order_acquire), shownFrame_.load(std::memory_order_relaxed),
            shownLength_.load(std::memory_order_relaxed), shownDesynchronised_.load(std::memory_order_relaxed)};
}

std::string MovieDeck::takeNote() {
    std::lock_guard lock(noteMutex_);
    return std::exchange(note_, std::string());
}

void MovieDeck::follow(Core& core) {
    const MachineMoves now = core.moves();
    if (now == seen_) return;
    if (mode_ == MovieMode::kRecording) followRecording(core, now);
    if (mode_ == MovieMode::kPlaying) followPlayback(core, now);
    seen_ = now;
}

// A restore supersedes whatever came before it; a reset after it is
// recorded on top.
void MovieDeck::followRecording(Core&, const MachineMoves& now) {
    // The restore goes first because cutTo clears pendingReset_; a later reset must set it again
    // afterwards.
    if (now.lastRestore != seen_.lastRestore && !cutTo(now.restoredFrame, now.restoredChecksum)) {
        endRecordingOffTimeline(now.restoredFrame);
        return;
    }
    if (now.lastReset != seen_.lastReset && now.lastReset > now.lastRestore) pendingReset_ = true;
}

void MovieDeck::followPlayback(Core& core, const MachineMoves& now) {
    if (now.lastReset != seen_.lastReset && now.lastReset > now.lastRestore) {
        note("playback stopped at frame " + std::to_string(position_) + ": the machine was reset");
        stopPlaying();
        return;
    }
    if (now.lastRestore == seen_.lastRestore) return;
    // Searched from the end, so where a number recurs after a reset the latest place wins: in 500,
    // 501, 502, 1, 2, 501, frame 501 gives position 5.
    for (uint64_t p = movie_.frames.size() + 1; p-- > 0;) {
        if (machineFrames_[p] != now.restoredFrame) continue;
        position_ = p;
        // At the movie's end there is no frame left to play, so playback finishes here.
        if (position_ == movie_.frames.size()) finishPlayback(core);
        return;
    }
    note("playback stopped at frame " + std::to_string(position_) + ": the machine went to frame " +
         std::to_string(now.restoredFrame) + ", which the movie does not reach");
    stopPlaying();
}

// The latest place in the recording where the machine was this one: at
// that frame, with that checksum (the same frame number recurs after a
// reset, on another timeline).
bool MovieDeck::cutTo(uint64_t machineFrame, uint32_t checksum) {
    // Starts at the place after the last frame and goes down to 0, the recording's start.
    for (size_t p = movie_.frames.size() + 1; p-- > 0;) {
        if (machineFrames_[p] != machineFrame || machineChecksums_[p] != checksum) continue;
        movie_.frames.resize(p);
        machineFrames_.resize(p + 1);
        machineChecksums_.resize(p + 1);
        // Only checks at or before the cut stay: with a period of 60, a cut to 150 frames keeps 2.
        // The journal is cut to the same count.
        movie_.checks.resize(p / kMovieCheckPeriod);
        journal_.cutTo(movie_.checks.size());
        // That reset came before the restore and is undone by it.
        pendingReset_ = false;
        return true;
    }
    return false;
}

// The machine is no longer anywhere the movie went: what was recorded up
// to the move holds, ending on the machine after its last frame (a reset
// since is dropped with the move that superseded it).
void MovieDeck::endRecordingOffTimeline(uint64_t machineFrame) {
    const size_t kept = movie_.frames.size();
    note("recording stopped: the machine put in place (frame " + std::to_string(machineFrame) +
         ") is not on this recording's timeline: a state of another run, or of a stretch recorded over since; the "
         "movie keeps the " +
         std::to_string(kept) + " frames recorded");
    movie_.resetAtEnd = false;
    // The machine is already elsewhere, so its present checksum would not fit; the one noted after
    // the last kept frame does.
    movie_.finalChecksum = machineChecksums_[kept];
    mode_ = MovieMode::kNone;
    // movie_ stays in place until stopRecording hands it over.
    endedRecording_ = true;
}

// A file that cannot be written is no reason to lose the recording: it
// goes on in memory, to be written whole when it stops.
void MovieDeck::writeJournal() {
    // Without a path, or after an earlier failed write, there is nothing to do.
    if (!journal_.isOpen()) return;
    if (Result why = journal_.follow(movie_); !why.ok()) {
        note("the movie could not be written to " + journal_.path() + " as it was recorded (" + why.message +
             "); the recording goes on, to be written when it stops");
        journal_.close();
    }
}

void MovieDeck::finishPlayback(Core& core) {
    // The reset comes before the comparison, as stopRecording took the final checksum after it.
    if (movie_.resetAtEnd) {
        core.reset();
        seen_ = core.moves();
    }
    const bool same = movie_.finalChecksum == core.checksum();
    // With no frame in between, a start and an end that differ are no
    // departure of a playback: the movie itself does not hold together.
    if (movie_.frames.empty() && !same && !desynchronised_) {
        // Set before check() below, which then returns early and does not replace this note with
        // its own.
        desynchronised_ = true;
        note("the movie holds no frames, yet its final checksum is not its start's");
    }
    check(same, movie_.frames.size());
    mode_ = MovieMode::kNone;
}

void MovieDeck::check(bool same, uint64_t frame) {
    // Only the first departure is noted.
    if (same || desynchronised_) return;
    desynchronised_ = true;
    note("desynchronised at frame " + std::to_string(frame));
}

void MovieDeck::note(std::string text) {
    std::lock_guard lock(noteMutex_);
    // A newer note replaces one not yet taken.
    note_ = std::move(text);
}

void MovieDeck::publish() {
    // Once playback has finished, movie_ is kept and both numbers show its full length;
    // stopPlaying empties it, and both show 0.
    shownFrame_.store(mode_ == MovieMode::kPlaying ? position_ : movie_.frames.size(), std::memory_order_relaxed);
    shownLength_.store(movie_.frames.size(), std::memory_order_relaxed);
    shownDesynchronised_.store(desynchronised_, std::memory_order_relaxed);
    // Stored last, with release, to pair with the acquire in status().
    shownMode_.store(mode_, std::memory_order_release);
}

}  // namespace quelvan
