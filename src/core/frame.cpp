// The frame step: the only place the CPU runs. Everything it touches is the
// static state of the board and the video; it allocates nothing.
#include "core/frame.h"

#include "board/board.h"
#include "z80/mz80.h"
#include "monitor/monitor.h"
#include "video/video.h"

namespace {

constexpr uint32_t kFrameInterruptVector = 0x38;
constexpr uint32_t kInterruptModeOne = 1;

// The frame counter: three digits of the first character bank, coloured with
// text palette 0, stacked up column 0 so that they read left to right once
// the picture is turned.
constexpr int kDigitCharBase = 0x30;
constexpr int kHundredsRow = 72;
constexpr int kTensRow = 64;
constexpr int kUnitsRow = 56;

void stampDigit(unsigned digit, int row) {
    _displayChar8x8(render_offscreen + row * kScreenWidth, dynamicPalette + kTextPaletteBase,
                    chars + (kDigitCharBase + digit) * kCellBytes);
}

void stampFrameCounter(int fps) {
    const uint32_t shown = static_cast<uint32_t>(fps) + 1;
    stampDigit(shown / 100 % 10, kHundredsRow);
    stampDigit(shown / 10 % 10, kTensRow);
    stampDigit(shown % 10, kUnitsRow);
}

void runCpuFrame() {
    mz80GetContext(&_CONTEXTMZ80);
    if (_CONTEXTMZ80.z80interruptMode == kInterruptModeOne && _CONTEXTMZ80.z80interruptState != 0)
        mz80int(kFrameInterruptVector);
    mz80exec(static_cast<uint32_t>(cpucycles_by_frame));
    ++frameNumber;
}

}  // namespace

void tn_drawLayers() {
    pixel_t* lowerCache = scrolling;
    pixel_t* upperCache = scrolling + kCacheSize;
    tn_displayLowerBackground(lowerCache, render_offscreen);
    tn_displayUpperBackground(upperCache, scrollings);
    _copyWithTransparency(scrollings, render_offscreen);
    tn_displayForeground(texte);
    _copyWithTransparency(texte, render_offscreen);
}

uint16_t* tn_render(const quelvan::PortValues& ports, bool debug, bool paused, int fps) {
    acquire_keyboard(ports);
    if (debug) debugger();
    if (!paused) {
        runCpuFrame();
        tn_drawLayers();
    }
    stampFrameCounter(fps);
    return render_offscreen;
}
