// Per-opcode data of the Z80 core: T-states, whether a DD/FD prefix changes
// an instruction, and whether an instruction writes the flags (which sets Q).
//
// Each fact is a literal 16 x 16 grid, row = high digit of the opcode,
// column = low digit, so an opcode's entry can be read off. Most grids follow
// a rule (an (IX+d) operand costs so much more, the ALU group writes F, ...);
// tests/z80/opcode_grids_test.cpp holds those rules and checks every entry.
//
// Costs are those of the Zilog manual. A conditional instruction is listed
// with its cost when the condition fails; the instruction adds the extra
// T-states (kTaken...) itself when it branches or repeats. A prefix byte is
// listed at 4, the cost of its own opcode fetch. The CB and DD CB groups are
// regular enough to be costed by their fields (z80_cb.h, z80_index.h).
#pragma once

#include <array>
#include <cstdint>

namespace z80 {

using OpcodeTable = std::array<uint8_t, 256>;

// Extra T-states of a branch taken or a block instruction repeating.
constexpr unsigned kTakenJR = 5;    // JR cc, DJNZ
constexpr unsigned kTakenRet = 6;   // RET cc
constexpr unsigned kTakenCall = 7;  // CALL cc
constexpr unsigned kRepeat = 5;     // LDIR, CPIR, INIR, OTIR and the D forms

// clang-format off
inline constexpr OpcodeTable kMainCycles = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 0x
     8, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4,  // 1x
     7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,  // 2x
     7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,  // 3x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 4x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 5x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 6x
     7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,  // 7x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Ax
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Bx
     5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  4, 10, 17,  7, 11,  // Cx
     5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  4,  7, 11,  // Dx
     5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  4,  7, 11,  // Ex
     5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  4,  7, 11,  // Fx
};

// ED group; the holes (no instruction) cost 8 like two NOPs.
inline constexpr OpcodeTable kEDCycles = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 0x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 1x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 2x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 3x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 4x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  8, 14,  8,  9,  // 5x
    12, 12, 15, 20,  8, 14,  8, 18, 12, 12, 15, 20,  8, 14,  8, 18,  // 6x
    12, 12, 15, 20,  8, 14,  8,  8, 12, 12, 15, 20,  8, 14,  8,  8,  // 7x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 8x
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 9x
    16, 16, 16, 16,  8,  8,  8,  8, 16, 16, 16, 16,  8,  8,  8,  8,  // Ax
    16, 16, 16, 16,  8,  8,  8,  8, 16, 16, 16, 16,  8,  8,  8,  8,  // Bx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Cx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Dx
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Ex
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // Fx
};

// DD/FD group: 4 more than the unprefixed form (the prefix's own fetch); an
// (HL) operand becoming (IX+d) costs 12 more than unprefixed (8 for the
// displacement, 4 for the add), LD (IX+d),n 9 more (its add overlaps the
// operand fetch). Where the prefix changes nothing (kUsesHL 0) the run loop
// adds its 4 to the unprefixed cost itself; this grid agrees. CB is the
// DD CB prefix pair; DD CB d op costs 20 (BIT) or 23 in all.
inline constexpr OpcodeTable kIndexCycles = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     8, 14, 11, 10,  8,  8, 11,  8,  8, 15, 11, 10,  8,  8, 11,  8,  // 0x
    12, 14, 11, 10,  8,  8, 11,  8, 16, 15, 11, 10,  8,  8, 11,  8,  // 1x
    11, 14, 20, 10,  8,  8, 11,  8, 11, 15, 20, 10,  8,  8, 11,  8,  // 2x
    11, 14, 17, 10, 23, 23, 19,  8, 11, 15, 17, 10,  8,  8, 11,  8,  // 3x
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8,  // 4x
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8,  // 5x
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8,  // 6x
    19, 19, 19, 19, 19, 19,  8, 19,  8,  8,  8,  8,  8,  8, 19,  8,  // 7x
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8,  // 8x
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8,  // 9x
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8,  // Ax
     8,  8,  8,  8,  8,  8, 19,  8,  8,  8,  8,  8,  8,  8, 19,  8,  // Bx
     9, 14, 14, 14, 14, 15, 11, 15,  9, 14, 14,  8, 14, 21, 11, 15,  // Cx
     9, 14, 14, 15, 14, 15, 11, 15,  9,  8, 14, 15, 14,  8, 11, 15,  // Dx
     9, 14, 14, 23, 14, 15, 11, 15,  9,  8, 14,  8, 14,  8, 11, 15,  // Ex
     9, 14, 14,  8, 14, 15, 11, 15,  9, 10, 14,  8, 14,  8, 11, 15,  // Fx
};
// clang-format on

