// Setting the board up once (CPU context, ROM set, video RAM views) and
// resetting it between runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "host/alert.h"
#include "host/console_lines.h"
#include "video/video.h"

namespace {

constexpr float kCpuMhz = 7.6f;
constexpr int kMaxFps = 60;
// The upper half of the converted palette is still zero from program start.
constexpr int kPaletteEntriesCleared = 512;

}  // namespace

Z80Context _CONTEXTMZ80;
int32_t cpucycles_by_frame = 126666;  // 7.6 MHz / 60 frames per second
uint64_t frameNumber;

void tn_attachMemoryMap(Z80Context& context) {
    context.z80Base = main_ram;
    context.z80MemRead = z80MemRead;
    context.z80MemWrite = z80MemWrite;
    context.z80IoRead = z80IoRead;
    context.z80IoWrite = z80IoWrite;
}

// Each line is printed once its step is done (host/console_lines.h).
void tn_initZ80() {
    char line[64];
    quelvan::printConsoleLine("[Z80]");
    std::snprintf(line, sizeof line, "\tZ80 at %f Mhz", double(kCpuMhz));
    quelvan::printConsoleLine(line);
    std::snprintf(line, sizeof line, "\t%i maximum fps", kMaxFps);
    quelvan::printConsoleLine(line);

    std::memset(&_CONTEXTMZ80, 0, sizeof _CONTEXTMZ80);
    tn_attachMemoryMap(_CONTEXTMZ80);
    mz80SetContext(&_CONTEXTMZ80);
    quelvan::printConsoleLine("\tInitializing z80 memory and io mapping...Ok");

    mz80reset();
    quelvan::printConsoleLine("\tReseting CPU...Ok");
}

// The reason goes to standard error as well, where it outlives the dialog.
void tn_showRomLoadAlert() {
    std::string text = "ROM LOAD ERROR";
    if (const char* reason = tn_lastLoadError(); *reason) {
        std::fprintf(stderr, "%s\n", reason);
        text += std::string("\n") + reason;
    }
    (new BAlert("FATAL ERROR!!!", text.c_str(), "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

bool tn_romSetLoaded() { return chars && tiles[0] && tiles[1] && videoRam0 && videoRam1 && videoRam2; }

namespace {

// Everything of a set-up but the load, which `load` does.
template <class Load>
int setUp(Load load) {
    std::fill_n(dynamicPalette, kPaletteEntriesCleared, pixel_t(0));
    std::memset(dirtyBuffer, 1, sizeof dirtyBuffer);
    tn_initZ80();
    if (!load()) {
        tn_showRomLoadAlert();
        return 0;
    }
    videoRam0 = main_ram + 0xDC00;
    videoRam1 = main_ram + 0xD800;
    videoRam2 = main_ram + 0xD000;
    return 0;
}

}  // namespace

int tn_init(const char* baseDir) {
    return setUp([&] { return tn_loadRoms(baseDir); });
}

int quelvan::initFromBytes(const RomSetBytes& files) {
    return setUp([&] { return loadRomsFromBytes(files); });
}

void tn_reset() {
    std::memset(WrIOBuffer, 0, sizeof WrIOBuffer);
    frameNumber = 0;
    mz80reset();
}
