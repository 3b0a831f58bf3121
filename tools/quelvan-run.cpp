// quelvan-run: the board without a window. Loads a ROM set, runs frames
// through the same emulation loop as the window program (loop/emulation_loop.h),
// presses keys from a script into the keyboard snapshot the window's keys
// go to (mapped to the ports by the same input unit), and saves the last
// picture as a PNG.
//
//   quelvan-run [--roms PATH] [--frames N] [--keys SCRIPT] [--png FILE]
//               [--unpaced] [--debug] [--rom-info] [--load-state FILE]
//               [--save-state FILE] [--hide-frame-rate] [--record FILE]
//               [--play FILE] [--run-ahead N] [--symbols FILE]
//
// PATH is the directory that holds roms/ or a zip archive of the set
// (default: the first of the places in files/rom_location.h that holds
// one). --rom-info only loads the set and prints the Rom info table (after
// the place the search took), exiting 0 when the set loaded and 1 when not. Frames are paced at 60 a second unless
// --unpaced; --debug runs the console monitor before every frame (and at every breakpoint or watchpoint set there that
// is hit), with the labels of --symbols FILE, or else of the symbol file beside the set (debug/symbols.h), in its
// listings. --load-state puts a saved machine in
// place before the first frame, --save-state saves it after the last; the
// key script's frame numbers count from the machine's reset, so they go on
// across a saved state. --hide-frame-rate leaves the frame-rate digits out
// of the picture, so that it can be compared with another front end's
// (whose rate differs). At the end it prints the frames run, their mean rate
// and the CPU speed that rate emulates.
//
// --record writes the run as an input movie (docs/movies.md): from reset,
// or from the --load-state state, so that with --keys it turns a key script
// into a movie. --play plays a movie back (for its length unless --frames
// says otherwise; the key script takes over after its end); when the
// machine departs from the recording the run ends after that frame (its
// picture and state are written) and exits 1, naming the frame. --run-ahead N
// shows each frame N frames ahead, as the window's Emulation > Run-ahead.
//
// Every option that takes a file refuses an empty name, and no two of
// --record, --png and --save-state may name one file (links followed).
//
// Key changes the script sets for frames past the last one are not applied;
// the runner warns and goes on, since a shorter run of a longer script (to
// look at an early picture) is a fair use. A --png or --save-state target
// that cannot be written is refused before any frame runs, and both are
// written through the safe-write helper, so a failure keeps an old file as
// it was. Every output the run can write is written even when another
// fails. The exit status is 1 when an output or the result line could not
// be written, and when standard error failed too (a warning was lost).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "files/png_image.h"
#include "files/rom_location.h"
#include "files/safe_file.h"
#include "files/std_streams.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "key_script.h"
#include "loop/emulation_loop.h"
#include "loop/movie_file.h"
#include "loop/run_ahead.h"
#include "loop/save_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using quelvan::Core;

// The board keeps its base directory in a buffer of 2048 characters and
// appends the ROM file names to it.
constexpr size_t kMaxBaseDir = 2000;
constexpr int kDefaultFrames = 300;
constexpr long kMaxFrames = 100000000L;

struct Options {
    std::string romsDir;
    int frames = kDefaultFrames;
    std::string keys;
    std::string png;  // empty: no picture
    bool unpaced = false;
    bool debug = false;
    bool romInfo = false;
    std::string loadState;
    std::string saveState;
    bool hideFrameRate = false;
    bool framesGiven = false;
    std::string record;
    std::string play;
    int runAhead = 0;
    std::string symbols;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: quelvan-run [--roms PATH] [--frames N] [--keys SCRIPT] [--png FILE] [--unpaced] [--debug]\n"
                 "                   [--rom-info] [--load-state FILE] [--save-state FILE] [--hide-frame-rate]\n"
                 "                   [--record FILE] [--play FILE] [--run-ahead N]\n"
                 "                   [--symbols FILE]\n"
                 "PATH: a directory holding roms/, or a zip archive of the ROM set\n");
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quelvan-run: %s\n", message.c_str());
    std::exit(1);
}

