// Recording and playing input movies (loop/movie_file.h) in the emulation
// loop. The loop owns one MovieDeck and calls it around every frame that
// runs for real (not paused passes, rewind steps or run-ahead's look
// ahead): while recording, the deck keeps the port values, the speed and
// the resets of each such frame and the machine's checksum every
// kMovieCheckPeriod frames; while playing, it hands the loop the movie's
// input in place of the user's and checks the machine against the
// recording, and at the end the user's input takes over again.
//
// The machine may be moved between frames by others (a state loaded, a
// rewind, a reset: core.moves() tells). While recording, the deck keeps
// the machine's checksum after every frame, so it knows a state that lies
// on the recording's timeline from one that does not: a state loaded or a
// rewind that puts back a machine the recording passed through cuts the
// movie back to the last place it did, and recording goes on from there
// (re-recording); a reset is recorded; any other machine (a state of
// another run, or of a stretch re-recorded since) ends the recording,
// keeping every frame up to the move.
// While playing, a state loaded or a rewind takes playback to that frame of
// the movie, and a reset the movie does not hold ends playback.
//
// record, stopRecording, play and stopPlaying run at a frame boundary
// (EmulationLoop wraps them in atFrameBoundary); beforeFrame and afterFrame
// on the loop's thread; status and takeNote on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "loop/movie_file.h"
#include "loop/movie_journal.h"

namespace quelvan {

enum class MovieMode : uint8_t { kNone, kRecording, kPlaying };

struct MovieStatus {
    MovieMode mode = MovieMode::kNone;
    uint64_t frame = 0;   // frames recorded, or played so far
    uint64_t length = 0;  // the movie's frames (playing)
    // The last playback departed from its movie (kept once it has ended,
    // until the next one starts).
    bool desynchronised = false;
};

// The window title's mark: "REC 001234", "PLAY 001234 / 005000", or empty.
std::string movieMark(const MovieStatus& status);

class MovieDeck {
public:
    // Starts recording from the machine as it is (its state goes into the
    // movie) or from power-on (core.powerOn(), docs/movies.md). Ends a
    // playback first. With a path, the movie is written there as it is
    // recorded (loop/movie_journal.h), so that a recording killed keeps its
    // whole blocks; the finished movie is the caller's to write over it.
    [[nodiscard]] Result record(Core& core, bool fromPowerOn, const std::string& path = {});
    // The movie recorded, ended at the machine as it is now.
    [[nodiscard]] Result stopRecording(Core& core, Movie& movie);
    // Puts the movie's start in place and plays it from the next frame on.
    [[nodiscard]] Result play(Core& core, Movie movie);
    void stopPlaying();

    // The input of the frame about to run: the movie's while playing (its
    // speed and any reset put in place), else `user`.
    PortValues beforeFrame(Core& core, const PortValues& user);
    // After that frame ran, with the input it ran with.
    void afterFrame(Core& core, const PortValues& ports);

    MovieStatus status() const;
    // What went wrong since the last call ("desynchronised at frame 120",
    // a recording or playback that had to end), once; empty when nothing.
    std::string takeNote();

private:
    void follow(Core& core);
    void followRecording(Core& core, const MachineMoves& now);
    void followPlayback(Core& core, const MachineMoves& now);
    bool cutTo(uint64_t machineFrame, uint32_t checksum);
    void endRecordingOffTimeline(uint64_t machineFrame);
    void writeJournal();
    void finishPlayback(Core& core);
    void check(bool same, uint64_t frame);
    void note(std::string text);
    void publish();

    Movie movie_;
    MovieJournal journal_;  // recording to a file: the movie as far as it is whole
    // The machine's frame number after each frame of the movie: [0] at its
    // start, [p] after p frames (recording: as far as recorded; playing: the
    // whole movie).
    std::vector<uint64_t> machineFrames_;
    // Recording: the machine's checksum at the same places.
    std::vector<uint32_t> machineChecksums_;
    uint64_t position_ = 0;  // playing: frames played
    uint32_t startChecksum_ = 0;
    bool pendingReset_ = false;  // recording: a reset since the last frame
    bool desynchronised_ = false;
    bool endedRecording_ = false;  // recording ended on its own; movie_ waits for stopRecording
    MachineMoves seen_;
    MovieMode mode_ = MovieMode::kNone;

    std::atomic<MovieMode> shownMode_{MovieMode::kNone};
    std::atomic<uint64_t> shownFrame_{0};
    std::atomic<uint64_t> shownLength_{0};
    std::atomic<bool> shownDesynchronised_{false};
    std::mutex noteMutex_;
    std::string note_;  // guarded by noteMutex_
};

}  // namespace quelvan
