// Input movies in the emulation loop: what is recorded (a key script's
// input, a state loaded in the middle, a reset, speed changes) plays back
// to the same pictures and the same machine; playback takes no input of the
// user's until it ends; a tampered movie is caught at the first check after
// the change; and damaged files are refused with the reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "board/board.h"
#include "loop/emulation_loop.h"
#include "loop/movie.h"
#include "loop/movie_file.h"
#include "loop_harness.h"

namespace {

using loop_harness::busyInput;
using loop_harness::Pass;
using loop_harness::runPasses;
using quelvan::EmulationLoop;
using quelvan::Movie;
using quelvan::MovieMode;

// Shared fixture for the movie tests. The tests act on the core directly (frames, states, resets)
// and run the loop through runPasses, so a load or reset falls between two runs of the loop.
class MovieLoop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(core, nullptr);
        const quelvan::Result loaded = loop_harness::loadDemoSet(*core);
        ASSERT_TRUE(loaded.ok()) << loaded.message;
        // The reset comes before the loop is built, so tests start from the same machine whatever
        // an earlier test left behind.
        core->reset();
        loop = std::make_unique<EmulationLoop>(*core);
        // Fast-forward takes the pacing out of the passes, so hundreds of frames need not run in
        // real time.
        loop->fastForward.store(1);
        // History is off by default here; the tests that rewind turn it on before they start
        // recording.
        loop->recordsHistory.store(false);
    }
    void TearDown() override { tn_freeGraphics(); }

    // Uses EXPECT, not ASSERT, because a fatal assertion can only stand in a function returning
    // void. After a failed stop the caller gets whatever the movie holds and goes on.
    Movie stop() {
        Movie movie;
        const quelvan::Result stopped = loop->stopRecording(movie);
        EXPECT_TRUE(stopped.ok()) << stopped.message;
        return movie;
    }

    // Plays the movie to its end; the passes played and the note left.
    std::vector<Pass> play(Movie movie, std::string& note, const loop_harness::Input& user = {}) {
        // The length is read first because the movie is moved into the loop on the next line.
        const size_t frames = movie.frames.size();
        const quelvan::Result started = loop->startPlayback(std::move(movie));
        EXPECT_TRUE(started.ok()) << started.message;
        // As many passes as the movie has frames, none extra, so callers can check straight
        // afterwards that playback ended with its last frame. The user's input is offered during
        // these passes.
        std::vector<Pass> played = runPasses(*loop, int(frames), user);
        note = loop->takeMovieNote();
        return played;
    }

    // Acquired by the member initializer, before SetUp runs, which is why SetUp can test it for
    // null. Declared before the loop, it is destroyed after it, so the loop does not outlive the
    // core it was built on.
    std::unique_ptr<quelvan::Core> core = quelvan::Core::acquire();
    std::unique_ptr<EmulationLoop> loop;
};

// The pictures and machines of a run, frame by frame: only what the movie
// keeps (a cut stretch dropped).
void expectSamePasses(const std::vector<Pass>& played, const std::vector<Pass>& kept) {
    // The sizes must match before the indexing below is valid. A fatal failure here leaves this
    // helper but not the calling test.
    ASSERT_EQ(played.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(played[i].frame, kept[i].frame) << "movie frame " << i + 1;
        ASSERT_EQ(played[i].checksum, kept[i].checksum) << "movie frame " << i + 1;
        // Comparing inside ASSERT_TRUE names the frame on a failure instead of printing two whole
        // pictures.
        ASSERT_TRUE(played[i].picture == kept[i].picture) << "the picture of movie frame " << i + 1;
    }
}

