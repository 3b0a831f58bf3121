/*
 * Holds the program's single debugger maker, a plain function pointer, and calls it for each
 * window requested.
 */
#include "app/debugger_seam.h"

namespace quelvan {

namespace {
DebuggerMaker debuggerMaker = nullptr;
}  // namespace

void setDebuggerMaker(DebuggerMaker maker) { debuggerMaker = maker; }

std::unique_ptr<DebuggerWindow> makeDebuggerWindow(EmulationControl& emulation) {
    return debuggerMaker ? debuggerMaker(emulation) : nullptr;
}

}  // namespace quelvan
