// One emulated frame: input poll (the port values the front end hands it),
// optional monitor stop, frame interrupt, a frame's worth of CPU cycles, the
// three layers composed, and the frame-rate counter stamped (unless
// `stampFrameRate` is false: a picture to compare with another front end's,
// whose figure differs). With `drawPicture` false (nobody will see this
// frame) the layers and the counter wait for the next reader of the picture,
// which gets exactly what it would have had. Returns render_offscreen, drawn
// only when `drawPicture` is true. Front ends run it through the core
// interface (core/core.h).
#pragma once

#include <cstdint>

#include "board/port_values.h"

uint16_t* tn_render(const quelvan::PortValues& ports, bool debug, bool paused, int fps, bool stampFrameRate = true,
                    bool drawPicture = true);

// render_offscreen with whatever frames left undrawn drawn: what everything
// that reads the picture or the layer caches reads them through.
const uint16_t* tn_shownPicture();

// That picture turned upright into `bits` (tn_rotateFrame, core/frame_rotate.h).
void tn_turnShownPicture(uint16_t* bits, int pixelsPerRow);

// The three layers drawn and composed into render_offscreen as an unpaused
// frame does after its CPU run, without running the CPU or stamping the
// counter: a loaded state shows at once, even while paused.
void tn_drawLayers();