// The kept passes are put together by hand to match what the movie should hold, then compared with
// a playback that has gone through encoding and decoding.
TEST_F(MovieLoop, WhatIsRecordedPlaysBackToTheSamePicturesAndMachine) {
    for (int i = 0; i < 30; ++i) core->runFrame(busyInput(uint64_t(i)));  // recording starts from a running machine
    ASSERT_TRUE(loop->startRecording(false).ok());
    std::vector<Pass> kept = runPasses(*loop, 100, busyInput);
    std::vector<uint8_t> state;
    ASSERT_TRUE(core->saveStateBytes(0, state).ok());
    std::vector<Pass> cut = runPasses(*loop, 50, busyInput);  // dropped by the load below
    // Goes back to the machine after frame 100 of the recording, so the 50 passes in cut drop out
    // and the next frame recorded is number 101.
    ASSERT_TRUE(core->loadStateBytes(state).ok());
    // Another speed, then a reset, with input of another kind.
    loop->newCpucyclesByFrame.store(quelvan::kCyclesAt30);
    for (Pass& pass : runPasses(*loop, 70, [](uint64_t f) { return busyInput(f * 3); })) kept.push_back(pass);
    loop->newCpucyclesByFrame.store(quelvan::kCyclesAt60);
    core->reset();
    for (Pass& pass : runPasses(*loop, 90, busyInput)) kept.push_back(pass);
    // 100 + 70 + 90 frames; the 50 run before the load are not counted.
    EXPECT_EQ(loop->movieStatus().frame, 260u);
    const Movie movie = stop();
    ASSERT_EQ(movie.frames.size(), 260u);
    EXPECT_FALSE(movie.fromPowerOn());
    // Indices 0 to 99 are the first stretch and 100 to 169 the one at the other speed, so 170 is
    // the first frame after the reset and carries its mark.
    EXPECT_TRUE(movie.frames[170].resetBefore);
    // Index 100 is the first frame after the load, which is also the first run at the changed
    // speed.
    EXPECT_EQ(movie.frames[100].cycles, quelvan::kCyclesAt30);

    // Through the file format and back.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(quelvan::encodeMovie(movie, bytes).ok());
    Movie read;
    const quelvan::Result decoded = quelvan::decodeMovie(bytes, core->romSetIdentity(), read);
    ASSERT_TRUE(decoded.ok()) << decoded.message;

    // Playback has to restore the start state out of the movie; if it went on from the current
    // machine, the first comparison would fail.
    for (int i = 0; i < 77; ++i) core->runFrame({});  // the machine elsewhere before playback
    std::string note;
    // Buttons are held on all three ports during playback, so input leaking through would show in
    // the checksums or pictures.
    const std::vector<Pass> played = play(std::move(read), note, [](uint64_t) {
        return quelvan::PortValues{quelvan::kPortButtonA, quelvan::kPortLeft, quelvan::kPortSelect};
    });
    EXPECT_EQ(note, "");
    expectSamePasses(played, kept);
    EXPECT_EQ(loop->movieStatus().mode, MovieMode::kNone) << "playback did not end";
}

TEST_F(MovieLoop, FromResetPlaysBackInAnyRunOfTheSet) {
    for (int i = 0; i < 50; ++i) core->runFrame(busyInput(uint64_t(i)));
    ASSERT_TRUE(loop->startRecording(true).ok());
    // Recording from reset restarts the frame count too, although 50 frames had just been run.
    EXPECT_EQ(core->frameNumber(), 0u);
    const std::vector<Pass> recorded = runPasses(*loop, 130, busyInput);
    const Movie movie = stop();
    EXPECT_TRUE(movie.fromPowerOn());
    // A check follows every 60 frames: 130 frames give those after 60 and 120, and the last 10 are
    // covered by the final checksum.
    EXPECT_EQ(movie.checks.size(), 2u);
    // Moves the machine away from the end of the recording, so that playback has to do the reset
    // itself.
    for (int i = 0; i < 20; ++i) core->runFrame(busyInput(uint64_t(i + 7)));
    std::string note;
    expectSamePasses(play(movie, note), recorded);
    EXPECT_EQ(note, "");
}

// While the movie plays, the user's input counts for nothing; once it has
// ended, the user's input drives the board again.
TEST_F(MovieLoop, PlaybackIgnoresTheUsersInputUntilItEnds) {
    ASSERT_TRUE(loop->startRecording(true).ok());
    // Recorded without input, so during playback the direction bits should read 0 and a user's
    // press would stand out.
    runPasses(*loop, 20);
    ASSERT_TRUE(loop->startPlayback(stop()).ok());
    const auto user = [](uint64_t) { return quelvan::PortValues{0, quelvan::kPortUp, 0}; };
    // Exactly the movie's 20 frames, with Up held throughout. The port then still shows what the
    // last movie frame put there.
    runPasses(*loop, 20, user);
    EXPECT_EQ(IOBuffer[3] & 0x0F, 0) << "the user's input reached the board during playback";
    EXPECT_EQ(loop->movieStatus().mode, MovieMode::kNone);
    // The first pass after the end, and the first in which the held Up may reach the board.
    runPasses(*loop, 1, user);
    EXPECT_EQ(IOBuffer[3] & 0x0F, quelvan::kPortUp) << "the user's input did not come back";
}

