// The console monitor.
//
// In debug mode the frame step calls debugger() before every frame; it reads
// commands from standard input until Q (or the end of input) and shows
// registers, disassembly (monitor/dasm.h) and memory dumps on standard
// output. It also drives the debugger's core (debug/debug_session.h): B
// sets or clears a breakpoint, W a write watchpoint, S steps inside the
// frame, N steps over calls, F finishes the routine, L lists what is set;
// a breakpoint or watchpoint that is hit enters the monitor at once through
// debuggerAtStop.
//
// Once standard input has reached its end (or failed), every later call of
// debugger() returns at once without printing, so a closed input never
// stalls or floods the emulation. Addresses typed into the monitor wrap at
// 64 KB, negative ones included.
#pragma once

#include <cstdint>

void debugger();

// A stop inside a frame: `reason` on a line of its own, then the monitor as
// debugger() runs it. Nothing is printed once the input has ended.
void debuggerAtStop(const char* reason);

// While cancelled, debugger() returns at once, and a call waiting for input
// returns promptly: lets another thread stop the emulation thread even while
// the monitor waits for a line.
void debuggerCancel(bool cancel);

// Told on the calling thread when debugger() starts waiting for commands
// (true) and when it returns after a wait (false); the window shows it in
// its title. Null: nobody is told.
using MonitorWaitObserver = void (*)(bool waiting);
void debuggerSetWaitObserver(MonitorWaitObserver observer);
