// The CB group: rotates and shifts (SLL included), BIT, RES and SET on a
// register or (HL).
//
// The group is regular, so it is decoded by fields rather than case by
// case: bits 6-7 choose rotate/shift, BIT, RES or SET, bits 3-5 the kind or
// the bit number, bits 0-2 the operand (B C D E H L (HL) A). BIT n,(HL)
// takes flag bits 3 and 5 from MEMPTR's high byte.
//
// Like every prefix group, execCB is entered with the prefix fetched and the
// T-states of earlier prefixes already taken from `budget`; it returns the
// T-states of the instruction from its own prefix on, or kDoesNotFit having
// changed nothing but the fetch position (which the run loop restores).
// Included by the run loop (z80_exec.cpp) alone.
#pragma once

#include "z80_alu.h"
#include "z80_cpu.h"

namespace z80 {

Z80_INLINE unsigned cbCost(uint8_t op) {
    if ((op & 7) != kMemoryOperand) return 8;
    return (op & 0xC0) == 0x40 ? 12 : 15;  // BIT n,(HL) only reads
}

Z80_INLINE unsigned execCB(Fetch& fetch, unsigned budget) {
    const uint8_t op = fetch.opcode();
    const unsigned cycles = cbCost(op);
    if (cycles > budget) return kDoesNotFit;
    const unsigned y = (op >> 3) & 7, z = op & 7;
    const bool isBit = (op & 0xC0) == 0x40;
    if (uint8_t* const operand = registerIn(z)) {
        uint8_t& reg = *operand;
        if (isBit)
            bitTest(y, reg, reg);
        else
            reg = cbResult(op, reg);
    } else {  // (HL)
        const uint16_t hl = cpu.hl();
        const uint8_t v = readByte(hl);
        if (isBit)
            bitTest(y, v, uint8_t(cpu.wz >> 8));
        else
            writeByte(hl, cbResult(op, v));
    }
    cpu.q = op < 0x80 ? cpu.f : 0;  // RES and SET leave F alone
    return cycles;
}

}  // namespace z80
