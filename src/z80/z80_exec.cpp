// The run loop of the Z80 core (mz80exec) and the unprefixed instructions.
//
// One pass of the loop is one step: an instruction with all its prefixes,
// or one repetition of a repeating block instruction. Before a step changes
// anything it checks that its cost fits in what is left of the budget; a
// step that does not fit leaves PC and R as they were and ends the call,
// and what is left of the budget is dropped. A conditional instruction
// checks again once it knows that it branches. A DD/FD prefix in front of
// an instruction that does not use HL adds its 4 T-states and goes round
// the dispatch again with the instruction it modifies (so chained prefixes
// count each one). The CB, ED and DD/FD groups live in their own headers
// (z80_cb.h, z80_ed.h, z80_index.h), are inlined here and report their cost
// back.
//
// While the loop runs, PC and R live in a local Fetch (z80_cpu.h), which
// the prefix groups fetch through as well.
//
// Q: after every step the core keeps the flags that step wrote (or 0);
// SCF and CCF read what the step before them left.
#include "z80_alu.h"
#include "z80_cb.h"
#include "z80_cpu.h"
#include "z80_ed.h"
#include "z80_index.h"
#include "z80_opcodes.h"

namespace z80 {
namespace {

// LD A,(rr) / LD A,(nn) and LD (rr),A / LD (nn),A with their MEMPTR.
void loadA(uint16_t address) {
    cpu.a = readByte(address);
    cpu.wz = uint16_t(address + 1);
}
void storeA(uint16_t address) {
    writeByte(address, cpu.a);
    cpu.wz = uint16_t(cpu.a << 8 | ((address + 1) & 0xFF));
}

void outImmediate(uint8_t port) {
    portOut(port, cpu.a);
    cpu.wz = uint16_t(cpu.a << 8 | ((port + 1) & 0xFF));
}
void inImmediate(uint8_t port) {
    cpu.wz = uint16_t((cpu.a << 8 | port) + 1);
    cpu.a = portIn(port);
}

void exchangeAF() {
    const uint16_t af = cpu.af();
    cpu.setAF(cpu.af2);
    cpu.af2 = af;
}
void exchangeDEHL() {
    const uint16_t de = cpu.de();
    cpu.setDE(cpu.hl());
    cpu.setHL(de);
}
void exchangeAll() {
    const uint16_t bc = cpu.bc(), de = cpu.de(), hl = cpu.hl();
    cpu.setBC(cpu.bc2);
    cpu.setDE(cpu.de2);
    cpu.setHL(cpu.hl2);
    cpu.bc2 = bc;
    cpu.de2 = de;
    cpu.hl2 = hl;
}

}  // namespace
}  // namespace z80

using namespace z80;

// A branch or repeat that turns out to cost more: take the extra T-states,
// or give up the step if they do not fit.
#define TAKE(extra)                    \
    do {                               \
        t += (extra);                  \
        if (t > left) goto doesNotFit; \
    } while (0)
#define JR_IF(condition)      \
    if (condition) {          \
        TAKE(kTakenJR);       \
        fetch.jumpRelative(); \
    } else                    \
        ++fetch.pc
#define DJNZ()             \
    do {                   \
        JR_IF(cpu.b != 1); \
        --cpu.b;           \
    } while (0)
#define CALL_IF(condition)         \
    if (condition) {               \
        TAKE(kTakenCall);          \
        fetch.call(fetch.imm16()); \
    } else                         \
        cpu.wz = fetch.imm16()
#define RET_IF(condition) \
    if (condition) {      \
        TAKE(kTakenRet);  \
        fetch.ret();      \
    }
// A prefix group ran (or declined) the instruction and reported its cost.
#define PREFIX(groupCost)                                \
    do {                                                 \
        const unsigned groupResult = (groupCost);        \
        if (groupResult == kDoesNotFit) goto doesNotFit; \
        t = prefixCost + groupResult;                    \
        goto stepDone;                                   \
    } while (0)
