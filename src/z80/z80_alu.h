// The Z80's arithmetic and logic, flag by flag, shared by every instruction
// group of the core.
//
// Flags are computed, not deferred: each helper writes the complete F the
// real chip leaves, undocumented bits 3 (XF) and 5 (YF) included. The sign,
// zero, bit-3/5 and parity parts come from two tables built at compile time
// (kSZXY, kSZXYP). The helpers work on z80::cpu; the 8-bit ones that take and
// return a value (inc8, rotate, ...) leave storing the result to the caller,
// so one helper serves a register, (HL) and (IX+d).
#pragma once

#include <array>
#include <cstdint>

#include "z80_cpu.h"

namespace z80 {

constexpr bool evenParity(unsigned v) {
    unsigned ones = 0;
    for (; v; v >>= 1) ones += v & 1;
    return (ones & 1) == 0;
}

// S, Z, Y, X of a byte.
inline constexpr std::array<uint8_t, 256> kSZXY = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = uint8_t((v & (SF | YF | XF)) | (v == 0 ? ZF : 0));
    return t;
}();

// S, Z, Y, X and parity of a byte.
inline constexpr std::array<uint8_t, 256> kSZXYP = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = uint8_t(kSZXY[v] | (evenParity(v) ? PF : 0));
    return t;
}();

// Overflow of a + b = r (or a - b = r with `b` inverted by the caller), as PF.
Z80_INLINE uint8_t overflowAdd(unsigned a, unsigned b, unsigned r) { return uint8_t(((a ^ r) & (b ^ r) & 0x80) >> 5); }
Z80_INLINE uint8_t overflowSub(unsigned a, unsigned b, unsigned r) { return uint8_t(((a ^ b) & (a ^ r) & 0x80) >> 5); }

// --- 8-bit arithmetic on A --------------------------------------------------

Z80_INLINE void add8(uint8_t v, unsigned carry = 0) {
    const unsigned r = cpu.a + v + carry;
    cpu.f = uint8_t(kSZXY[r & 0xFF] | (r >> 8) | ((cpu.a ^ v ^ r) & HF) | overflowAdd(cpu.a, v, r));
    cpu.a = uint8_t(r);
}
Z80_INLINE void adc8(uint8_t v) { add8(v, cpu.f & CF); }

Z80_INLINE unsigned subtract8(uint8_t v, unsigned carry) {
    const unsigned r = cpu.a - v - carry;
    cpu.f = uint8_t(kSZXY[r & 0xFF] | ((r >> 8) & CF) | NF | ((cpu.a ^ v ^ r) & HF) | overflowSub(cpu.a, v, r));
    return r;
}
Z80_INLINE void sub8(uint8_t v) { cpu.a = uint8_t(subtract8(v, 0)); }
Z80_INLINE void sbc8(uint8_t v) { cpu.a = uint8_t(subtract8(v, cpu.f & CF)); }
// CP takes bits 3 and 5 from the operand, not from the result.
Z80_INLINE void cp8(uint8_t v) {
    subtract8(v, 0);
    cpu.f = uint8_t((cpu.f & ~(XF | YF)) | (v & (XF | YF)));
}

// clang-format off
Z80_INLINE void and8(uint8_t v) { cpu.a &= v; cpu.f = uint8_t(kSZXYP[cpu.a] | HF); }
Z80_INLINE void xor8(uint8_t v) { cpu.a ^= v; cpu.f = kSZXYP[cpu.a]; }
Z80_INLINE void or8(uint8_t v) { cpu.a |= v; cpu.f = kSZXYP[cpu.a]; }
// clang-format on

Z80_INLINE uint8_t inc8(uint8_t v) {
    const uint8_t r = uint8_t(v + 1);
    cpu.f = uint8_t((cpu.f & CF) | kSZXY[r] | ((r & 0x0F) == 0 ? HF : 0) | (v == 0x7F ? PF : 0));
    return r;
}
Z80_INLINE uint8_t dec8(uint8_t v) {
    const uint8_t r = uint8_t(v - 1);
    cpu.f = uint8_t((cpu.f & CF) | NF | kSZXY[r] | ((v & 0x0F) == 0 ? HF : 0) | (v == 0x80 ? PF : 0));
    return r;
}

Z80_INLINE void neg() {
    const uint8_t v = cpu.a;
    cpu.a = 0;
    sub8(v);
}

Z80_INLINE void daa() {
    const uint8_t a = cpu.a;
    uint8_t correction = 0;
    uint8_t carry = cpu.f & CF;
    if ((cpu.f & HF) || (a & 0x0F) > 9) correction = 0x06;
    if (carry || a > 0x99) {
        correction |= 0x60;
        carry = CF;
    }
    cpu.a = (cpu.f & NF) ? uint8_t(a - correction) : uint8_t(a + correction);
    cpu.f = uint8_t(kSZXYP[cpu.a] | (cpu.f & NF) | carry | ((a ^ cpu.a) & HF));
}

Z80_INLINE void cpl() {
    cpu.a = uint8_t(~cpu.a);
    cpu.f = uint8_t((cpu.f & (SF | ZF | PF | CF)) | HF | NF | (cpu.a & (XF | YF)));
}