// Two outputs written to one file would leave only the last of them.
void refuseSharedOutputs(const Options& options) {
    const struct {
        const char* option;
        const std::string& path;
    } outputs[] = {{"--record", options.record}, {"--png", options.png}, {"--save-state", options.saveState}};
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[i].path.empty() && !outputs[j].path.empty() &&
                platform::writeSameFile(outputs[i].path, outputs[j].path))
                fail(std::string(outputs[i].option) + " and " + outputs[j].option +
                     " name the same file: " + outputs[j].path);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        // An empty name would be taken for the option not given.
        const auto path = [&]() -> std::string {
            std::string named = value();
            if (named.empty()) fail(arg + " wants a file name");
            return named;
        };
        if (arg == "--roms")
            options.romsDir = value();
        else if (arg == "--frames") {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != 0 || n < 1 || n > kMaxFrames)
                fail("--frames wants a count from 1 to " + std::to_string(kMaxFrames));
            options.frames = int(n);
            options.framesGiven = true;
        } else if (arg == "--keys")
            options.keys = path();
        else if (arg == "--png")
            options.png = path();
        else if (arg == "--unpaced")
            options.unpaced = true;
        else if (arg == "--debug")
            options.debug = true;
        else if (arg == "--rom-info")
            options.romInfo = true;
        else if (arg == "--load-state")
            options.loadState = path();
        else if (arg == "--save-state")
            options.saveState = path();
        else if (arg == "--hide-frame-rate")
            options.hideFrameRate = true;
        else if (arg == "--record")
            options.record = path();
        else if (arg == "--play")
            options.play = path();
        else if (arg == "--run-ahead") {
            const std::string text = value();
            if (text.size() != 1 || text[0] < '0' || text[0] > '0' + quelvan::kMaxRunAheadFrames)
                fail("--run-ahead wants a count of frames from 0 to " + std::to_string(quelvan::kMaxRunAheadFrames));
            options.runAhead = text[0] - '0';
        } else if (arg == "--symbols")
            options.symbols = path();
        else
            usage();
    }
    if (!options.play.empty() && !options.record.empty()) fail("--play and --record cannot be used together");
    if (!options.play.empty() && !options.loadState.empty())
        fail("--play starts where its movie starts; --load-state cannot be used with it");
    refuseSharedOutputs(options);
    return options;
}

std::string defaultBaseDir() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) fail("cannot tell where this program is: " + error.message() + "; use --roms DIR");
    return self.parent_path().string();
}

// The set no --roms names, and the Rom info line saying where it was found.
struct DefaultSet {
    std::string path;
    std::string line;
};

DefaultSet defaultRomSet() {
    const quelvan::RomSearchPlaces places = quelvan::romSearchPlaces(defaultBaseDir());
    const quelvan::RomLocation found = quelvan::findRomSet(places);
    return {found.path, quelvan::romLocationLine(found, places)};
}

void checkRomPath(const std::string& path) {
    if (path.size() > kMaxBaseDir) fail("the ROM directory's path is too long");
}

void loadRomSet(Core& core, const std::string& path) {
    checkRomPath(path);
    if (const quelvan::Result loaded = core.loadRomSet(path); !loaded.ok())
        fail("the ROM set in " + path + " did not load: " + loaded.message);
}

// The labels the monitor shows: those of --symbols, which must read, or
// else those beside the set, where a broken file is only worth a warning.
void loadSymbols(Core& core, const std::string& named, const std::string& roms) {
    if (!named.empty()) {
        if (const quelvan::Result read = core.loadSymbols(named); !read.ok()) fail(read.message);
        return;
    }
    if (const quelvan::Result read = core.loadSymbolsBeside(roms); !read.ok())
        std::fprintf(stderr, "quelvan-run: warning: %s; no labels\n", read.message.c_str());
}

KeyScript readKeys(const std::string& path) {
    if (path.empty()) return {};
    KeyScript script = readKeyScript(path);
    if (!script.error.empty()) fail("key script " + path + ": " + script.error);
    return script;
}

// `end`: the machine's frame number after the last frame.
void warnAboutLateKeys(const KeyScript& keys, const std::string& path, uint64_t end) {
    const auto late = std::find_if(keys.changes.begin(), keys.changes.end(),
                                   [&](const KeyChange& change) { return uint64_t(change.frame) >= end; });
    if (late == keys.changes.end()) return;
    std::fprintf(stderr,
                 "quelvan-run: warning: key script %s: %zu key changes from frame %d on come after the last frame "
                 "(%llu) and are not applied\n",
                 path.c_str(), size_t(keys.changes.end() - late), late->frame, (unsigned long long)(end - 1));
}