// DD/FD: the index group runs the instruction, or the prefix only adds its
// 4 T-states to the next opcode, which is dispatched again.
#define INDEX_PREFIX(xy)                                   \
    do {                                                   \
        if (!kUsesHL[fetch.peek()]) {                      \
            prefixCost += 4;                               \
            op = fetch.opcode();                           \
            goto dispatch;                                 \
        }                                                  \
        PREFIX(execIndexed(fetch, xy, left - prefixCost)); \
    } while (0)

namespace {

// The plain run loop asks nothing; its instantiation compiles the checks
// away, so mz80exec is the loop as it would be without them.
struct NoProbe {
    static constexpr bool kChecks = false;
};

// The debugger's: a Z80Probe asked around every step, with PC and R
// written back first so that the probe sees the CPU as it stands.
struct AskedProbe {
    static constexpr bool kChecks = true;
    Z80Probe& probe;
};

Z80Probe* activeProbe = nullptr;

template <class Probe>
uint32_t runLoop(uint32_t cycles, Probe& probe) {
    if (cpu.halted) return 0x80000000u;
    uint32_t left = cycles;
    Fetch fetch{cpu.base, cpu.pc, cpu.r};

    for (;;) {
        const uint16_t start = fetch.pc;
        // A step that cannot fit is not asked about: it does not run in this
        // call, so a stop before it would be reported twice. (The opcode's
        // own cost is a lower bound of the step's.)
        if constexpr (Probe::kChecks) {
            cpu.pc = fetch.pc;
            cpu.r = fetch.r;
            if (kMainCycles[fetch.peek()] <= left && probe.probe.stopBefore({start, start, cpu.sp, cycles - left}))
                break;
        }
        const uint8_t startR = fetch.r;
        const uint8_t lastQ = cpu.q;
        unsigned prefixCost = 0;
        unsigned t;
        uint8_t op = fetch.opcode();
    dispatch:
        t = kMainCycles[op] + prefixCost;
        if (t > left) goto doesNotFit;
        // clang-format off
        switch (op) {
        case 0x00: break;                                       // NOP
        case 0x01: cpu.setBC(fetch.imm16()); break;             // LD BC,nn
        case 0x02: storeA(cpu.bc()); break;                     // LD (BC),A
        case 0x03: cpu.setBC(uint16_t(cpu.bc() + 1)); break;    // INC BC
        case 0x04: cpu.b = inc8(cpu.b); break;                  // INC B
        case 0x05: cpu.b = dec8(cpu.b); break;                  // DEC B
        case 0x06: cpu.b = fetch.imm8(); break;                 // LD B,n
        case 0x07: rlca(); break;                               // RLCA
        case 0x08: exchangeAF(); break;                         // EX AF,AF'
        case 0x09: cpu.setHL(add16(cpu.hl(), cpu.bc())); break; // ADD HL,BC
        case 0x0A: loadA(cpu.bc()); break;                      // LD A,(BC)
        case 0x0B: cpu.setBC(uint16_t(cpu.bc() - 1)); break;    // DEC BC
        case 0x0C: cpu.c = inc8(cpu.c); break;                  // INC C
        case 0x0D: cpu.c = dec8(cpu.c); break;                  // DEC C
        case 0x0E: cpu.c = fetch.imm8(); break;                 // LD C,n
        case 0x0F: rrca(); break;                               // RRCA
        case 0x10: DJNZ(); break;                               // DJNZ e
        case 0x11: cpu.setDE(fetch.imm16()); break;             // LD DE,nn
        case 0x12: storeA(cpu.de()); break;                     // LD (DE),A
        case 0x13: cpu.setDE(uint16_t(cpu.de() + 1)); break;    // INC DE
        case 0x14: cpu.d = inc8(cpu.d); break;                  // INC D
        case 0x15: cpu.d = dec8(cpu.d); break;                  // DEC D
        case 0x16: cpu.d = fetch.imm8(); break;                 // LD D,n
        case 0x17: rla(); break;                                // RLA
        case 0x18: fetch.jumpRelative(); break;                 // JR e
        case 0x19: cpu.setHL(add16(cpu.hl(), cpu.de())); break; // ADD HL,DE
        case 0x1A: loadA(cpu.de()); break;                      // LD A,(DE)
        case 0x1B: cpu.setDE(uint16_t(cpu.de() - 1)); break;    // DEC DE
        case 0x1C: cpu.e = inc8(cpu.e); break;                  // INC E
        case 0x1D: cpu.e = dec8(cpu.e); break;                  // DEC E
        case 0x1E: cpu.e = fetch.imm8(); break;                 // LD E,n
        case 0x1F: rra(); break;                                // RRA
        case 0x20: JR_IF(!(cpu.f & ZF)); break;                 // JR NZ,e
        case 0x21: cpu.setHL(fetch.imm16()); break;             // LD HL,nn
        case 0x22: storeWordAt(fetch.imm16(), cpu.hl()); break; // LD (nn),HL
        case 0x23: cpu.setHL(uint16_t(cpu.hl() + 1)); break;    // INC HL
        case 0x24: cpu.h = inc8(cpu.h); break;                  // INC H
        case 0x25: cpu.h = dec8(cpu.h); break;                  // DEC H
        case 0x26: cpu.h = fetch.imm8(); break;                 // LD H,n
        case 0x27: daa(); break;                                // DAA
        case 0x28: JR_IF(cpu.f & ZF); break;                    // JR Z,e
        case 0x29: cpu.setHL(add16(cpu.hl(), cpu.hl())); break; // ADD HL,HL
        case 0x2A: cpu.setHL(loadWordAt(fetch.imm16())); break; // LD HL,(nn)
        case 0x2B: cpu.setHL(uint16_t(cpu.hl() - 1)); break;    // DEC HL
        case 0x2C: cpu.l = inc8(cpu.l); break;                  // INC L
        case 0x2D: cpu.l = dec8(cpu.l); break;                  // DEC L
        case 0x2E: cpu.l = fetch.imm8(); break;                 // LD L,n
        case 0x2F: cpl(); break;                                // CPL
        case 0x30: JR_IF(!(cpu.f & CF)); break;                 // JR NC,e
        case 0x31: cpu.sp = fetch.imm16(); break;               // LD SP,nn
        case 0x32: storeA(fetch.imm16()); break;                // LD (nn),A
        case 0x33: ++cpu.sp; break;                             // INC SP
        case 0x34: modifyAt(cpu.hl(), inc8); break;             // INC (HL)
        case 0x35: modifyAt(cpu.hl(), dec8); break;             // DEC (HL)
        case 0x36: writeByte(cpu.hl(), fetch.imm8()); break;    // LD (HL),n
        case 0x37: scf(lastQ); break;                           // SCF
        case 0x38: JR_IF(cpu.f & CF); break;                    // JR C,e
        case 0x39: cpu.setHL(add16(cpu.hl(), cpu.sp)); break;   // ADD HL,SP
        case 0x3A: loadA(fetch.imm16()); break;                 // LD A,(nn)
        case 0x3B: --cpu.sp; break;                             // DEC SP
        case 0x3C: cpu.a = inc8(cpu.a); break;                  // INC A
        case 0x3D: cpu.a = dec8(cpu.a); break;                  // DEC A
        case 0x3E: cpu.a = fetch.imm8(); break;                 // LD A,n
        case 0x3F: ccf(lastQ); break;                           // CCF
        case 0x40: break;                                       // LD B,B
        case 0x41: cpu.b = cpu.c; break;                        // LD B,C
        case 0x42: cpu.b = cpu.d; break;                        // LD B,D
        case 0x43: cpu.b = cpu.e; break;                        // LD B,E
        case 0x44: cpu.b = cpu.h; break;                        // LD B,H
        case 0x45: cpu.b = cpu.l; break;                        // LD B,L
        case 0x46: cpu.b = readByte(cpu.hl()); break;           // LD B,(HL)
        case 0x47: cpu.b = cpu.a; break;                        // LD B,A
        case 0x48: cpu.c = cpu.b; break;                        // LD C,B
        case 0x49: break;                                       // LD C,C
        case 0x4A: cpu.c = cpu.d; break;                        // LD C,D
        case 0x4B: cpu.c = cpu.e; break;                        // LD C,E
        case 0x4C: cpu.c = cpu.h; break;                        // LD C,H
        case 0x4D: cpu.c = cpu.l; break;                        // LD C,L
        case 0x4E: cpu.c = readByte(cpu.hl()); break;           // LD C,(HL)
        case 0x4F: cpu.c = cpu.a; break;                        // LD C,A
        case 0x50: cpu.d = cpu.b; break;                        // LD D,B
        case 0x51: cpu.d = cpu.c; break;                        // LD D,C
        case 0x52: break;                                       // LD D,D
        case 0x53: cpu.d = cpu.e; break;                        // LD D,E
        case 0x54: cpu.d = cpu.h; break;                        // LD D,H
        case 0x55: cpu.d = cpu.l; break;                        // LD D,L
        case 0x56: cpu.d = readByte(cpu.hl()); break;           // LD D,(HL)
        case 0x57: cpu.d = cpu.a; break;                        // LD D,A
        case 0x58: cpu.e = cpu.b; break;                        // LD E,B
        case 0x59: cpu.e = cpu.c; break;                        // LD E,C
        case 0x5A: cpu.e = cpu.d; break;                        // LD E,D
        case 0x5B: break;                                       // LD E,E
        case 0x5C: cpu.e = cpu.h; break;                        // LD E,H
        case 0x5D: cpu.e = cpu.l; break;                        // LD E,L
        case 0x5E: cpu.e = readByte(cpu.hl()); break;           // LD E,(HL)
        case 0x5F: cpu.e = cpu.a; break;                        // LD E,A
        case 0x60: cpu.h = cpu.b; break;                        // LD H,B
        case 0x61: cpu.h = cpu.c; break;                        // LD H,C
        case 0x62: cpu.h = cpu.d; break;                        // LD H,D
        case 0x63: cpu.h = cpu.e; break;                        // LD H,E
        case 0x64: break;                                       // LD H,H
        case 0x65: cpu.h = cpu.l; break;                        // LD H,L
        case 0x66: cpu.h = readByte(cpu.hl()); break;           // LD H,(HL)
        case 0x67: cpu.h = cpu.a; break;                        // LD H,A
        case 0x68: cpu.l = cpu.b; break;                        // LD L,B
        case 0x69: cpu.l = cpu.c; break;                        // LD L,C
        case 0x6A: cpu.l = cpu.d; break;                        // LD L,D
        case 0x6B: cpu.l = cpu.e; break;                        // LD L,E
        case 0x6C: cpu.l = cpu.h; break;                        // LD L,H
        case 0x6D: break;                                       // LD L,L
        case 0x6E: cpu.l = readByte(cpu.hl()); break;           // LD L,(HL)
        case 0x6F: cpu.l = cpu.a; break;                        // LD L,A
        case 0x70: writeByte(cpu.hl(), cpu.b); break;           // LD (HL),B
        case 0x71: writeByte(cpu.hl(), cpu.c); break;           // LD (HL),C
        case 0x72: writeByte(cpu.hl(), cpu.d); break;           // LD (HL),D
        case 0x73: writeByte(cpu.hl(), cpu.e); break;           // LD (HL),E
        case 0x74: writeByte(cpu.hl(), cpu.h); break;           // LD (HL),H
        case 0x75: writeByte(cpu.hl(), cpu.l); break;           // LD (HL),L
        case 0x76: cpu.halted = 1; cpu.q = 0; left -= t; goto stop; // HALT: PC stays after
        case 0x77: writeByte(cpu.hl(), cpu.a); break;           // LD (HL),A
        case 0x78: cpu.a = cpu.b; break;                        // LD A,B
        case 0x79: cpu.a = cpu.c; break;                        // LD A,C
        case 0x7A: cpu.a = cpu.d; break;                        // LD A,D
        case 0x7B: cpu.a = cpu.e; break;                        // LD A,E
        case 0x7C: cpu.a = cpu.h; break;                        // LD A,H
        case 0x7D: cpu.a = cpu.l; break;                        // LD A,L
        case 0x7E: cpu.a = readByte(cpu.hl()); break;           // LD A,(HL)
        case 0x7F: break;                                       // LD A,A
        case 0x80: add8(cpu.b); break;                          // ADD A,B
        case 0x81: add8(cpu.c); break;                          // ADD A,C
        case 0x82: add8(cpu.d); break;                          // ADD A,D
        case 0x83: add8(cpu.e); break;                          // ADD A,E
        case 0x84: add8(cpu.h); break;                          // ADD A,H
        case 0x85: add8(cpu.l); break;                          // ADD A,L
        case 0x86: add8(readByte(cpu.hl())); break;             // ADD A,(HL)
        case 0x87: add8(cpu.a); break;                          // ADD A,A
        case 0x88: adc8(cpu.b); break;                          // ADC A,B
        case 0x89: adc8(cpu.c); break;                          // ADC A,C
        case 0x8A: adc8(cpu.d); break;                          // ADC A,D
        case 0x8B: adc8(cpu.e); break;                          // ADC A,E
        case 0x8C: adc8(cpu.h); break;                          // ADC A,H
        case 0x8D: adc8(cpu.l); break;                          // ADC A,L
        case 0x8E: adc8(readByte(cpu.hl())); break;             // ADC A,(HL)
        case 0x8F: adc8(cpu.a); break;                          // ADC A,A
        case 0x90: sub8(cpu.b); break;                          // SUB B
        case 0x91: sub8(cpu.c); break;                          // SUB C
        case 0x92: sub8(cpu.d); break;                          // SUB D
        case 0x93: sub8(cpu.e); break;                          // SUB E
        case 0x94: sub8(cpu.h); break;                          // SUB H
        case 0x95: sub8(cpu.l); break;                          // SUB L
        case 0x96: sub8(readByte(cpu.hl())); break;             // SUB (HL)
        case 0x97: sub8(cpu.a); break;                          // SUB A
        case 0x98: sbc8(cpu.b); break;                          // SBC A,B
        case 0x99: sbc8(cpu.c); break;                          // SBC A,C
        case 0x9A: sbc8(cpu.d); break;                          // SBC A,D
        case 0x9B: sbc8(cpu.e); break;                          // SBC A,E
        case 0x9C: sbc8(cpu.h); break;                          // SBC A,H
        case 0x9D: sbc8(cpu.l); break;                          // SBC A,L
        case 0x9E: sbc8(readByte(cpu.hl())); break;             // SBC A,(HL)
        case 0x9F: sbc8(cpu.a); break;                          // SBC A,A
        case 0xA0: and8(cpu.b); break;                          // AND B
        case 0xA1: and8(cpu.c); break;                          // AND C
        case 0xA2: and8(cpu.d); break;                          // AND D
        case 0xA3: and8(cpu.e); break;                          // AND E
        case 0xA4: and8(cpu.h); break;                          // AND H
        case 0xA5: and8(cpu.l); break;                          // AND L
        case 0xA6: and8(readByte(cpu.hl())); break;             // AND (HL)
        case 0xA7: and8(cpu.a); break;                          // AND A
        case 0xA8: xor8(cpu.b); break;                          // XOR B
        case 0xA9: xor8(cpu.c); break;                          // XOR C
        case 0xAA: xor8(cpu.d); break;                          // XOR D
        case 0xAB: xor8(cpu.e); break;                          // XOR E
        case 0xAC: xor8(cpu.h); break;                          // XOR H
        case 0xAD: xor8(cpu.l); break;                          // XOR L
        case 0xAE: xor8(readByte(cpu.hl())); break;             // XOR (HL)
        case 0xAF: xor8(cpu.a); break;                          // XOR A
        case 0xB0: or8(cpu.b); break;                           // OR B
        case 0xB1: or8(cpu.c); break;                           // OR C
        case 0xB2: or8(cpu.d); break;                           // OR D
        case 0xB3: or8(cpu.e); break;                           // OR E
        case 0xB4: or8(cpu.h); break;                           // OR H
        case 0xB5: or8(cpu.l); break;                           // OR L
        case 0xB6: or8(readByte(cpu.hl())); break;              // OR (HL)
        case 0xB7: or8(cpu.a); break;                           // OR A
        case 0xB8: cp8(cpu.b); break;                           // CP B
        case 0xB9: cp8(cpu.c); break;                           // CP C
        case 0xBA: cp8(cpu.d); break;                           // CP D
        case 0xBB: cp8(cpu.e); break;                           // CP E
        case 0xBC: cp8(cpu.h); break;                           // CP H
        case 0xBD: cp8(cpu.l); break;                           // CP L
        case 0xBE: cp8(readByte(cpu.hl())); break;              // CP (HL)
        case 0xBF: cp8(cpu.a); break;                           // CP A
        case 0xC0: RET_IF(!(cpu.f & ZF)); break;                // RET NZ
        case 0xC1: cpu.setBC(pop()); break;                     // POP BC
        case 0xC2: fetch.jumpIf(!(cpu.f & ZF)); break;          // JP NZ,nn
        case 0xC3: fetch.pc = cpu.wz = fetch.imm16(); break;    // JP nn
        case 0xC4: CALL_IF(!(cpu.f & ZF)); break;               // CALL NZ,nn
        case 0xC5: push(cpu.bc()); break;                       // PUSH BC
        case 0xC6: add8(fetch.imm8()); break;                   // ADD A,n
        case 0xC7: fetch.call(0x00); break;                     // RST 00h
        case 0xC8: RET_IF(cpu.f & ZF); break;                   // RET Z
        case 0xC9: fetch.ret(); break;                          // RET
        case 0xCA: fetch.jumpIf(cpu.f & ZF); break;             // JP Z,nn
        case 0xCB: PREFIX(execCB(fetch, left - prefixCost));    // CB prefix
        case 0xCC: CALL_IF(cpu.f & ZF); break;                  // CALL Z,nn
        case 0xCD: fetch.call(fetch.imm16()); break;            // CALL nn
        case 0xCE: adc8(fetch.imm8()); break;                   // ADC A,n
        case 0xCF: fetch.call(0x08); break;                     // RST 08h
        case 0xD0: RET_IF(!(cpu.f & CF)); break;                // RET NC
        case 0xD1: cpu.setDE(pop()); break;                     // POP DE
        case 0xD2: fetch.jumpIf(!(cpu.f & CF)); break;          // JP NC,nn
        case 0xD3: outImmediate(fetch.imm8()); break;           // OUT (n),A
        case 0xD4: CALL_IF(!(cpu.f & CF)); break;               // CALL NC,nn
        case 0xD5: push(cpu.de()); break;                       // PUSH DE
        case 0xD6: sub8(fetch.imm8()); break;                   // SUB n
        case 0xD7: fetch.call(0x10); break;                     // RST 10h
        case 0xD8: RET_IF(cpu.f & CF); break;                   // RET C
        case 0xD9: exchangeAll(); break;                        // EXX
        case 0xDA: fetch.jumpIf(cpu.f & CF); break;             // JP C,nn
        case 0xDB: inImmediate(fetch.imm8()); break;            // IN A,(n)
        case 0xDC: CALL_IF(cpu.f & CF); break;                  // CALL C,nn
        case 0xDD:                                              // DD prefix: IX for HL
        case 0xFD: INDEX_PREFIX(op == 0xDD ? cpu.ix : cpu.iy);  // FD prefix: IY for HL
        case 0xDE: sbc8(fetch.imm8()); break;                   // SBC A,n
        case 0xDF: fetch.call(0x18); break;                     // RST 18h
        case 0xE0: RET_IF(!(cpu.f & PF)); break;                // RET PO
        case 0xE1: cpu.setHL(pop()); break;                     // POP HL
        case 0xE2: fetch.jumpIf(!(cpu.f & PF)); break;          // JP PO,nn
        case 0xE3: cpu.setHL(exchangeStackTop(cpu.hl())); break; // EX (SP),HL
        case 0xE4: CALL_IF(!(cpu.f & PF)); break;               // CALL PO,nn
        case 0xE5: push(cpu.hl()); break;                       // PUSH HL
        case 0xE6: and8(fetch.imm8()); break;                   // AND n
        case 0xE7: fetch.call(0x20); break;                     // RST 20h
        case 0xE8: RET_IF(cpu.f & PF); break;                   // RET PE
        case 0xE9: fetch.pc = cpu.hl(); break;                  // JP (HL)
        case 0xEA: fetch.jumpIf(cpu.f & PF); break;             // JP PE,nn
        case 0xEB: exchangeDEHL(); break;                       // EX DE,HL
        case 0xEC: CALL_IF(cpu.f & PF); break;                  // CALL PE,nn
        case 0xED: PREFIX(execED(fetch, left - prefixCost));    // ED prefix
        case 0xEE: xor8(fetch.imm8()); break;                   // XOR n
        case 0xEF: fetch.call(0x28); break;                     // RST 28h
        case 0xF0: RET_IF(!(cpu.f & SF)); break;                // RET P
        case 0xF1: cpu.setAF(pop()); break;                     // POP AF
        case 0xF2: fetch.jumpIf(!(cpu.f & SF)); break;          // JP P,nn
        case 0xF3: cpu.iff1 = 0; cpu.iff2 = 0; break;           // DI
        case 0xF4: CALL_IF(!(cpu.f & SF)); break;               // CALL P,nn
        case 0xF5: push(cpu.af()); break;                       // PUSH AF
        case 0xF6: or8(fetch.imm8()); break;                    // OR n
        case 0xF7: fetch.call(0x30); break;                     // RST 30h
        case 0xF8: RET_IF(cpu.f & SF); break;                   // RET M
        case 0xF9: cpu.sp = cpu.hl(); break;                    // LD SP,HL
        case 0xFA: fetch.jumpIf(cpu.f & SF); break;             // JP M,nn
        case 0xFB: cpu.iff1 = 1; cpu.iff2 = 1; break;           // EI
        case 0xFC: CALL_IF(cpu.f & SF); break;                  // CALL M,nn
        case 0xFE: cp8(fetch.imm8()); break;                    // CP n
        case 0xFF: fetch.call(0x38); break;                     // RST 38h
        }
        // clang-format on
        cpu.q = cpu.f & kMainFlagsMask[op];
    stepDone:
        left -= t;
        if constexpr (Probe::kChecks) {
            cpu.pc = fetch.pc;
            cpu.r = fetch.r;
            if (probe.probe.stopAfter({start, fetch.pc, cpu.sp, cycles - left})) break;
        }
        continue;
    doesNotFit:
        fetch.pc = start;
        fetch.r = startR;
        break;
    }
stop:
    cpu.pc = fetch.pc;
    cpu.r = fetch.r;
    cpu.clockticks += cycles - left;
    return 0x80000000u;
}

}  // namespace

uint32_t mz80exec(uint32_t cycles) {
    NoProbe none;
    return runLoop(cycles, none);
}

uint32_t mz80execProbed(uint32_t cycles, Z80Probe& probe) {
    AskedProbe asked{probe};
    activeProbe = &probe;
    const uint32_t result = runLoop(cycles, asked);
    activeProbe = nullptr;
    return result;
}

namespace z80 {
Z80Probe* watchingProbe() { return activeProbe; }
}  // namespace z80
