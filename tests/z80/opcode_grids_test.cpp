// The Z80 core's per-opcode grids (z80_opcodes.h) against the rules they
// follow. The grids are written out 16 x 16 so that an opcode's entry can be
// read off; here every entry of each one is worked out again from its rule
// and must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>

#include "z80/z80_opcodes.h"

namespace {

using z80::kWrites;
using z80::OpcodeTable;

// INC/DEC r, the A rotates, DAA, CPL, SCF, CCF, ADD HL,rr, the ALU group and
// ALU n write F; POP AF and EX AF,AF' load it, which does not count.
unsigned mainWritesFlags(unsigned op) {
    const unsigned low3 = op & 7;
    if (op < 0x40) return (low3 == 4 || low3 == 5 || low3 == 7 || (op & 0x0F) == 9) ? kWrites : 0;
    if (op >= 0x80 && op < 0xC0) return kWrites;
    return (op >= 0xC0 && low3 == 6) ? kWrites : 0;
}

// IN r,(C), ADC/SBC HL, NEG, LD A,I, LD A,R, RRD, RLD and the block
// instructions write F.
unsigned edWritesFlags(unsigned op) {
    const unsigned low3 = op & 7;
    if (op >= 0x40 && op < 0x80) {
        const bool writes = low3 == 0 || low3 == 2 || low3 == 4 || op == 0x57 || op == 0x5F || op == 0x67 || op == 0x6F;
        return writes ? kWrites : 0;
    }
    if (op >= 0xA0 && op < 0xC0) return low3 < 4 ? kWrites : 0;
    return 0;
}

// Those naming H, L, HL or (HL), except EX DE,HL and the HL-less HALT; and
// CB, for DD CB d op.
unsigned usesHL(unsigned op) {
    const std::initializer_list<unsigned> named = {0x09, 0x19, 0x29, 0x39, 0x21, 0x22, 0x23, 0x24,
                                                   0x25, 0x26, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x34,
                                                   0x35, 0x36, 0xCB, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
    if (std::find(named.begin(), named.end(), op) != named.end()) return 1;
    if (op < 0x40 || op >= 0xC0) return 0;
    const unsigned dst = (op >> 3) & 7, src = op & 7;
    if (op >= 0x80) return src == 4 || src == 5 || src == 6;
    const bool names = dst == 4 || dst == 5 || dst == 6 || src == 4 || src == 5 || src == 6;
    return names && op != 0x76;
}

// 4 more than unprefixed; an (HL) operand becoming (IX+d) 12 more, except
// LD (IX+d),n, 9 more.
unsigned indexCycles(unsigned op) {
    const unsigned plain = z80::kMainCycles[op];
    if (op == 0x36) return plain + 9;
    const bool memoryOperand =
        (op >= 0x40 && op < 0xC0 && op != 0x76 && ((op & 7) == 6 || (op < 0x80 && ((op >> 3) & 7) == 6))) ||
        op == 0x34 || op == 0x35;
    return memoryOperand ? plain + 12 : plain + 4;
}

struct GridCase {
    const char* name;
    const OpcodeTable& grid;
    unsigned (*rule)(unsigned op);
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class OpcodeGrid : public testing::TestWithParam<GridCase> {};

TEST_P(OpcodeGrid, EveryEntryFollowsItsRule) {
    const GridCase& c = GetParam();
    for (unsigned op = 0; op < 256; ++op)
        EXPECT_EQ(unsigned(c.grid[op]), c.rule(op)) << c.name << "[" << std::hex << std::uppercase << op << "h]";
}

INSTANTIATE_TEST_SUITE_P(Grids, OpcodeGrid,
                         testing::Values(GridCase{"kMainFlagsMask", z80::kMainFlagsMask, mainWritesFlags},
                                         GridCase{"kEDFlagsMask", z80::kEDFlagsMask, edWritesFlags},
                                         GridCase{"kUsesHL", z80::kUsesHL, usesHL},
                                         GridCase{"kIndexCycles", z80::kIndexCycles, indexCycles}),
                         [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

}  // namespace