void checkTarget(const std::string& path) {
    if (path.empty()) return;
    if (std::string why = platform::checkWritableTarget(path); !why.empty()) fail("cannot write " + path + ": " + why);
}

// The monitor and the result line go to standard output, warnings to
// standard error; a full disk or a closed pipe at either must not pass for
// success.
int finish() {
    int status = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quelvan-run: cannot write to standard output: %s\n", std::strerror(errno));
        status = 1;
    }
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) status = 1;
    return status;
}

// Loads the set without setting up the CPU (whose set-up lines would mix
// with the table) and prints its Rom info; 1 when the set did not load or
// the table could not be written.
// `searched`: the line saying which place the search took, when no --roms
// named the set.
int printRomInfo(Core& core, const std::string& path, const std::string& searched) {
    checkRomPath(path);
    if (!searched.empty()) std::printf("%s\n", searched.c_str());
    const quelvan::Result loaded = core.inspectRomSet(path);
    for (const std::string& line : core.romInfoLines()) std::printf("%s\n", line.c_str());
    if (!loaded.ok()) std::fprintf(stderr, "quelvan-run: %s\n", loaded.message.c_str());
    const int status = finish();
    return loaded.ok() ? status : 1;
}

// The script's key changes pressed into the keyboard snapshot before the
// frame they are placed at, then mapped as the window's keys are. Changes
// are placed by the machine's frame number, so a run from a saved state
// picks the script up where the saving run left it (with the keys held
// then held again).
class ScriptedKeys final : public quelvan::InputSource {
public:
    ScriptedKeys(const KeyScript& keys, const Core& core) : changes_(keys.changes), core_(core) {}
    quelvan::PortValues poll() override {
        const uint64_t frame = core_.frameNumber();
        for (; next_ < changes_.size() && uint64_t(changes_[next_].frame) <= frame; ++next_)
            set_key_state(changes_[next_].rawKey, changes_[next_].down);
        return quelvan::pollInputPorts();
    }

private:
    const std::vector<KeyChange>& changes_;
    const Core& core_;
    size_t next_ = 0;
};

// The loop's pictures, kept for the PNG; the loop ends after `frames`, or
// after the frame a playback departed from its movie at: what follows a
// departure would only play input that no longer means anything.
class CountedFrames final : public quelvan::FrameSink {
public:
    CountedFrames(int frames, quelvan::EmulationLoop& loop) : frames_(frames), loop_(loop) {}
    // Only the last frame's picture is kept, so only it is turned.
    Picture picture() override { return {lastFrame() ? picture_.data() : nullptr, kPictureWidth}; }
    bool present() override {
        const bool last = lastFrame();
        ++shown_;
        return !last;
    }
    bool stopRequested() override { return false; }
    const uint16_t* bits() const { return picture_.data(); }
    int shown() const { return shown_; }

private:
    bool lastFrame() const { return shown_ + 1 == frames_ || loop_.movieStatus().desynchronised; }

    int frames_;
    quelvan::EmulationLoop& loop_;
    int shown_ = 0;
    std::vector<uint16_t> picture_ = std::vector<uint16_t>(size_t(kPictureWidth) * kPictureHeight);
};

// The movie to play, put in place before the first frame; its length is
// the run's unless --frames said otherwise.
void startPlayback(quelvan::EmulationLoop& loop, Options& options) {
    if (options.play.empty()) return;
    quelvan::Movie movie;
    if (const quelvan::Result read = quelvan::readMovieFile(options.play, loop.core().romSetIdentity(), movie);
        !read.ok())
        fail("cannot play the movie: " + read.message);
    if (movie.cut)
        std::fprintf(stderr,
                     "quelvan-run: warning: %s is a recording that did not end; it plays its %zu frames up to its "
                     "last whole block\n",
                     options.play.c_str(), movie.frames.size());
    if (!options.framesGiven) options.frames = int(std::max<size_t>(movie.frames.size(), 1));
    if (const quelvan::Result started = loop.startPlayback(std::move(movie)); !started.ok())
        fail("cannot play " + options.play + ": " + started.message);
}

void startRecording(quelvan::EmulationLoop& loop, const Options& options) {
    if (options.record.empty()) return;
    if (const quelvan::Result started = loop.startRecording(options.loadState.empty(), options.record); !started.ok())
        fail("cannot record: " + started.message);
}