TEST_F(MovieLoop, RewindingWhileRecordingIsARerecord) {
    // Rewinding steps back through the history, which the fixture switches off.
    loop->recordsHistory.store(true);
    ASSERT_TRUE(loop->startRecording(true).ok());
    std::vector<Pass> kept = runPasses(*loop, 60, busyInput);
    loop->rewinding.store(1);
    runPasses(*loop, 10);
    loop->rewinding.store(0);
    // The recording began at frame 0, so the frame number reached by rewinding is also the number
    // of frames that survive. Passes after it are dropped here, as the recorder drops them from
    // the movie.
    kept.resize(size_t(core->frameNumber()));
    // The shifted input makes the new frames differ from those rewound over, so a movie that kept
    // the old stretch would not match.
    for (Pass& pass : runPasses(*loop, 40, [](uint64_t f) { return busyInput(f + 5); })) kept.push_back(pass);
    const Movie movie = stop();
    EXPECT_EQ(movie.frames.size(), kept.size());
    std::string note;
    expectSamePasses(play(movie, note), kept);
    EXPECT_EQ(note, "");
}

// A changed input is caught at the first check after it; a changed check
// or final checksum where it stands.
TEST_F(MovieLoop, ATamperedMovieIsCaughtAtTheFirstCheckAfterTheChange) {
    ASSERT_TRUE(loop->startRecording(true).ok());
    // 200 frames put checks after 60, 120 and 180, leaving 20 frames that the final checksum alone
    // covers.
    runPasses(*loop, 200, busyInput);
    const Movie recorded = stop();
    struct Case {
        const char* what;
        std::function<void(Movie&)> tamper;
        const char* note;
    };
    // The demo takes a press held for a few frames; the last frame changed
    // is the one named.
    const auto pressed = [](size_t last, uint8_t quelvan::PortValues::*port, uint8_t bit) {
        // Captures by value, since the returned function runs after pressed and its arguments are
        // gone.
        return [=](Movie& m) {
            // Changes six frames: for last = 45, indices 40 to 45. XOR releases a bit the
            // recording had pressed as well as pressing a free one. last must be at least 5, or
            // the unsigned subtraction wraps.
            for (size_t f = last - 5; f <= last; ++f) m.frames[f].ports.*port ^= bit;
        };
    };
    // Indices count from 0 and notes from 1. Index 45 is frame 46, caught at 60; index 119 is
    // frame 120, still covered by the check at 120; index 190 is frame 191, past the check at 180,
    // so the end at 200 catches it. checks[2] is the third check, the one after frame 180.
    const Case cases[] = {
        {"an input before the first check", pressed(45, &quelvan::PortValues::f805, quelvan::kPortButton4),
         "desynchronised at frame 60"},
        {"an input up to a check's frame", pressed(119, &quelvan::PortValues::f803, quelvan::kPortDown),
         "desynchronised at frame 120"},
        {"an input after the last check", pressed(190, &quelvan::PortValues::f801, quelvan::kPortButtonB),
         "desynchronised at frame 200"},
        {"a speed", [](Movie& m) { m.frames[70].cycles = 2000; }, "desynchronised at frame 120"},
        {"a check", [](Movie& m) { m.checks[2] ^= 1; }, "desynchronised at frame 180"},
        {"the final checksum", [](Movie& m) { m.finalChecksum ^= 1; }, "desynchronised at frame 200"},
        {"nothing", [](Movie&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one case's change does not carry into the next.
        Movie movie = recorded;
        c.tamper(movie);
        std::string note;
        play(movie, note);
        EXPECT_EQ(note, c.note);
    }
}

// A movie of no frames plays nothing; one whose end is not its start says
// that it holds no frames rather than that frame 0 departed.
TEST_F(MovieLoop, AMovieOfNoFramesSaysSoWhenItsEndIsNotItsStart) {
    for (const bool fromReset : {true, false}) {
        SCOPED_TRACE(fromReset ? "from reset" : "from a state");
        ASSERT_TRUE(loop->startRecording(fromReset).ok());
        const Movie empty = stop();
        ASSERT_TRUE(empty.frames.empty());
        Movie claiming = empty;
        // With no frames to play, the end is the start, so flipping one bit of the final checksum
        // makes the movie contradict itself.
        claiming.finalChecksum ^= 0x10;
        std::string note;
        // play asks for 0 passes here, so the note and the return to no mode cannot depend on a
        // frame being played.
        play(empty, note);
        EXPECT_EQ(note, "");
        play(claiming, note);
        EXPECT_EQ(note, "the movie holds no frames, yet its final checksum is not its start's");
        EXPECT_EQ(loop->movieStatus().mode, MovieMode::kNone);
    }
}

TEST_F(MovieLoop, TheTitleMarksSayTheModeAndTheFrame) {
    EXPECT_EQ(quelvan::movieMark(loop->movieStatus()), "");
    ASSERT_TRUE(loop->startRecording(true).ok());
    runPasses(*loop, 12);
    EXPECT_EQ(quelvan::movieMark(loop->movieStatus()), "REC 000012");
    ASSERT_TRUE(loop->startPlayback(stop()).ok());
    runPasses(*loop, 5);
    EXPECT_EQ(quelvan::movieMark(loop->movieStatus()), "PLAY 000005 / 000012");
    // 5 + 7 passes make the 12 frames, and the mark goes with the last of them, with no further
    // pass needed.
    runPasses(*loop, 7);
    EXPECT_EQ(quelvan::movieMark(loop->movieStatus()), "");
}

// A state from another run than the one recorded is not on the
// recording's timeline: the recording ends there, keeping every frame
// recorded up to the load.
TEST_F(MovieLoop, AStateFromElsewhereEndsTheRecordingKeepingWhatWasRecorded) {
    // The saved state lies 500 frames into a run without input, while the recording below starts
    // at frame 0 and reaches 150, so the state is no point of it.
    for (int i = 0; i < 500; ++i) core->runFrame({});
    std::vector<uint8_t> elsewhere;
    ASSERT_TRUE(core->saveStateBytes(0, elsewhere).ok());
    ASSERT_TRUE(loop->startRecording(true).ok());
    const std::vector<Pass> recorded = runPasses(*loop, 150, busyInput);
    ASSERT_TRUE(core->loadStateBytes(elsewhere).ok());
    // The load was made on the core behind the loop's back; these passes let the loop meet it.
    // They must not add to the 150 frames.
    runPasses(*loop, 3);
    EXPECT_NE(loop->takeMovieNote().find("the movie keeps the 150 frames recorded"), std::string::npos);
    EXPECT_EQ(loop->movieStatus().mode, MovieMode::kNone);
    // The recording has already ended on its own, yet stopping still succeeds and hands over the
    // movie it kept.
    const Movie movie = stop();
    ASSERT_EQ(movie.frames.size(), 150u);
    std::string note;
    expectSamePasses(play(movie, note), recorded);
    EXPECT_EQ(note, "");
}

// Whatever is done while recording (states saved and loaded, on the
// recording's timeline or off it, resets, rewinds, frame advance,
// run-ahead), the movie the recorder leaves plays back to its end, through
// its file, to the machine the recording ended on.
class RecordingSequence : public MovieLoop {
protected:
    // A step of a sequence: what a user does between frames.
    using Step = std::function<void(RecordingSequence&)>;

    // Each of these helpers returns a step to be run later, which lets the cases be written as
    // tables. The salt shifts the input, so a stretch recorded over an older one differs from it.
    static Step frames(int n, uint64_t salt = 0) {
        return [=](RecordingSequence& t) { runPasses(*t.loop, n, [=](uint64_t f) { return busyInput(f + salt); }); };
    }
    static Step save(const char* slot) {
        // Creates the slot or overwrites it; a case may save the same name again.
        return [=](RecordingSequence& t) { ASSERT_TRUE(t.core->saveStateBytes(0, t.slots[slot]).ok()); };
    }
    // Looks the slot up with at, which throws for a name not saved, so a mistyped case fails
    // instead of loading an empty state.
    static Step load(const char* slot) {
        return [=](RecordingSequence& t) { ASSERT_TRUE(t.core->loadStateBytes(t.slots.at(slot)).ok()); };
    }
    static Step reset() {
        return [](RecordingSequence& t) { t.core->reset(); };
    }
    // steps counts passes, not frames: each pass goes back one point of the history, which may be
    // several frames.
    static Step rewind(int steps) {
        return [=](RecordingSequence& t) {
            t.loop->rewinding.store(1);
            runPasses(*t.loop, steps);
            t.loop->rewinding.store(0);
        };
    }
    static Step advance(int n) {
        return [=](RecordingSequence& t) {
            t.loop->wpaused.store(0xFF);
            // All the requests are made before the passes run. The loop has to be paused first,
            // because a request made while playing is dropped; each paused pass then uses up one.
            for (int i = 0; i < n; ++i) t.loop->requestFrameAdvance();
            runPasses(*t.loop, n, busyInput);
            t.loop->wpaused.store(0);
        };
    }
    // Runs nothing itself; the setting holds for the steps that follow until another runAhead
    // changes it.
    static Step runAhead(int n) {
        return [=](RecordingSequence& t) { t.loop->runAheadFrames.store(n); };
    }

    std::map<std::string, std::vector<uint8_t>> slots;
};

TEST_F(RecordingSequence, EveryMovieTheRecorderLeavesPlaysBackToItsEnd) {
    // Needed by the cases that rewind.
    loop->recordsHistory.store(true);
    // A slot of another run, saved at a frame the recordings reach too.
    for (int i = 0; i < 360; ++i) core->runFrame(busyInput(uint64_t(i) * 7));
    // Saved at frame 360, a number the 400-frame recording below also passes. The frame number
    // alone therefore cannot tell this state from one of the recording's own.
    ASSERT_TRUE(core->saveStateBytes(0, slots["another run"]).ok());
    core->reset();
    for (int i = 0; i < 40; ++i) core->runFrame({});
    ASSERT_TRUE(core->saveStateBytes(0, slots["before the recording"]).ok());

    struct Case {
        const char* what;
        bool fromReset;
        std::vector<Step> steps;
        bool endsItself;  // the recording ends on its own (a machine off its timeline)
    };
    // In the first case the load undoes the reset, leaving 335 + 100 = 435 frames. In the third,
    // loading a cuts back to 100 and 150 new frames follow, so b, at frame 200 of the dropped
    // stretch, is off the timeline though the recording is 250 long. In the fourth, the length
    // goes 70, 160, 70, 80, 70, 270 and ends at 331.
    const Case cases[] = {
        {"a slot saved, a reset, the slot loaded",
         true,
         {frames(335), save("a"), frames(50), reset(), frames(420), load("a"), frames(100)},
         false},
        {"a slot of another run at a frame the recording reached",
         true,
         {frames(400), load("another run"), frames(30)},
         true},
        {"a state of a stretch recorded over",
         true,
         {frames(100), save("a"), frames(100), save("b"), load("a"), frames(150, 3), load("b"), frames(20)},
         true},
        {"loads back and forth on the timeline",
         false,
         {frames(70), save("a"), frames(90), save("b"), load("a"), frames(10, 5), load("a"), frames(200), save("c"),
          load("c"), frames(61)},
         false},
        {"the start state loaded again", false, {frames(130), load("start"), frames(75, 9)}, false},
        {"a state from before the recording started",
         false,
         {frames(90), load("before the recording"), frames(5)},
         true},
        {"rewinds, past a reset too",
         true,
         {frames(100), rewind(10), frames(50, 1), reset(), frames(30), rewind(40), frames(20, 2)},
         false},
        {"frame advance among frames", true, {frames(50), advance(7), frames(64), advance(3)}, false},
        {"run-ahead with saves and loads",
         true,
         {runAhead(2), frames(80), save("a"), frames(45), load("a"), runAhead(3), frames(66), reset(), runAhead(0),
          frames(10)},
         false},
        {"a reset, then a state from before it",
         true,
         {frames(150), save("a"), reset(), frames(10), load("a"), frames(60)},
         false},
        {"a reset as the last thing", true, {frames(61), reset()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slots a case saves are cleared, so a case that loads one without saving it fails
        // instead of using the last case's. The two slots saved before the loop stay for all
        // cases.
        slots.erase("a");
        slots.erase("b");
        slots.erase("c");
        for (int i = 0; i < 25; ++i) core->runFrame(busyInput(uint64_t(i) + 11));  // the machine before
        // Taken right before recording starts, so in a case not starting from reset, "start" is
        // the movie's own first state.
        ASSERT_TRUE(core->saveStateBytes(0, slots["start"]).ok());
        ASSERT_TRUE(loop->startRecording(c.fromReset).ok());
        // A failed ASSERT inside a step only leaves that step's function; this wrapper makes it
        // end the test as well.
        for (const Step& step : c.steps) ASSERT_NO_FATAL_FAILURE(step(*this));
        // The last run-ahead setting of a case must not carry over into the playback or the next
        // case.
        loop->runAheadFrames.store(0);
        EXPECT_EQ(loop->movieStatus().mode == MovieMode::kNone, c.endsItself) << loop->takeMovieNote();
        // Empties the note, which a recording that ended itself will have set, so that play
        // reports only what playback leaves.
        loop->takeMovieNote();
        // Read before stopping and playing back, while the machine is still the one the steps
        // left.
        const uint32_t ended = core->checksum();
        const Movie recorded = stop();

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(quelvan::encodeMovie(recorded, bytes).ok());
        Movie read;
        ASSERT_TRUE(quelvan::decodeMovie(bytes, core->romSetIdentity(), read).ok());
        const size_t length = read.frames.size();
        std::string note;
        play(std::move(read), note);
        EXPECT_EQ(note, "") << length << " frames";
        EXPECT_EQ(loop->movieStatus().mode, MovieMode::kNone) << "playback did not end";
        // Where the recording ended itself, the machine ran on past the movie's last frame, so its
        // checksum says nothing about the movie's end.
        if (!c.endsItself) {
            EXPECT_EQ(core->checksum(), ended) << "not the machine the recording ended on";
        }
    }
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first: 01 02 00 00 gives 513. at + 4 must not pass the end of the
// bytes. Each byte is widened before the shift so that the top one does not land in a sign bit.
uint32_t u32In(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
    return v;
}

// A recording as it is on disk while it goes (docs/movies.md), cut at every
// byte of its length as a kill or a power cut may leave it: below its start
// it is refused, from there on it reads as its whole blocks and plays back
// to their end. A tail of zeros (what a file system may leave of a write
// it never made) and a damaged block end it there too.
TEST_F(MovieLoop, ARecordingCutAtAnyByteReadsAsItsWholeBlocksAndPlaysBack) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "cut-recordings";
    // Removes what an interrupted earlier run may have left.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const bool fromReset : {true, false}) {
        SCOPED_TRACE(fromReset ? "from reset" : "from a state");
        const std::string path = (folder / (fromReset ? "reset.qvm" : "state.qvm")).string();
        ASSERT_TRUE(loop->startRecording(fromReset, path).ok());
        // 150 frames make two blocks of 60; the other 30 are not in the file yet.
        const std::vector<Pass> recorded = runPasses(*loop, 150, busyInput);
        // Read before stop(), because the layout of a recording in progress is the one under test.
        const std::vector<uint8_t> file = fileBytes(path);  // the recording still going
        stop();
        // Where the start ends and each block after it.
        std::vector<size_t> ends{52 + size_t(u32In(file, 48)) + 4};
        while (ends.back() + 8 <= file.size()) ends.push_back(ends.back() + 8 + u32In(file, ends.back()));
        ASSERT_EQ(ends.back(), file.size());
        ASSERT_EQ(ends.size(), 3u) << "not two whole blocks";

        std::vector<Movie> cut(ends.size());
        for (size_t size = 0; size <= file.size(); ++size) {
            Movie read;
            const quelvan::Result decoded =
                quelvan::decodeMovie(std::span(file.data(), size), core->romSetIdentity(), read);
            if (size < ends[0]) {
                EXPECT_FALSE(decoded.ok()) << size;
                continue;
            }
            ASSERT_TRUE(decoded.ok()) << size << " bytes: " << decoded.message;
            // upper_bound counts the ends at or below this size, and one of them is the start. At
            // ends[1] - 1 bytes that gives 1 - 1 = 0 blocks, at ends[1] bytes 2 - 1 = 1.
            const size_t blocks = size_t(std::upper_bound(ends.begin(), ends.end(), size) - ends.begin()) - 1;
            ASSERT_EQ(read.frames.size(), blocks * 60) << size << " bytes";
            EXPECT_TRUE(read.cut);
            // Later sizes replace earlier ones, so one movie remains for each block count, the one
            // with the longest partial tail. Playing back three movies is enough; playing one per
            // byte would take far too long.
            cut[blocks] = std::move(read);
        }
        std::vector<uint8_t> zeros = file;
        zeros.resize(file.size() + 300);
        std::vector<uint8_t> damaged = file;
        // ends[1] is where the second block begins, so the flipped bit lies inside it and the
        // first block's 60 frames must still be read.
        damaged[ends[1] + 20] ^= 0x01;
        for (const auto& [what, bytes, frames] :
             {std::tuple{"a tail of zeros", zeros, 120u}, std::tuple{"a damaged second block", damaged, 60u}}) {
            Movie read;
            ASSERT_TRUE(quelvan::decodeMovie(bytes, core->romSetIdentity(), read).ok()) << what;
            EXPECT_EQ(read.frames.size(), frames) << what;
        }
        // Movies of 0, 60 and 120 frames, each compared with as many of the first recorded passes.
        for (Movie& movie : cut) {
            const size_t frames = movie.frames.size();
            std::string note;
            expectSamePasses(play(std::move(movie), note),
                             std::vector<Pass>(recorded.begin(), recorded.begin() + std::ptrdiff_t(frames)));
            EXPECT_EQ(note, "") << frames << " frames";
        }
    }
    std::filesystem::remove_all(folder);
}

// The file: everything damaged is refused with its reason. The cases are
// made from a good file, each with its CRC made right again unless the CRC
// is the point.
class MovieFile : public MovieLoop {
protected:
    // The base must be set up first, since recording needs its loop. Starting from a state puts a
    // start state into the file, and 130 frames give two checks and an uneven end.
    void SetUp() override {
        MovieLoop::SetUp();
        ASSERT_TRUE(loop->startRecording(false).ok());
        runPasses(*loop, 130, busyInput);
        movie = stop();
        ASSERT_TRUE(quelvan::encodeMovie(movie, good).ok());
    }
    Movie movie;
    std::vector<uint8_t> good;
};

// The start state begins here, its size at byte 56. The packed body follows, with its plain size
// at 60 and packed size at 64, and a CRC takes the last 4 bytes.
constexpr size_t kHeaderSize = 68;

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t getU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
    return v;
}

// The CRC covers everything but its own 4 bytes, so signing has to come after the last edit. The
// file must be at least 4 bytes long, or the size wraps.
void sign(std::vector<uint8_t>& bytes) {
    const size_t end = bytes.size() - 4;
    putU32(bytes, end, uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(end))));
}

