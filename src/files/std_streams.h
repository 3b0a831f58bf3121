// The process's standard descriptors 0, 1 and 2, made safe to rely on.
//
// A program started with one of them closed (`quelvan <&-`) would hand that
// number to the next descriptor it opens (the display connection, a pipe, a
// ROM file) and then read or write that as its standard input or output.
// Every program calls ensureStandardStreams() first thing in main, before
// anything else can open a descriptor.
#pragma once

namespace platform {

// Opens /dev/null onto each of 0, 1 and 2 that is closed. False when that
// could not be done (no /dev/null); the program should stop then.
bool ensureStandardStreams();

}  // namespace platform
