// The Z80 disassembler: one instruction to one line of text, and how many
// bytes it takes. The console monitor lists code with it; it reads nothing
// but the memory image it is given.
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