// The file with its body replaced by `body` (made from the good one's).
std::vector<uint8_t> withBody(const std::vector<uint8_t>& file,
                              const std::function<void(std::vector<uint8_t>&)>& edit) {
    // Unpacks the body, edits it, packs it again and rebuilds the file around it. The header's
    // frame count stays as it was, so a refusal comes from the records themselves.
    const uint32_t state = getU32(file, 56), plainSize = getU32(file, 60), packedSize = getU32(file, 64);
    std::vector<uint8_t> plain(plainSize);
    uLongf size = plainSize;
    uncompress(plain.data(), &size, file.data() + kHeaderSize + state, packedSize);
    edit(plain);
    // An upper bound for the buffer; compress2 then sets packed to the size really used, and only
    // that many bytes are copied out.
    uLongf packed = compressBound(uLong(plain.size()));
    std::vector<uint8_t> zipped(packed);
    compress2(zipped.data(), &packed, plain.data(), uLong(plain.size()), 9);
    std::vector<uint8_t> out(file.begin(), file.begin() + std::ptrdiff_t(kHeaderSize + state));
    // Both sizes are renewed to fit the edited body, otherwise the mismatch would be refused
    // before a record is looked at.
    putU32(out, 60, uint32_t(plain.size()));
    putU32(out, 64, uint32_t(packed));
    out.insert(out.end(), zipped.begin(), zipped.begin() + std::ptrdiff_t(packed));
    // Makes room for the CRC that sign writes.
    out.resize(out.size() + 4);
    sign(out);
    return out;
}

