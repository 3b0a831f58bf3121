// The console monitor and the Z80 disassembler it lists code with.
//
// In debug mode the frame step calls debugger() before every frame; it reads
// commands from standard input until Q (or the end of input) and shows
// registers, disassembly and memory dumps on standard output. DasmZ80 turns
// one instruction into a line of text and says how long it is.
//
// Once standard input has reached its end (or failed), every later call of
// debugger() returns at once without printing, so a closed input never
// stalls or floods the emulation. Addresses typed into the monitor wrap at
// 64 KB, negative ones included.
#pragma once

#include <cstdint>

// Writes the instruction at memory[pc] into buffer (at least 19 bytes) and
// returns how many bytes to step over (1-4). memory is taken as a 64 KB
// image: the bytes read are memory[(pc + k) & 0xFFFF], k = 0..3, and
// relative targets wrap the same way.
int DasmZ80(char* buffer, int pc, const uint8_t* memory);

// Both images the monitor reads, main_ram and bank_rom, are 64 KB: every
// address it forms wraps with this mask.
constexpr unsigned kImageAddressMask = 0xFFFF;

void debugger();

// While cancelled, debugger() returns at once, and a call waiting for input
// returns promptly: lets another thread stop the emulation thread even while
// the monitor waits for a line.
void debuggerCancel(bool cancel);
