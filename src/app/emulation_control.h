// How the main window starts, restarts and stops emulation: the emulation
// thread that runs the emulation loop into the window's bitmap and view, the
// booted-set marker, and the bitmap blanking the commands do. The window's
// members cpuThread, Reset, loadRom and QuitRequested are thin calls into
// the emulation loop and stop (loop/emulation_loop.h). The window program
// holds the one core handle (core/core.h) and one loop for its whole life.
#pragma once

#include "host/kernel.h"

namespace quelvan {
class Core;
class EmulationLoop;
}  // namespace quelvan

constexpr int kRomPathSize = 1024;
// Empty until a ROM set has been booted; then its path, or "po" for Boot.
extern char romPath[kRomPathSize];

// The bitmap's picture area to the screen's black / to pixel 0.
void blankBitmap();
void clearBitmap();

// The create operation: a new emulation thread for the window, not started
// (a negative id when creating it failed).
thread_id createEmulationThread(void* window);
// The start operation: a new thread, started unless creating it failed.
thread_id startEmulationThread(void* window);
// The program's handle on the core, taken at first use, and the loop its
// emulation thread runs; both live until the program ends.
quelvan::Core& emulationCore();
quelvan::EmulationLoop& emulationLoop();

// Whether the window's emulation thread was started (by Boot, Reset or a
// load) rather than only created (at start-up and by "free ROM").
bool emulationRunning();
