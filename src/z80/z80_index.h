// The DD and FD groups: the unprefixed instructions with IX or IY (here
// `xy`) in place of HL, (IX+d) in place of (HL), and the undocumented halves
// IXH/IXL/IYH/IYL (XH/XL below) in place of H and L, except where the
// instruction also names (IX+d) (LD H,(IX+d) loads the real H). DD CB d op
// works on (IX+d); its undocumented forms with a register field other than 6
// also store the result into that register (the real H and L for 4 and 5).
//
// An opcode that does not use HL (kUsesHL) never comes here: the run loop
// treats the prefix as 4 T-states in front of it. MEMPTR takes the address
// of every (IX+d) access.
//
// Entered and answering like the CB group (z80_cb.h); included by the run
// loop (z80_exec.cpp) alone.
#pragma once

#include "z80_alu.h"
#include "z80_cpu.h"
#include "z80_opcodes.h"

namespace z80 {
namespace index {

Z80_INLINE uint8_t high(uint16_t xy) { return uint8_t(xy >> 8); }
Z80_INLINE uint8_t low(uint16_t xy) { return uint8_t(xy); }
Z80_INLINE void setHigh(uint16_t& xy, uint8_t v) { xy = uint16_t((xy & 0x00FF) | v << 8); }
Z80_INLINE void setLow(uint16_t& xy, uint8_t v) { xy = uint16_t((xy & 0xFF00) | v); }

// Fetches the displacement d and returns IX+d / IY+d.
Z80_INLINE uint16_t indexAddress(Fetch& fetch, uint16_t xy) {
    const int8_t displacement = int8_t(fetch.imm8());
    cpu.wz = uint16_t(xy + displacement);
    return cpu.wz;
}

// DD CB d op / FD CB d op: d comes before the opcode, neither is an opcode
// fetch (R counts only DD and CB).
Z80_INLINE unsigned execIndexedCB(Fetch& fetch, uint16_t xy, unsigned budget) {
    fetch.opcode();  // CB
    const uint16_t address = indexAddress(fetch, xy);
    const uint8_t op = fetch.imm8();
    const bool isBit = (op & 0xC0) == 0x40;
    const unsigned cycles = isBit ? 20 : 23;
    if (cycles > budget) return kDoesNotFit;
    const uint8_t v = readByte(address);
    if (isBit) {
        bitTest((op >> 3) & 7, v, uint8_t(address >> 8));
    } else {
        const uint8_t result = cbResult(op, v);
        writeByte(address, result);
        if (uint8_t* const reg = registerIn(op & 7)) *reg = result;
    }
    cpu.q = op < 0x80 ? cpu.f : 0;
    return cycles;
}

}  // namespace index

// DD/FD with `xy` IX or IY, for a next opcode that uses HL (kUsesHL).
Z80_INLINE unsigned execIndexed(Fetch& fetch, uint16_t& xy, unsigned budget) {
    using namespace index;
    if (fetch.peek() == 0xCB) return execIndexedCB(fetch, xy, budget);
    const uint8_t op = fetch.opcode();
    const unsigned cycles = kIndexCycles[op];
    if (cycles > budget) return kDoesNotFit;
    // clang-format off
    switch (op) {
    case 0x09: xy = add16(xy, cpu.bc()); break;                 // ADD XY,BC
    case 0x19: xy = add16(xy, cpu.de()); break;                 // ADD XY,DE
    case 0x29: xy = add16(xy, xy); break;                       // ADD XY,XY
    case 0x39: xy = add16(xy, cpu.sp); break;                   // ADD XY,SP
    case 0x21: xy = fetch.imm16(); break;                       // LD XY,nn
    case 0x22: storeWordAt(fetch.imm16(), xy); break;           // LD (nn),XY
    case 0x2A: xy = loadWordAt(fetch.imm16()); break;           // LD XY,(nn)
    case 0x23: ++xy; break;                                     // INC XY
    case 0x2B: --xy; break;                                     // DEC XY
    case 0x24: setHigh(xy, inc8(high(xy))); break;              // INC XH
    case 0x25: setHigh(xy, dec8(high(xy))); break;              // DEC XH
    case 0x26: setHigh(xy, fetch.imm8()); break;                // LD XH,n
    case 0x2C: setLow(xy, inc8(low(xy))); break;                // INC XL
    case 0x2D: setLow(xy, dec8(low(xy))); break;                // DEC XL
    case 0x2E: setLow(xy, fetch.imm8()); break;                 // LD XL,n
    case 0x34: modifyAt(indexAddress(fetch, xy), inc8); break;  // INC (XY+d)
    case 0x35: modifyAt(indexAddress(fetch, xy), dec8); break;  // DEC (XY+d)
    case 0x36: {                                                // LD (XY+d),n
        const uint16_t address = indexAddress(fetch, xy);
        writeByte(address, fetch.imm8());
        break;
    }
    case 0x44: cpu.b = high(xy); break;                         // LD B,XH
    case 0x45: cpu.b = low(xy); break;                          // LD B,XL
    case 0x46: cpu.b = readByte(indexAddress(fetch, xy)); break; // LD B,(XY+d)
    case 0x4C: cpu.c = high(xy); break;                         // LD C,XH
    case 0x4D: cpu.c = low(xy); break;                          // LD C,XL
    case 0x4E: cpu.c = readByte(indexAddress(fetch, xy)); break; // LD C,(XY+d)
    case 0x54: cpu.d = high(xy); break;                         // LD D,XH
    case 0x55: cpu.d = low(xy); break;                          // LD D,XL
    case 0x56: cpu.d = readByte(indexAddress(fetch, xy)); break; // LD D,(XY+d)
    case 0x5C: cpu.e = high(xy); break;                         // LD E,XH
    case 0x5D: cpu.e = low(xy); break;                          // LD E,XL
    case 0x5E: cpu.e = readByte(indexAddress(fetch, xy)); break; // LD E,(XY+d)
    case 0x60: setHigh(xy, cpu.b); break;                       // LD XH,B
    case 0x61: setHigh(xy, cpu.c); break;                       // LD XH,C
    case 0x62: setHigh(xy, cpu.d); break;                       // LD XH,D
    case 0x63: setHigh(xy, cpu.e); break;                       // LD XH,E
    case 0x64: break;                                           // LD XH,XH
    case 0x65: setHigh(xy, low(xy)); break;                     // LD XH,XL
    case 0x66: cpu.h = readByte(indexAddress(fetch, xy)); break; // LD H,(XY+d)
    case 0x67: setHigh(xy, cpu.a); break;                       // LD XH,A
    case 0x68: setLow(xy, cpu.b); break;                        // LD XL,B
    case 0x69: setLow(xy, cpu.c); break;                        // LD XL,C
    case 0x6A: setLow(xy, cpu.d); break;                        // LD XL,D
    case 0x6B: setLow(xy, cpu.e); break;                        // LD XL,E
    case 0x6C: setLow(xy, high(xy)); break;                     // LD XL,XH
    case 0x6D: break;                                           // LD XL,XL
    case 0x6E: cpu.l = readByte(indexAddress(fetch, xy)); break; // LD L,(XY+d)
    case 0x6F: setLow(xy, cpu.a); break;                        // LD XL,A
    case 0x70: writeByte(indexAddress(fetch, xy), cpu.b); break; // LD (XY+d),B
    case 0x71: writeByte(indexAddress(fetch, xy), cpu.c); break; // LD (XY+d),C
    case 0x72: writeByte(indexAddress(fetch, xy), cpu.d); break; // LD (XY+d),D
    case 0x73: writeByte(indexAddress(fetch, xy), cpu.e); break; // LD (XY+d),E
    case 0x74: writeByte(indexAddress(fetch, xy), cpu.h); break; // LD (XY+d),H
    case 0x75: writeByte(indexAddress(fetch, xy), cpu.l); break; // LD (XY+d),L
    case 0x77: writeByte(indexAddress(fetch, xy), cpu.a); break; // LD (XY+d),A
    case 0x7C: cpu.a = high(xy); break;                         // LD A,XH
    case 0x7D: cpu.a = low(xy); break;                          // LD A,XL
    case 0x7E: cpu.a = readByte(indexAddress(fetch, xy)); break; // LD A,(XY+d)
    case 0x84: add8(high(xy)); break;                           // ADD A,XH
    case 0x85: add8(low(xy)); break;                            // ADD A,XL
    case 0x86: add8(readByte(indexAddress(fetch, xy))); break;  // ADD A,(XY+d)
    case 0x8C: adc8(high(xy)); break;                           // ADC A,XH
    case 0x8D: adc8(low(xy)); break;                            // ADC A,XL
    case 0x8E: adc8(readByte(indexAddress(fetch, xy))); break;  // ADC A,(XY+d)
    case 0x94: sub8(high(xy)); break;                           // SUB XH
    case 0x95: sub8(low(xy)); break;                            // SUB XL
    case 0x96: sub8(readByte(indexAddress(fetch, xy))); break;  // SUB (XY+d)
    case 0x9C: sbc8(high(xy)); break;                           // SBC A,XH
    case 0x9D: sbc8(low(xy)); break;                            // SBC A,XL
    case 0x9E: sbc8(readByte(indexAddress(fetch, xy))); break;  // SBC A,(XY+d)
    case 0xA4: and8(high(xy)); break;                           // AND XH
    case 0xA5: and8(low(xy)); break;                            // AND XL
    case 0xA6: and8(readByte(indexAddress(fetch, xy))); break;  // AND (XY+d)
    case 0xAC: xor8(high(xy)); break;                           // XOR XH
    case 0xAD: xor8(low(xy)); break;                            // XOR XL
    case 0xAE: xor8(readByte(indexAddress(fetch, xy))); break;  // XOR (XY+d)
    case 0xB4: or8(high(xy)); break;                            // OR XH
    case 0xB5: or8(low(xy)); break;                             // OR XL
    case 0xB6: or8(readByte(indexAddress(fetch, xy))); break;   // OR (XY+d)
    case 0xBC: cp8(high(xy)); break;                            // CP XH
    case 0xBD: cp8(low(xy)); break;                             // CP XL
    case 0xBE: cp8(readByte(indexAddress(fetch, xy))); break;   // CP (XY+d)
    case 0xE1: xy = pop(); break;                               // POP XY
    case 0xE3: xy = exchangeStackTop(xy); break;                // EX (SP),XY
    case 0xE5: push(xy); break;                                 // PUSH XY
    case 0xE9: fetch.pc = xy; break;                            // JP (XY)
    case 0xF9: cpu.sp = xy; break;                              // LD SP,XY
    default: break;
    }
    // clang-format on
    cpu.q = cpu.f & kMainFlagsMask[op];
    return cycles;
}

}  // namespace z80
