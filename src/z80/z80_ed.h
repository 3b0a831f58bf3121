// The ED group: 16-bit ADC/SBC, port I/O through C, LD (nn),rr and its
// reverse, NEG, RETN/RETI, IM, the I and R transfers, RRD/RLD and the block
// instructions; the undocumented aliases (NEG, RETN, IM at their mirror
// opcodes), IN F,(C) and OUT (C),0. Every other ED opcode is a hole that
// costs 8 T-states and does nothing else.
//
// A repeating block instruction runs one repetition per step: while it
// repeats, PC goes back onto the instruction (the ED byte), it costs 21
// T-states instead of 16, and the flags show bits 13 and 11 of PC in bits 5
// and 3 (the I/O forms also rework H and P/V), as the chip does when it
// reloads PC. Whether CPIR/CPDR repeat depends on the byte compared, so with
// 16-20 T-states left that byte is read before the step gives up.
//
// Entered and answering like the CB group (z80_cb.h); included by the run
// loop (z80_exec.cpp) alone.
#pragma once

#include "z80_alu.h"
#include "z80_cpu.h"
#include "z80_opcodes.h"

namespace z80 {
namespace ed {

Z80_INLINE uint8_t inFromC() {
    const uint8_t v = portIn(cpu.c);
    cpu.wz = uint16_t(cpu.bc() + 1);
    cpu.f = uint8_t((cpu.f & CF) | kSZXYP[v]);
    return v;
}
Z80_INLINE void outToC(uint8_t v) {
    portOut(cpu.c, v);
    cpu.wz = uint16_t(cpu.bc() + 1);
}

// LD A,I and LD A,R: P/V shows IFF2.
Z80_INLINE void loadAFrom(uint8_t v) {
    cpu.a = v;
    cpu.f = uint8_t((cpu.f & CF) | kSZXY[v] | (cpu.iff2 ? PF : 0));
}

Z80_INLINE void returnFromInterrupt(Fetch& fetch) {  // RETN, RETI and the aliases
    cpu.iff1 = cpu.iff2;
    fetch.ret();
}

Z80_INLINE void rotateDigitRight() {  // RRD
    const uint16_t hl = cpu.hl();
    const uint8_t v = readByte(hl);
    writeByte(hl, uint8_t(cpu.a << 4 | v >> 4));
    cpu.a = uint8_t((cpu.a & 0xF0) | (v & 0x0F));
    cpu.f = uint8_t((cpu.f & CF) | kSZXYP[cpu.a]);
    cpu.wz = uint16_t(hl + 1);
}
Z80_INLINE void rotateDigitLeft() {  // RLD
    const uint16_t hl = cpu.hl();
    const uint8_t v = readByte(hl);
    writeByte(hl, uint8_t(v << 4 | (cpu.a & 0x0F)));
    cpu.a = uint8_t((cpu.a & 0xF0) | (v >> 4));
    cpu.f = uint8_t((cpu.f & CF) | kSZXYP[cpu.a]);
    cpu.wz = uint16_t(hl + 1);
}

// --- block instructions: one repetition, `step` +1 for the I forms, -1 for D

Z80_INLINE void loadStep(int step) {  // LDI, LDD
    const uint8_t v = readByte(cpu.hl());
    writeByte(cpu.de(), v);
    cpu.setHL(uint16_t(cpu.hl() + step));
    cpu.setDE(uint16_t(cpu.de() + step));
    cpu.setBC(uint16_t(cpu.bc() - 1));
    const unsigned n = v + cpu.a;
    cpu.f = uint8_t((cpu.f & (SF | ZF | CF)) | (cpu.bc() ? PF : 0) | (n & XF) | ((n << 4) & YF));
}

Z80_INLINE void compareStep(uint8_t v, int step) {  // CPI, CPD with the byte at (HL)
    const unsigned r = cpu.a - v;
    const unsigned half = (cpu.a ^ v ^ r) & HF;
    const unsigned n = r - (half >> 4);
    cpu.setHL(uint16_t(cpu.hl() + step));
    cpu.setBC(uint16_t(cpu.bc() - 1));
    cpu.wz = uint16_t(cpu.wz + step);
    cpu.f = uint8_t((cpu.f & CF) | NF | (kSZXY[r & 0xFF] & (SF | ZF)) | half | (cpu.bc() ? PF : 0) | (n & XF) |
                    ((n << 4) & YF));
}

// INI/IND/OUTI/OUTD flags: from B after its decrement, the byte moved and
// k = that byte plus C+-1 (input) or L (output).
Z80_INLINE void ioFlags(uint8_t v, unsigned k) {
    cpu.f = uint8_t(kSZXY[cpu.b] | ((v >> 6) & NF) | (k > 0xFF ? HF | CF : 0) | (kSZXYP[(k & 7) ^ cpu.b] & PF));
}

Z80_INLINE uint8_t inputStep(int step) {  // INI, IND
    const uint8_t v = portIn(cpu.c);
    cpu.wz = uint16_t(cpu.bc() + step);
    --cpu.b;
    writeByte(cpu.hl(), v);
    cpu.setHL(uint16_t(cpu.hl() + step));
    ioFlags(v, v + uint8_t(cpu.c + step));
    return v;
}

Z80_INLINE uint8_t outputStep(int step) {  // OUTI, OUTD
    const uint8_t v = readByte(cpu.hl());
    --cpu.b;
    cpu.wz = uint16_t(cpu.bc() + step);
    portOut(cpu.c, v);
    cpu.setHL(uint16_t(cpu.hl() + step));
    ioFlags(v, v + cpu.l);
    return v;
}

// PC back onto the instruction; bits 5 and 3 of F from PC's high byte.
Z80_INLINE void repeatAt(Fetch& fetch, uint16_t start) {
    fetch.pc = start;
    cpu.wz = uint16_t(start + 1);
    cpu.f = uint8_t((cpu.f & ~(XF | YF)) | ((start >> 8) & (XF | YF)));
}

// The I/O forms also rework H and P/V while repeating.
Z80_INLINE void repeatIOAt(Fetch& fetch, uint16_t start, uint8_t v) {
    repeatAt(fetch, start);
    uint8_t flags = cpu.f;
    if (flags & CF) {
        const bool down = v & 0x80;
        const uint8_t nextB = uint8_t(down ? cpu.b - 1 : cpu.b + 1);
        flags ^= uint8_t(kSZXYP[nextB & 7] & PF) ^ PF;
        const bool halfCarry = down ? (cpu.b & 0x0F) == 0x00 : (cpu.b & 0x0F) == 0x0F;
        flags = uint8_t((flags & ~HF) | (halfCarry ? HF : 0));
    } else {
        flags ^= uint8_t(kSZXYP[cpu.b & 7] & PF) ^ PF;
    }
    cpu.f = flags;
}

}  // namespace ed

// A block instruction that repeats takes kRepeat more T-states, if they fit.
#define REPEAT_IF(condition)                     \
    const bool repeats = (condition);            \
    if (repeats) {                               \
        cycles += kRepeat;                       \
        if (cycles > budget) return kDoesNotFit; \
    }

Z80_INLINE unsigned execED(Fetch& fetch, unsigned budget) {
    using namespace ed;
    const uint8_t op = fetch.opcode();
    const uint16_t start = uint16_t(fetch.pc - 2);
    unsigned cycles = kEDCycles[op];
    if (cycles > budget) return kDoesNotFit;
    // clang-format off
    switch (op) {
    case 0x40: cpu.b = inFromC(); break;                        // IN B,(C)
    case 0x48: cpu.c = inFromC(); break;                        // IN C,(C)
    case 0x50: cpu.d = inFromC(); break;                        // IN D,(C)
    case 0x58: cpu.e = inFromC(); break;                        // IN E,(C)
    case 0x60: cpu.h = inFromC(); break;                        // IN H,(C)
    case 0x68: cpu.l = inFromC(); break;                        // IN L,(C)
    case 0x70: inFromC(); break;                                // IN F,(C): flags only
    case 0x78: cpu.a = inFromC(); break;                        // IN A,(C)

    case 0x41: outToC(cpu.b); break;                            // OUT (C),B
    case 0x49: outToC(cpu.c); break;                            // OUT (C),C
    case 0x51: outToC(cpu.d); break;                            // OUT (C),D
    case 0x59: outToC(cpu.e); break;                            // OUT (C),E
    case 0x61: outToC(cpu.h); break;                            // OUT (C),H
    case 0x69: outToC(cpu.l); break;                            // OUT (C),L
    case 0x71: outToC(0); break;                                // OUT (C),0
    case 0x79: outToC(cpu.a); break;                            // OUT (C),A

    case 0x42: cpu.setHL(sbc16(cpu.hl(), cpu.bc())); break;     // SBC HL,BC
    case 0x52: cpu.setHL(sbc16(cpu.hl(), cpu.de())); break;     // SBC HL,DE
    case 0x62: cpu.setHL(sbc16(cpu.hl(), cpu.hl())); break;     // SBC HL,HL
    case 0x72: cpu.setHL(sbc16(cpu.hl(), cpu.sp)); break;       // SBC HL,SP
    case 0x4A: cpu.setHL(adc16(cpu.hl(), cpu.bc())); break;     // ADC HL,BC
    case 0x5A: cpu.setHL(adc16(cpu.hl(), cpu.de())); break;     // ADC HL,DE
    case 0x6A: cpu.setHL(adc16(cpu.hl(), cpu.hl())); break;     // ADC HL,HL
    case 0x7A: cpu.setHL(adc16(cpu.hl(), cpu.sp)); break;       // ADC HL,SP

    case 0x43: storeWordAt(fetch.imm16(), cpu.bc()); break;     // LD (nn),BC
    case 0x53: storeWordAt(fetch.imm16(), cpu.de()); break;     // LD (nn),DE
    case 0x63: storeWordAt(fetch.imm16(), cpu.hl()); break;     // LD (nn),HL
    case 0x73: storeWordAt(fetch.imm16(), cpu.sp); break;       // LD (nn),SP
    case 0x4B: cpu.setBC(loadWordAt(fetch.imm16())); break;     // LD BC,(nn)
    case 0x5B: cpu.setDE(loadWordAt(fetch.imm16())); break;     // LD DE,(nn)
    case 0x6B: cpu.setHL(loadWordAt(fetch.imm16())); break;     // LD HL,(nn)
    case 0x7B: cpu.sp = loadWordAt(fetch.imm16()); break;       // LD SP,(nn)

    case 0x44: case 0x4C: case 0x54: case 0x5C:
    case 0x64: case 0x6C: case 0x74: case 0x7C: neg(); break;   // NEG
    case 0x45: case 0x4D: case 0x55: case 0x5D:
    case 0x65: case 0x6D: case 0x75: case 0x7D:                 // RETN, RETI (4D)
        returnFromInterrupt(fetch); break;
    case 0x46: case 0x4E: case 0x66: case 0x6E: cpu.im = 0; break;  // IM 0
    case 0x56: case 0x76: cpu.im = 1; break;                    // IM 1
    case 0x5E: case 0x7E: cpu.im = 2; break;                    // IM 2

    case 0x47: cpu.i = cpu.a; break;                            // LD I,A
    case 0x4F: fetch.r = cpu.a; cpu.r7 = cpu.a & 0x80; break;   // LD R,A
    case 0x57: loadAFrom(cpu.i); break;                         // LD A,I
    case 0x5F: loadAFrom(uint8_t((fetch.r & 0x7F) | cpu.r7)); break; // LD A,R
    case 0x67: rotateDigitRight(); break;                       // RRD
    case 0x6F: rotateDigitLeft(); break;                        // RLD

    case 0xA0: loadStep(+1); break;                             // LDI
    case 0xA8: loadStep(-1); break;                             // LDD
    case 0xB0: case 0xB8: {                                     // LDIR, LDDR
        REPEAT_IF(cpu.bc() != 1);
        loadStep(op == 0xB0 ? +1 : -1);
        if (repeats) repeatAt(fetch, start);
        break;
    }
    case 0xA1: compareStep(readByte(cpu.hl()), +1); break;      // CPI
    case 0xA9: compareStep(readByte(cpu.hl()), -1); break;      // CPD
    case 0xB1: case 0xB9: {                                     // CPIR, CPDR
        const uint8_t v = readByte(cpu.hl());
        REPEAT_IF(cpu.bc() != 1 && cpu.a != v);
        compareStep(v, op == 0xB1 ? +1 : -1);
        if (repeats) repeatAt(fetch, start);
        break;
    }
    case 0xA2: inputStep(+1); break;                            // INI
    case 0xAA: inputStep(-1); break;                            // IND
    case 0xB2: case 0xBA: {                                     // INIR, INDR
        REPEAT_IF(cpu.b != 1);
        const uint8_t v = inputStep(op == 0xB2 ? +1 : -1);
        if (repeats) repeatIOAt(fetch, start, v);
        break;
    }
    case 0xA3: outputStep(+1); break;                           // OUTI
    case 0xAB: outputStep(-1); break;                           // OUTD
    case 0xB3: case 0xBB: {                                     // OTIR, OTDR
        REPEAT_IF(cpu.b != 1);
        const uint8_t v = outputStep(op == 0xB3 ? +1 : -1);
        if (repeats) repeatIOAt(fetch, start, v);
        break;
    }
    default: break;                                             // holes, ED 77, ED 7F
    }
    // clang-format on
    cpu.q = cpu.f & kEDFlagsMask[op];
    return cycles;
}

#undef REPEAT_IF

}  // namespace z80
