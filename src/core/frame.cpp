// The frame step: the only place the CPU runs. Everything it touches is the
// static state of the board and the video; it allocates nothing. Its CPU
// part is a FrameRun (debug/debug_session.h): while nothing is set in the
// debugger that is the frame interrupt and one mz80exec of the budget, as
// it has always been; otherwise the run stops where the debugger asks, in
// the console monitor unless a debugger window took the stops.
#include "core/frame.h"

#include "board/board.h"
#include "core/frame_rotate.h"
#include "debug/debug_session.h"
#include "monitor/monitor.h"
#include "video/video.h"
#include "z80/mz80.h"

namespace {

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

void enterMonitorAt(const quelvan::StopReason& stop) { debuggerAtStop(quelvan::describeStop(stop).c_str()); }

// What a frame nobody sees leaves undrawn. The layer caches follow video RAM
// through redraw flags that only accumulate, so drawing them at the first
// look gives what drawing them after every frame would have; the counter is
// stamped after the layers, so a stamp that would have been made over them
// waits with them. A draw of the layers makes any earlier stamp moot.
struct PictureBehind {
    bool layers = false;
    bool stamp = false;
    int fps = 0;
};
PictureBehind behind;

void stampNowOrWithTheLayers(int fps) {
    if (!behind.layers) {
        stampFrameCounter(fps);
        return;
    }
    behind.stamp = true;
    behind.fps = fps;
}

// An unpaused frame: the monitor (in Debug mode) can step inside it before
// it runs, since its CPU part is already under way. Its layers are drawn
// before a stop at its end, so that the stop sees the frame's picture.
void runFrame(bool debug, bool drawPicture) {
    quelvan::FrameRun run(static_cast<uint32_t>(cpucycles_by_frame));
    if (debug) debugger();
    run.finish(enterMonitorAt);
    ++frameNumber;
    if (drawPicture) {
        tn_drawLayers();
    } else {
        behind.layers = true;
        behind.stamp = false;
    }
    if (quelvan::StopReason end; quelvan::takeFrameEndStop(end, run.cyclesUsed()))
        quelvan::handleStop(end, enterMonitorAt);
}

}  // namespace

void tn_drawLayers() {
    tn_displayLowerBackground(scrolling);
    tn_displayUpperBackground(scrolling + kCacheSize);
    tn_displayForeground(texte);
    quelvan::composeLayers(quelvan::currentLayerPlanes(), render_offscreen);
    behind.layers = false;
    behind.stamp = false;
}

const uint16_t* tn_shownPicture() {
    if (!behind.layers || !tn_romSetLoaded()) return render_offscreen;
    const PictureBehind stamp = behind;
    tn_drawLayers();
    if (stamp.stamp) stampFrameCounter(stamp.fps);
    return render_offscreen;
}

void tn_turnShownPicture(uint16_t* bits, int pixelsPerRow) { tn_rotateFrame(tn_shownPicture(), bits, pixelsPerRow); }

uint16_t* tn_render(const quelvan::PortValues& ports, bool debug, bool paused, int fps, bool stampFrameRate,
                    bool drawPicture) {
    acquire_keyboard(ports);
    if (paused) {
        if (debug) debugger();
    } else {
        runFrame(debug, drawPicture);
    }
    if (stampFrameRate) stampNowOrWithTheLayers(fps);
    if (drawPicture) tn_shownPicture();
    return render_offscreen;
}
