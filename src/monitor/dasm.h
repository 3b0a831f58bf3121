// The Z80 disassembler: one instruction to one line of text, and how many
// bytes it takes. The console monitor and the debugger window list code
// with it; it reads nothing but the memory image it is given, and the
// program's labels where it is given them.
#pragma once

#include <cstdint>
#include <string>

// Writes the instruction at memory[pc] into buffer (at least 19 bytes) and
// returns how many bytes to step over (1-4). memory is taken as a 64 KB
// image: the bytes read are memory[(pc + k) & 0xFFFF], k = 0..3, and
// relative targets wrap the same way.
int DasmZ80(char* buffer, int pc, const uint8_t* memory);

// Both images the monitor reads, main_ram and bank_rom, are 64 KB: every
// address it forms wraps with this mask.
constexpr unsigned kImageAddressMask = 0xFFFF;

namespace quelvan {

class SymbolTable;

// The same line with the label at an address the instruction jumps, calls
// or reaches memory at, where one is exactly there, in place of its number
// ("call _put_field", "jr nz,_loop", "ld a,(_scheme)"); other numbers, an
// immediate word among them, stay numbers, as they may be no address.
struct ListedInstruction {
    std::string text;
    int length = 0;
};
ListedInstruction disassembleWithLabels(uint16_t pc, const uint8_t* memory, const SymbolTable& symbols);

}  // namespace quelvan