// SCF and CCF take bits 3 and 5 from A, or-ed with F when the previous
// instruction did not write the flags (lastQ is what it wrote, else 0).
Z80_INLINE void scf(uint8_t lastQ) {
    cpu.f = uint8_t((cpu.f & (SF | ZF | PF)) | CF | (((lastQ ^ cpu.f) | cpu.a) & (XF | YF)));
}
Z80_INLINE void ccf(uint8_t lastQ) {
    cpu.f =
        uint8_t(((cpu.f & (SF | ZF | PF | CF)) | ((cpu.f & CF) << 4) | (((lastQ ^ cpu.f) | cpu.a) & (XF | YF))) ^ CF);
}

// --- rotates of A (S, Z, P kept) ---------------------------------------------

Z80_INLINE void setRotateAFlags(unsigned carry) {
    cpu.f = uint8_t((cpu.f & (SF | ZF | PF)) | (cpu.a & (XF | YF)) | carry);
}
// clang-format off
Z80_INLINE void rlca() { cpu.a = uint8_t(cpu.a << 1 | cpu.a >> 7); setRotateAFlags(cpu.a & CF); }
Z80_INLINE void rrca() { const unsigned c = cpu.a & 1; cpu.a = uint8_t(cpu.a >> 1 | cpu.a << 7); setRotateAFlags(c); }
Z80_INLINE void rla() { const unsigned c = cpu.a >> 7; cpu.a = uint8_t(cpu.a << 1 | (cpu.f & CF)); setRotateAFlags(c); }
Z80_INLINE void rra() { const unsigned c = cpu.a & 1; cpu.a = uint8_t(cpu.a >> 1 | (cpu.f & CF) << 7); setRotateAFlags(c); }
// clang-format on

// --- CB group: rotates and shifts, BIT ---------------------------------------

// kind = bits 3-5 of a CB opcode: RLC RRC RL RR SLA SRA SLL SRL.
Z80_INLINE uint8_t rotateShift(unsigned kind, uint8_t v) {
    unsigned r = 0, carry = 0;
    // clang-format off
    switch (kind) {
    case 0: carry = v >> 7; r = v << 1 | carry; break;                     // RLC
    case 1: carry = v & 1; r = v >> 1 | carry << 7; break;                 // RRC
    case 2: carry = v >> 7; r = v << 1 | (cpu.f & CF); break;              // RL
    case 3: carry = v & 1; r = v >> 1 | (cpu.f & CF) << 7; break;          // RR
    case 4: carry = v >> 7; r = v << 1; break;                             // SLA
    case 5: carry = v & 1; r = v >> 1 | (v & 0x80); break;                 // SRA
    case 6: carry = v >> 7; r = v << 1 | 1; break;                         // SLL
    default: carry = v & 1; r = v >> 1; break;                             // SRL
    }
    // clang-format on
    cpu.f = uint8_t(kSZXYP[r & 0xFF] | carry);
    return uint8_t(r);
}

// A CB opcode other than BIT applied to `v`: rotate/shift, RES or SET.
Z80_INLINE uint8_t cbResult(uint8_t op, uint8_t v) {
    const unsigned y = (op >> 3) & 7;
    // clang-format off
    switch (op >> 6) {
    case 0: return rotateShift(y, v);
    case 2: return uint8_t(v & ~(1u << y));
    default: return uint8_t(v | (1u << y));
    }
    // clang-format on
}

// BIT n: bits 3 and 5 come from `xy` (the operand for a register, the high
// byte of MEMPTR for (HL), of the address for (IX+d)).
Z80_INLINE void bitTest(unsigned n, uint8_t v, uint8_t xy) {
    cpu.f = uint8_t((cpu.f & CF) | HF | (kSZXYP[v & (1u << n)] & ~(XF | YF)) | (xy & (XF | YF)));
}

// --- 16-bit arithmetic -------------------------------------------------------

Z80_INLINE uint16_t add16(uint16_t a, uint16_t b) {
    const unsigned r = unsigned(a) + b;
    cpu.wz = uint16_t(a + 1);
    cpu.f = uint8_t((cpu.f & (SF | ZF | PF)) | ((r >> 8) & (XF | YF)) | ((r >> 16) & CF) | (((a ^ b ^ r) >> 8) & HF));
    return uint16_t(r);
}
Z80_INLINE uint16_t adc16(uint16_t a, uint16_t b) {
    const unsigned r = unsigned(a) + b + (cpu.f & CF);
    cpu.wz = uint16_t(a + 1);
    cpu.f = uint8_t(((r >> 8) & (SF | XF | YF)) | ((r & 0xFFFF) == 0 ? ZF : 0) | ((r >> 16) & CF) |
                    (((a ^ b ^ r) >> 8) & HF) | (((a ^ r) & (b ^ r) & 0x8000) >> 13));
    return uint16_t(r);
}
Z80_INLINE uint16_t sbc16(uint16_t a, uint16_t b) {
    const unsigned r = unsigned(a) - b - (cpu.f & CF);
    cpu.wz = uint16_t(a + 1);
    cpu.f = uint8_t(((r >> 8) & (SF | XF | YF)) | ((r & 0xFFFF) == 0 ? ZF : 0) | ((r >> 16) & CF) | NF |
                    (((a ^ b ^ r) >> 8) & HF) | (((a ^ b) & (a ^ r) & 0x8000) >> 13));
    return uint16_t(r);
}

}  // namespace z80
