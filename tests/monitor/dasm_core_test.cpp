// The disassembler's lengths against the CPU core: every instruction that
// does not branch is run once, and the core must step over exactly as many
// bytes as DasmZ80 says the instruction has.
//
// The image is all HALT (76) apart from the instruction's own prefix and
// opcode bytes, so its operands are 76 as well: the core runs the
// instruction and stops at the HALT that follows it. Had the core taken
// fewer bytes, it would stop on an operand; had it taken more, later.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "monitor/dasm.h"
#include "monitor/dasm_tables.h"
#include "z80/mz80.h"
#include "z80_harness.h"

namespace {

constexpr uint8_t kHalt = 0x76;
constexpr uint16_t kStart = 0x1000;
constexpr uint32_t kBudget = 1000;  // far more than one instruction and a HALT

uint8_t image[65536];

// Runs the bytes at kStart until the HALT after them; returns the new PC.
int runOnce(const std::vector<uint8_t>& bytes) {
    std::memset(image + kStart, kHalt, 16);
    std::memcpy(image + kStart, bytes.data(), bytes.size());
    z80_test::start(image);
    // Every pointer register aims well away from the code, so that no store
    // of the instruction lands on it.
    z80_test::change([](Z80Context& context) {
        context.z80bc = 0x6000, context.z80de = 0x7000, context.z80hl = 0x5000;
        context.z80ix = 0x4000, context.z80iy = 0x3000, context.z80sp = 0x8000;
        context.z80pc = kStart;
    });
    mz80exec(kBudget);
    return z80_test::current().z80pc;
}

struct Group {
    const char* name;
    std::vector<uint8_t> prefix;  // bytes before the indexing opcode
    const char* const* table;
    std::set<int> branches;  // opcodes that leave the straight line
};

std::set<int> mainBranches() {
    std::set<int> ops = {0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x76, 0xC3, 0xC9, 0xCD, 0xE9};
    for (int op = 0xC0; op < 0x100; op += 8)
        for (int low : {0, 2, 4, 7}) ops.insert(op + low);  // ret cc, jp cc, call cc, rst
    return ops;
}

std::set<int> edBranches() {
    std::set<int> ops;
    for (int op = 0x45; op < 0x80; op += 8) ops.insert(op);                          // retn, reti and their copies
    for (int op : {0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB}) ops.insert(op);  // repeating block forms
    return ops;
}

TEST(DisassemblerAgainstCore, NonBranchingLengthsMatchTheCoresSteps) {
    std::memset(image, kHalt, sizeof image);
    int nopAndHalt = runOnce({0x00});
    ASSERT_NE(nopAndHalt, kStart) << "the CPU core ran no instruction";
    // Whether the core leaves PC on a HALT or after it.
    int haltStep = nopAndHalt - (kStart + 1);
    ASSERT_TRUE(haltStep == 0 || haltStep == 1) << nopAndHalt;

    const Group groups[] = {
        {"main", {}, mnemonic_main, mainBranches()},
        {"cb", {0xCB}, mnemonic_cb, {}},
        {"ed", {0xED}, mnemonic_ed, edBranches()},
        {"dd", {0xDD}, mnemonic_xx, {0xE9}},
        {"fd", {0xFD}, mnemonic_xx, {0xE9}},
        {"dd cb", {0xDD, 0xCB, kHalt}, mnemonic_xx_cb, {}},
        {"fd cb", {0xFD, 0xCB, kHalt}, mnemonic_xx_cb, {}},
    };
    for (const Group& group : groups) {
        for (int op = 0; op < 256; ++op) {
            const char* templ = group.table[op];
            // Prefix cells, and the raw-byte lines whose length is the
            // disassembler's own choice rather than the instruction's.
            if (*templ == '\0' || *templ == '@' || *templ == '#' || group.branches.count(op)) continue;
            std::vector<uint8_t> bytes = group.prefix;
            bytes.push_back(static_cast<uint8_t>(op));
            std::memset(image + kStart, kHalt, 16);
            std::memcpy(image + kStart, bytes.data(), bytes.size());
            char line[32];
            int length = DasmZ80(line, kStart, image);
            int stepped = runOnce(bytes) - kStart - haltStep;
            EXPECT_EQ(stepped, length) << group.name << " " << std::hex << op << " \"" << line << "\"";
        }
    }
}

}  // namespace
