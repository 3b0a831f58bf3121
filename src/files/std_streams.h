// The process's standard descriptors 0, 1 and 2, made safe to rely on.
//
// A program started with one of them closed (`quelvan <&-`) would hand that
// number to the next descriptor it opens (the display connection, a pipe, a
// ROM file) and then read or write that as its standard input or output.
// Every program calls ensureStandardStreams() first thing in main, before
// anything else can open a descriptor.
//
// A write to a pipe whose reader has gone (`quelvan | head -1`, a closed
// terminal window) raises SIGPIPE, and a write past the file size limit
// (`ulimit -f`) raises SIGXFSZ; by default either ends the process at once,
// losing the emulation, whatever it had not written and the message that
// would say why, and leaving a safe write's temporary behind. Every program
// calls ignoreWriteSignals() too, so that such a write fails with EPIPE or
// EFBIG and is handled as any other output error. A library loaded into
// another program (the libretro core) leaves its host's signals alone.
#pragma once

namespace platform {

// Opens /dev/null onto each of 0, 1 and 2 that is closed. False when that
// could not be done (no /dev/null); the program should stop then.
bool ensureStandardStreams();

// SIGPIPE and SIGXFSZ ignored for the whole process (and the programs it
// starts).
void ignoreWriteSignals();

}  // namespace platform
