// The seam through which the main window opens a debugger window that a
// front end builds with a window system of its own (the window program's
// is on Qt Widgets, src/debugger_qt/): the window asks for it on Debug >
// Debugger and owns what it gets; a program that sets no maker (the shell's
// tests on the console backend) has no debugger window, and the item then
// does nothing.
//
// The emulation control tells a frame observer of every frame shown, on
// the emulation thread, at the frame boundary: the debugger's live views
// take their snapshots there.
#pragma once

#include <memory>

class EmulationControl;

namespace quelvan {

class Core;

class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // Emulation thread, between two frames; must not wait for anything.
    virtual void frameShown(Core& core) = 0;
};

class DebuggerWindow {
public:
    virtual ~DebuggerWindow() = default;
    // Window thread: shows the window and brings it forward.
    virtual void open() = 0;
};

// Made once, on the window's thread, for the window's emulation control,
// which outlives what it makes.
using DebuggerMaker = std::unique_ptr<DebuggerWindow> (*)(EmulationControl& emulation);
void setDebuggerMaker(DebuggerMaker maker);
// Null when no maker was set.
std::unique_ptr<DebuggerWindow> makeDebuggerWindow(EmulationControl& emulation);

}  // namespace quelvan
