// Per-opcode data of the Z80 core: T-states and whether an instruction
// writes the flags (which sets Q), for every prefix group.
//
// Costs are those of the Zilog manual. A conditional instruction is listed
// with its cost when the condition fails; the instruction adds the extra
// T-states (kTaken...) itself when it branches or repeats. A prefix byte is
// listed at 4, the cost of its own opcode fetch.
#pragma once

#include <array>
#include <cstdint>

namespace z80 {

using OpcodeTable = std::array<uint8_t, 256>;

// Extra T-states of a branch taken or a block instruction repeating.
constexpr unsigned kTakenJR = 5;      // JR cc, DJNZ
constexpr unsigned kTakenRet = 6;     // RET cc
constexpr unsigned kTakenCall = 7;    // CALL cc
constexpr unsigned kRepeat = 5;       // LDIR, CPIR, INIR, OTIR and the D forms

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
// clang-format on

// Q after an instruction is F & its entry here: 0xFF for the instructions
// that write F, 0 for the rest.
constexpr uint8_t kWrites = 0xFF;

// Unprefixed opcodes that write F: INC/DEC r, the A rotates, DAA, CPL, SCF,
// CCF, ADD HL,rr, the ALU group and ALU n. POP AF and EX AF,AF' load F but
// do not count.
inline constexpr OpcodeTable kMainFlagsMask = [] {
    OpcodeTable t{};
    for (unsigned op = 0; op < 256; ++op) {
        const unsigned low3 = op & 7;
        if (op < 0x40)
            t[op] = (low3 == 4 || low3 == 5 || low3 == 7 || (op & 0x0F) == 9) ? kWrites : 0;
        else if (op >= 0x80 && op < 0xC0)
            t[op] = kWrites;
        else
            t[op] = (op >= 0xC0 && low3 == 6) ? kWrites : 0;
    }
    return t;
}();

// ED opcodes that write F: IN r,(C), ADC/SBC HL, NEG, LD A,I, LD A,R, RRD,
// RLD and the block instructions.
inline constexpr OpcodeTable kEDFlagsMask = [] {
    OpcodeTable t{};
    for (unsigned op = 0x40; op < 0x80; ++op) {
        const unsigned low3 = op & 7;
        const bool writes = low3 == 0 || low3 == 2 || low3 == 4 || op == 0x57 || op == 0x5F || op == 0x67 || op == 0x6F;
        t[op] = writes ? kWrites : 0;
    }
    for (unsigned op = 0xA0; op < 0xC0; ++op) t[op] = (op & 7) < 4 ? kWrites : 0;
    return t;
}();

// Unprefixed opcodes whose meaning a DD or FD prefix changes: those naming
// H, L, HL or (HL), except EX DE,HL and the HL-less HALT. CB is here too
// (DD CB d op). For the rest the prefix only adds its 4 T-states.
inline constexpr OpcodeTable kUsesHL = [] {
    OpcodeTable t{};
    for (unsigned op : {0x09, 0x19, 0x29, 0x39, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2A, 0x2B, 0x2C, 0x2D,
                        0x2E, 0x34, 0x35, 0x36, 0xCB, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9})
        t[op] = 1;
    for (unsigned op = 0x40; op < 0xC0; ++op) {
        const unsigned dst = (op >> 3) & 7, src = op & 7;
        const bool names = dst == 4 || dst == 5 || dst == 6 || src == 4 || src == 5 || src == 6;
        if (op >= 0x80)
            t[op] = src == 4 || src == 5 || src == 6;
        else
            t[op] = names && op != 0x76;
    }
    return t;
}();

// DD/FD group: 4 more than the unprefixed form; an (HL) operand becoming
// (IX+d) costs 12 more (8 for the displacement, 4 for the add), except
// LD (IX+d),n, whose displacement add overlaps the operand fetch (9 more).
inline constexpr OpcodeTable kIndexCycles = [] {
    OpcodeTable t{};
    for (unsigned op = 0; op < 256; ++op) {
        unsigned cycles = kMainCycles[op] + 4u;
        const bool memoryOperand = (op >= 0x40 && op < 0xC0 && op != 0x76 &&
                                    ((op & 7) == 6 || (op < 0x80 && ((op >> 3) & 7) == 6))) ||
                                   op == 0x34 || op == 0x35;
        if (memoryOperand) cycles = kMainCycles[op] + 12u;
        if (op == 0x36) cycles = kMainCycles[op] + 9u;
        t[op] = uint8_t(cycles);
    }
    return t;
}();

}  // namespace z80
