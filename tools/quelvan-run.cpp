// quelvan-run: the board without a window. Loads a ROM set, runs frames
// through the same frame step as the window program, presses keys from a
// script, and saves the last picture as a PNG.
//
//   quelvan-run [--roms DIR] [--frames N] [--keys SCRIPT] [--png FILE]
//               [--unpaced] [--debug]
//
// DIR is the directory that holds roms/ (default: the one this program is
// in). Frames are paced at 60 a second unless --unpaced; --debug runs the
// console monitor before every frame. At the end it prints the frames run,
// their mean rate and the CPU speed that rate emulates.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "driver/frame.h"
#include "driver/frame_rate.h"
#include "driver/frame_rotate.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "png_image.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFramePeriod = std::chrono::microseconds(16666);
// The board keeps its base directory in a buffer of 2048 characters and
// appends the ROM file names to it.
constexpr size_t kMaxBaseDir = 2000;
constexpr int kDefaultFrames = 300;

struct Options {
    std::string romsDir;
    int frames = kDefaultFrames;
    std::string keys;
    std::string png;
    bool unpaced = false;
    bool debug = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: quelvan-run [--roms DIR] [--frames N] [--keys SCRIPT] [--png FILE] [--unpaced] [--debug]\n");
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
            if (text.empty() || *end != 0 || n < 1 || n > 100000000L) fail("--frames wants a count of at least 1");
            options.frames = int(n);
        } else if (arg == "--keys") options.keys = value();
        else if (arg == "--png") options.png = value();
        else if (arg == "--unpaced") options.unpaced = true;
        else if (arg == "--debug") options.debug = true;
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

void loadRomSet(std::string baseDir) {
    if (baseDir.empty() || baseDir.back() != '/') baseDir += '/';
    if (baseDir.size() > kMaxBaseDir) fail("the ROM directory's path is too long");
    tn_init(baseDir.c_str());
    // The board leaves its video RAM views unset when the set did not load.
    if (!tn_romSetLoaded()) fail(std::string("the ROM set did not load: ") + tn_lastLoadError());
}

KeyScript readKeys(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path);
    if (!in) fail("cannot read the key script " + path + ": " + std::strerror(errno));
    KeyScript script = parseKeyScript(in);
    if (!script.error.empty()) fail(path + ": " + script.error);
    return script;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    const KeyScript keys = readKeys(options.keys);
    loadRomSet(options.romsDir.empty() ? defaultBaseDir() : options.romsDir);

    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    const uint16_t* image = nullptr;
    size_t nextChange = 0;
    int fps = 0;
    const auto start = Clock::now();
    auto deadline = start;
    for (int frame = 0; frame < options.frames; ++frame) {
        for (; nextChange < keys.changes.size() && keys.changes[nextChange].frame <= frame; ++nextChange)
            set_key_state(keys.changes[nextChange].rawKey, keys.changes[nextChange].down);
        image = tn_render(options.debug, false, fps);
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        fps = int(tn_meanFrameRate(elapsed.count(), uint32_t(frame + 1)));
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
    const double rate = options.frames / seconds;
    std::printf("%d frames in %.3f s: %.1f frames per second, Z80 at %.2f MHz\n", options.frames, seconds, rate,
                rate * cpucycles_by_frame / 1e6);
    return 0;
}
