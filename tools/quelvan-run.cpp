// quelvan-run: the board without a window. Loads a ROM set, runs frames
// through the same frame step as the window program, presses keys from a
// script, and saves the last picture as a PNG.
//
//   quelvan-run [--roms PATH] [--frames N] [--keys SCRIPT] [--png FILE]
//               [--unpaced] [--debug] [--rom-info] [--load-state FILE]
//               [--save-state FILE]
//
// PATH is the directory that holds roms/ or a zip archive of the set
// (default: the directory this program is in). --rom-info only loads the set
// and prints the Rom info table, exiting 0 when the set loaded and 1 when
// not. Frames are paced at 60 a second unless --unpaced; --debug runs the
// console monitor before every frame. --load-state puts a saved machine in
// place before the first frame, --save-state saves it after the last; the
// key script's frame numbers count from the machine's reset, so they go on
// across a saved state. At the end it prints the frames run, their mean rate
// and the CPU speed that rate emulates.
//
// Key changes the script sets for frames past the last one are not applied;
// the runner warns and goes on, since a shorter run of a longer script (to
// look at an early picture) is a fair use. A --png or --save-state target
// that cannot be written is refused before any frame runs, and both are
// written through the safe-write helper, so a failure keeps an old file as
// it was. The exit status is 1 when the result line could not be written,
// and when standard error failed too (a warning was lost).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/rom_info.h"
#include "core/frame.h"
#include "core/frame_rate.h"
#include "core/frame_rotate.h"
#include "loop/save_state.h"
#include "key_script.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "files/png_image.h"
#include "files/safe_file.h"
#include "files/std_streams.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFramePeriod = std::chrono::microseconds(16666);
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
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: quelvan-run [--roms PATH] [--frames N] [--keys SCRIPT] [--png FILE] [--unpaced] [--debug]\n"
                 "                   [--rom-info] [--load-state FILE] [--save-state FILE]\n"
                 "PATH: a directory holding roms/, or a zip archive of the ROM set\n");
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quelvan-run: %s\n", message.c_str());
    std::exit(1);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--roms") options.romsDir = value();
        else if (arg == "--frames") {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != 0 || n < 1 || n > kMaxFrames)
                fail("--frames wants a count from 1 to " + std::to_string(kMaxFrames));
            options.frames = int(n);
        } else if (arg == "--keys") options.keys = value();
        else if (arg == "--png") {
            options.png = value();
            if (options.png.empty()) fail("--png wants a file name");
        }
        else if (arg == "--unpaced") options.unpaced = true;
        else if (arg == "--debug") options.debug = true;
        else if (arg == "--rom-info") options.romInfo = true;
        else if (arg == "--load-state") options.loadState = value();
        else if (arg == "--save-state") options.saveState = value();
        else usage();
    }
    return options;
}

std::string defaultBaseDir() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) fail("cannot tell where this program is: " + error.message() + "; use --roms DIR");
    return self.parent_path().string();
}

void checkRomPath(const std::string& path) {
    if (path.size() > kMaxBaseDir) fail("the ROM directory's path is too long");
}

void loadRomSet(const std::string& path) {
    checkRomPath(path);
    tn_init(path.c_str());
    // The board leaves its video RAM views unset when the set did not load.
    if (!tn_romSetLoaded()) fail("the ROM set in " + path + " did not load: " + tn_lastLoadError());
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
int printRomInfo(const std::string& path) {
    checkRomPath(path);
    const bool loaded = tn_loadRoms(path.c_str()) == 1;
    for (const std::string& line : tn_romInfoLines(tn_romSetRecord())) std::printf("%s\n", line.c_str());
    if (!loaded) std::fprintf(stderr, "quelvan-run: %s\n", tn_lastLoadError());
    const int status = finish();
    return loaded ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything can take descriptor 0 and the monitor read it as input.
    if (!platform::ensureStandardStreams()) fail("cannot open /dev/null onto a closed standard stream");
    const Options options = parseOptions(argc, argv);
    const KeyScript keys = readKeys(options.keys);
    const std::string roms = options.romsDir.empty() ? defaultBaseDir() + "/" : options.romsDir;
    if (options.romInfo) return printRomInfo(roms);
    checkTarget(options.png);
    checkTarget(options.saveState);
    loadRomSet(roms);
    if (!options.loadState.empty())
        if (const std::string why = loadState(options.loadState, romSetIdentity()); !why.empty())
            fail("cannot load the state: " + why);
    warnAboutLateKeys(keys, options.keys, frameNumber + uint64_t(options.frames));

    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    const uint16_t* image = nullptr;
    size_t nextChange = 0;
    int fps = 0;
    const auto start = Clock::now();
    auto deadline = start;
    // Key changes are placed by the machine's frame number, so a run from a
    // saved state picks the script up where the saving run left it (with
    // the keys held then held again).
    const uint64_t firstFrame = frameNumber;
    for (int run = 0; run < options.frames; ++run) {
        const uint64_t frame = firstFrame + uint64_t(run);
        for (; nextChange < keys.changes.size() && uint64_t(keys.changes[nextChange].frame) <= frame; ++nextChange)
            set_key_state(keys.changes[nextChange].rawKey, keys.changes[nextChange].down);
        image = tn_render(quelvan::pollInputPorts(), options.debug, false, fps);
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        fps = int(tn_meanFrameRate(elapsed.count(), uint32_t(run + 1)));
        if (options.unpaced) continue;
        // An absolute deadline keeps the mean at 60 a second; after a long
        // stall (the monitor, say) the pace starts afresh instead of racing.
        deadline += kFramePeriod;
        const auto now = Clock::now();
        if (deadline < now - kFramePeriod) deadline = now;
        std::this_thread::sleep_until(deadline);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    if (!options.png.empty()) {
        tn_rotateFrame(image, picture.data(), kPictureWidth);
        const std::string error = writePng(options.png, rgbFromRgb15(picture.data(), kPictureWidth, kPictureHeight));
        if (!error.empty()) fail("cannot write " + options.png + ": " + error);
    }
    if (!options.saveState.empty())
        if (const std::string why = saveState(options.saveState, romSetIdentity()); !why.empty())
            fail("cannot save the state: " + why);
    const double rate = options.frames / seconds;
    std::printf("%d frames in %.3f s: %.1f frames per second, Z80 at %.2f MHz\n", options.frames, seconds, rate,
                rate * cpucycles_by_frame / 1e6);
    return finish();
}
