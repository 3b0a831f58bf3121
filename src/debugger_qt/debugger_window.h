// The debugger window of the window program, beside the main one, on Qt
// Widgets: registers and flags, the disassembly around PC with breakpoints
// in its margin, the ways of going on from a stop (continue, step, step
// over, step out, run to the cursor) and of stopping a running machine,
// the memory (address space, banked ROM, I/O page), the tile banks and the
// font, the palette and the three layers. Its keys are its own; the main
// window's F11 and Esc keep their meaning there.
//
// While the machine runs, the views follow the snapshots the emulation
// thread takes (at most 30 a second); at a stop they read the machine
// itself, and what the user edits is written back into it. A stop brings
// the window forward and its title says why.
#pragma once

#include <memory>

#include "app/debugger_seam.h"

class EmulationControl;

namespace quelvan {

// The maker the window program hands to setDebuggerMaker.
std::unique_ptr<DebuggerWindow> makeQtDebuggerWindow(EmulationControl& emulation);

}  // namespace quelvan