// Unprefixed opcodes whose meaning a DD or FD prefix changes: those naming
// H, L, HL or (HL), except EX DE,HL and the HL-less HALT. CB is here too
// (DD CB d op). For the rest the prefix only adds its 4 T-states.
// clang-format off
inline constexpr OpcodeTable kUsesHL = {
// x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // 0x
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // 1x
    0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0,  // 2x
    0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // 3x
    0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0,  // 4x
    0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0,  // 5x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 6x
    1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0,  // 7x
    0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0,  // 8x
    0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0,  // 9x
    0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0,  // Ax
    0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0,  // Bx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,  // Cx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Dx
    0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // Ex
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // Fx
};
// clang-format on

// Q after an instruction is F & its entry in a flags mask: kWrites (0xFF)
// for the instructions that write F, 0 for the rest.
constexpr uint8_t kWrites = 0xFF;

// Unprefixed opcodes that write F: INC/DEC r, the A rotates, DAA, CPL, SCF,
// CCF, ADD HL,rr, the ALU group and ALU n. POP AF and EX AF,AF' load F but
// do not count. A DD/FD instruction uses its unprefixed opcode's entry.
// clang-format off
inline constexpr OpcodeTable kMainFlagsMask = {
//    x0    x1    x2    x3    x4    x5    x6    x7    x8    x9    xA    xB    xC    xD    xE    xF
       0,    0,    0,    0, 0xFF, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF, 0xFF,    0, 0xFF,  // 0x
       0,    0,    0,    0, 0xFF, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF, 0xFF,    0, 0xFF,  // 1x
       0,    0,    0,    0, 0xFF, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF, 0xFF,    0, 0xFF,  // 2x
       0,    0,    0,    0, 0xFF, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF, 0xFF,    0, 0xFF,  // 3x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 4x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 5x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 6x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 7x
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 8x
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 9x
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // Ax
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // Bx
       0,    0,    0,    0,    0,    0, 0xFF,    0,    0,    0,    0,    0,    0,    0, 0xFF,    0,  // Cx
       0,    0,    0,    0,    0,    0, 0xFF,    0,    0,    0,    0,    0,    0,    0, 0xFF,    0,  // Dx
       0,    0,    0,    0,    0,    0, 0xFF,    0,    0,    0,    0,    0,    0,    0, 0xFF,    0,  // Ex
       0,    0,    0,    0,    0,    0, 0xFF,    0,    0,    0,    0,    0,    0,    0, 0xFF,    0,  // Fx
};

// ED opcodes that write F: IN r,(C), ADC/SBC HL, NEG, LD A,I, LD A,R, RRD,
// RLD and the block instructions.
inline constexpr OpcodeTable kEDFlagsMask = {
//    x0    x1    x2    x3    x4    x5    x6    x7    x8    x9    xA    xB    xC    xD    xE    xF
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 0x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 1x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 2x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 3x
    0xFF,    0, 0xFF,    0, 0xFF,    0,    0,    0, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0,    0,  // 4x
    0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF,  // 5x
    0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0, 0xFF,  // 6x
    0xFF,    0, 0xFF,    0, 0xFF,    0,    0,    0, 0xFF,    0, 0xFF,    0, 0xFF,    0,    0,    0,  // 7x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 8x
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // 9x
    0xFF, 0xFF, 0xFF, 0xFF,    0,    0,    0,    0, 0xFF, 0xFF, 0xFF, 0xFF,    0,    0,    0,    0,  // Ax
    0xFF, 0xFF, 0xFF, 0xFF,    0,    0,    0,    0, 0xFF, 0xFF, 0xFF, 0xFF,    0,    0,    0,    0,  // Bx
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // Cx
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // Dx
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // Ex
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  // Fx
};
// clang-format on

}  // namespace z80