TEST_F(MovieFile, DamagedFilesAreRefusedWithTheReason) {
    const uint32_t stateSize = getU32(good, 56);
    const size_t body = kHeaderSize + stateSize;
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
        std::string why;  // the start of the reason
    };
    // The edit is copied into the returned function because the parameter is gone by the time a
    // case runs. Signing afterwards keeps the CRC from hiding the reason the case is after.
    const auto signedWith = [](std::function<void(std::vector<uint8_t>&)> edit) {
        return [edit](std::vector<uint8_t> b) {
            edit(b);
            sign(b);
            return b;
        };
    };
    // A frame record takes 4 bytes and a check 5, which gives the byte positions below. The wrong
    // magic and the cut file are left unsigned, so their expected reasons also hold the decoder to
    // testing magic and length before the CRC.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }, "empty file"},
        {"a state file",
         [](std::vector<uint8_t> b) {
             std::memcpy(b.data(), "QVLSTATE", 8);
             return b;
         },
         "not a Quelvan movie"},
        {"cut short",
         [](std::vector<uint8_t> b) {
             b.resize(b.size() - 10);
             return b;
         },
         "truncated: "},
        {"the CRC",
         [&](std::vector<uint8_t> b) {
             // Left unsigned on purpose: the flipped bit in the packed body must be found by the
             // CRC, before anything is inflated.
             b[body + 2] ^= 0x40;
             return b;
         },
         "CRC mismatch"},
        {"a newer format", signedWith([](std::vector<uint8_t>& b) { putU32(b, 8, 3); }),
         "made by format version 3; this program reads 1 to 2"},
        {"another set", signedWith([](std::vector<uint8_t>& b) { b[20] = b[20] == 'a' ? 'b' : 'a'; }),
         "recorded with ROM set "},
        {"an unknown start", signedWith([](std::vector<uint8_t>& b) { putU32(b, 36, 7); }),
         "the start 7 is neither a reset nor a state"},
        {"a speed out of range", signedWith([](std::vector<uint8_t>& b) { putU32(b, 40, 0); }),
         "a speed of 0 cycles a frame"},
        {"the frame count", signedWith([](std::vector<uint8_t>& b) { putU32(b, 44, 131); }),
         "the body holds 130 frames where the header says 131"},
        {"the start state", signedWith([](std::vector<uint8_t>& b) { b[kHeaderSize + 100] ^= 1; }),
         "the start state: CRC mismatch"},
        {"a body that does not inflate", signedWith([&](std::vector<uint8_t>& b) { b[body + 1] ^= 0xFF; }),
         "the body does not decompress"},
        {"an unknown record",
         [](std::vector<uint8_t> b) { return withBody(b, [](std::vector<uint8_t>& p) { p[4] = 'X'; }); },
         "record at byte 4 of the body: unknown record 0x58"},
        {"port bits that are not the player's",
         [](std::vector<uint8_t> b) { return withBody(b, [](std::vector<uint8_t>& p) { p[2] |= 0x10; }); },
         "record at byte 0 of the body: port value "},
        {"a missing check",
         [](std::vector<uint8_t> b) {
             // 60 frame records of 4 bytes end at byte 240, and the 5 bytes from there are the
             // first check.
             return withBody(b, [](std::vector<uint8_t>& p) { p.erase(p.begin() + 240, p.begin() + 245); });
         },
         "record at byte 240 of the body: the check after frame 60 is missing"},
        {"a check where none is due",
         [](std::vector<uint8_t> b) {
             // Byte 4 is just after the first frame's record, 59 frames before a check is due.
             return withBody(b, [](std::vector<uint8_t>& p) { p.insert(p.begin() + 4, {'C', 1, 2, 3, 4}); });
         },
         "record at byte 4 of the body: a check after frame 1, where none is due"},
        {"a body that inflates past what its checks allow",
         [](std::vector<uint8_t> b) {
             return withBody(b, [](std::vector<uint8_t>& p) {
                 // Adds 400,000 bytes of valid-looking frame records. The expected reason stops
                 // after the 4 that begins the resulting size.
                 for (int i = 0; i < 100000; ++i) p.insert(p.end(), {'F', 0, 0, 0});
             });
         },
         "a body of 4"},
        {"a record cut short",
         [](std::vector<uint8_t> b) { return withBody(b, [](std::vector<uint8_t>& p) { p.resize(p.size() - 2); }); },
         "record at byte "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Movie read;
        // A marker value: if it is still there after the refusal, the decoder has not written to
        // the caller's movie.
        read.finalChecksum = 0x12345678;
        // damage takes its bytes by value, so good stays whole for the next case.
        const quelvan::Result result = quelvan::decodeMovie(c.damage(good), core->romSetIdentity(), read);
        // Compares the beginning only, as some reasons go on with details. A message shorter than
        // the expected text fails without throwing.
        EXPECT_EQ(result.message.substr(0, c.why.size()), c.why) << result.message;
        EXPECT_EQ(read.finalChecksum, 0x12345678u) << "a refusal filled the movie";
    }
    Movie read;
    // Shows that the refusals above come from the damage and not from the file they were made of.
    EXPECT_TRUE(quelvan::decodeMovie(good, core->romSetIdentity(), read).ok()) << "the good file was refused";
}

