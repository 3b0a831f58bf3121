// The play controls on the window's own keys (toolkit/window_keys.h): Tab
// held runs fast (at Emulation > Fast-forward speed: 2x, 3x, 4x the chosen
// speed or unpaced, kept in the settings) and ` (left of 1) turns that on
// until pressed again, F6 while paused runs one frame, Backspace held steps
// back through the rewind history, F12 saves a screenshot. The first three
// set what the emulation loop reads each pass (loop/emulation_loop.h) and
// wake it, so that a paused loop takes them at once;
// the screenshot is taken at a frame boundary and written at once.
#pragma once

#include <cstdint>

class BMenu;
class BWindow;
class EmulationControl;

namespace quelvan {

// Emulation > Fast-forward speed: 2x, 3x, 4x and Unlimited.
BMenu* fastForwardSpeedMenu();
// Sets fast-forward to `times` the chosen speed (0: unlimited; any other
// value not offered reads as 0), marks it in the window's menus and keeps it.
void chooseFastForwardSpeed(BWindow& window, EmulationControl& emulation, int times);

}  // namespace quelvan

// Acts on a window key message for the window's emulation; false for any
// other code; Fast-forward speed's items too. Called by the window's MessageReceived, with the window locked.
bool handlePlayControl(BWindow& window, EmulationControl& emulation, uint32_t what);