quelvan::Result finishRecording(quelvan::EmulationLoop& loop, const Options& options) {
    if (options.record.empty()) return {};
    quelvan::Movie movie;
    if (const quelvan::Result stopped = loop.stopRecording(movie); !stopped.ok())
        return "cannot record: " + stopped.message;
    if (const quelvan::Result written = quelvan::writeMovieFile(options.record, movie); !written.ok())
        return "cannot write the movie: " + written.message;
    return {};
}

// Each output of the run is written whatever became of the others, so that
// one that fails (a full disk) costs only itself; false when any failed,
// each failure said.
bool writeOutputs(quelvan::EmulationLoop& loop, const Options& options, const CountedFrames& sink) {
    std::vector<std::string> failures;
    if (quelvan::Result recorded = finishRecording(loop, options); !recorded.ok()) failures.push_back(recorded);
    if (!options.png.empty())
        if (const std::string error = writePng(options.png, rgbFromRgb15(sink.bits(), kPictureWidth, kPictureHeight));
            !error.empty())
            failures.push_back("cannot write " + options.png + ": " + error);
    if (!options.saveState.empty())
        if (const std::string why = saveState(options.saveState, loop.core().romSetIdentity()); !why.empty())
            failures.push_back("cannot save the state: " + why);
    for (const std::string& why : failures) std::fprintf(stderr, "quelvan-run: %s\n", why.c_str());
    return failures.empty();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything can take descriptor 0 and the monitor read it as input.
    if (!platform::ensureStandardStreams()) fail("cannot open /dev/null onto a closed standard stream");
    // A reader that has gone fails the result line, and an output past the
    // file size limit its write (exit 1), instead of killing the run silently.
    platform::ignoreWriteSignals();
    Options options = parseOptions(argc, argv);
    const KeyScript keys = readKeys(options.keys);
    const DefaultSet searched = options.romsDir.empty() ? defaultRomSet() : DefaultSet{};
    const std::string roms = options.romsDir.empty() ? searched.path : options.romsDir;
    const std::unique_ptr<Core> core = Core::acquire();
    if (options.romInfo) return printRomInfo(*core, roms, searched.line);
    checkTarget(options.png);
    checkTarget(options.saveState);
    checkTarget(options.record);
    loadRomSet(*core, roms);
    loadSymbols(*core, options.symbols, roms);
    if (!options.loadState.empty())
        if (const std::string why = loadState(options.loadState, core->romSetIdentity()); !why.empty())
            fail("cannot load the state: " + why);
    quelvan::EmulationLoop loop(*core);
    startPlayback(loop, options);
    startRecording(loop, options);
    warnAboutLateKeys(keys, options.keys, core->frameNumber() + uint64_t(options.frames));

    // The window's 60 frames a second, or none of its pacing; nothing here
    // rewinds, so nothing is recorded for it.
    const int32_t period = options.unpaced ? 0 : quelvan::kPeriodAt60;
    loop.snoozeTime.store(period);
    loop.newSnoozeTime.store(period);
    loop.debugOn.store(options.debug ? 0xFF : 0);
    loop.recordsHistory.store(false);
    loop.hideFrameRate.store(options.hideFrameRate);
    loop.runAheadFrames.store(options.runAhead);
    ScriptedKeys input(keys, *core);
    CountedFrames sink(options.frames, loop);
    const auto start = Clock::now();
    loop.run(sink, input);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // While recording, the loop's note is of a file that could not be
    // written as the recording went: the movie written at the end decides.
    const std::string note = loop.takeMovieNote();
    if (!options.record.empty() && !note.empty()) std::fprintf(stderr, "quelvan-run: warning: %s\n", note.c_str());
    const std::string departed = options.record.empty() ? note : std::string();
    const bool written = writeOutputs(loop, options, sink);
    const double rate = sink.shown() / seconds;
    std::printf("%d frames in %.3f s: %.1f frames per second, Z80 at %.2f MHz\n", sink.shown(), seconds, rate,
                rate * core->cyclesPerFrame() / 1e6);
    if (!departed.empty()) std::fprintf(stderr, "quelvan-run: %s: %s\n", options.play.c_str(), departed.c_str());
    const int status = finish();
    return written && departed.empty() ? status : 1;
}