TEST_F(MovieFile, FilesAreWrittenSafelyAndReadWithTheirNameInEveryRefusal) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "movie-files";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "run.qvm").string();
    ASSERT_TRUE(quelvan::writeMovieFile(path, movie).ok());
    Movie read;
    const quelvan::Result readBack = quelvan::readMovieFile(path, core->romSetIdentity(), read);
    ASSERT_TRUE(readBack.ok()) << readBack.message;
    EXPECT_EQ(read.frames.size(), movie.frames.size());
    EXPECT_EQ(read.checks, movie.checks);

    // rfind with position 0 looks at the very start, so a result of 0 means the message begins
    // with this text. The identity given is another set's, which forces a refusal.
    EXPECT_EQ(
        quelvan::readMovieFile(path, "0123456789abcdef", read).message.rfind(path + ": recorded with ROM set ", 0), 0u);
    EXPECT_EQ(quelvan::readMovieFile((folder / "none.qvm").string(), core->romSetIdentity(), read).message,
              (folder / "none.qvm").string() + ": No such file or directory");
    // A folder cannot be read as a movie; just the name in front is checked, and the wording of
    // the reason is left open.
    EXPECT_EQ(
        quelvan::readMovieFile(folder.string(), core->romSetIdentity(), read).message.rfind(folder.string() + ": ", 0),
        0u);
    // The writing side must name its path in a refusal too.
    const quelvan::Result intoFolder = quelvan::writeMovieFile(folder.string(), movie);
    EXPECT_EQ(intoFolder.message.rfind(folder.string() + ": ", 0), 0u) << intoFolder.message;
    std::filesystem::remove_all(folder);
}

}  // namespace
