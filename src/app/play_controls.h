// The play controls on the window's own keys (toolkit/window_keys.h): Tab
// held runs unpaced, F6 while paused runs one frame, Backspace held steps
// back through the rewind history, F12 saves a screenshot. The first three
// set what the emulation loop reads each pass (loop/emulation_loop.h) and
// wake it, so that a paused loop takes them at once;
// the screenshot is taken at a frame boundary and written at once.
#pragma once

#include <cstdint>

class BWindow;
class EmulationControl;

// Acts on a window key message for the window's emulation; false for any
// other code. Called by the window's MessageReceived, with the window locked.
bool handlePlayControl(BWindow& window, EmulationControl& emulation, uint32_t what);
