// One emulated frame: input poll (the port values the front end hands it),
// optional monitor stop, frame interrupt, a frame's worth of CPU cycles, the
// three layers composed, and the frame-rate counter stamped. Returns
// render_offscreen. Front ends run it through the core interface
// (core/core.h).
#pragma once

#include <cstdint>

#include "board/port_values.h"

uint16_t* tn_render(const quelvan::PortValues& ports, bool debug, bool paused, int fps);

// The three layers drawn and composed into render_offscreen as an unpaused
// frame does after its CPU run, without running the CPU or stamping the
// counter: a loaded state shows at once, even while paused.
void tn_drawLayers();
