// The disassembler: the documented edge cases line by line, and the five
// template tables checked as data over every opcode of every prefix group.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "debug/symbols.h"
#include "monitor/dasm.h"
#include "monitor/dasm_tables.h"

namespace {

constexpr int kImageSize = 65536;
// Counted without the terminating zero. The widest line is the three-byte raw form: "db" and five
// spaces make 7, "$dd,$cb,$05" adds 11. Lines that carry labels are not held to this limit.
constexpr size_t kMaxLine = 18;

struct Disassembly {
    std::string text;
    int length;
};

// Disassembles bytes placed at pc in an otherwise zero 64 KB image.
Disassembly disassemble(std::vector<uint8_t> bytes, int pc) {
    // Static keeps 64 KB off the stack; because the array is shared between calls, it has to be
    // cleared each time, or bytes of the previous case would be decoded as operands.
    static uint8_t image[kImageSize];
    std::memset(image, 0, sizeof image);
    // The mask wraps placement just as the address space does: with pc -1, the bytes 3E 99 land at
    // FFFF and 0000. A pc of 0x10100 places its bytes from 0100.
    for (size_t i = 0; i < bytes.size(); ++i) image[(pc + i) & 0xFFFF] = bytes[i];
    char buffer[64];
    // With a non-zero fill the terminating zero has to come from DasmZ80. Without it, Zs would
    // follow the text, and no expected line contains a capital letter.
    std::memset(buffer, 'Z', sizeof buffer);
    // pc goes in unmasked, so the rows with -1, -2 and 0x10100 also check that DasmZ80 reduces the
    // address itself.
    int length = DasmZ80(buffer, pc, image);
    return {buffer, length};
}

struct EdgeCase {
    std::vector<uint8_t> bytes;
    int pc;
    const char* text;
    int length;
};

// A relative target is pc + 2 plus the signed second byte, modulo 64 KB: 10 80 at 0000 gives 2 -
// 128 = -126, shown as $ff82. An index displacement is shown as sign and magnitude, so 85 is -$7b.
// In raw lines the length can be less than the bytes shown: DD CB 05 00 prints three bytes but
// advances by 2, and DD 00 advances by 1, leaving the 00 to be decoded on its own.
const EdgeCase kEdgeCases[] = {
    {{0x00}, 0x1234, "nop", 1},
    {{0x01, 0x34, 0x12}, 0x4000, "ld   bc,$1234", 3},
    {{0x18, 0xFE}, 0x0100, "jr   $0100", 2},
    {{0x10, 0x80}, 0x0000, "djnz $ff82", 2},
    {{0xC5}, 0x0200, "push bc", 1},
    {{0xD3, 0x10}, 0x0300, "out  ($10),a", 2},
    {{0xCB, 0x37}, 0x0400, "sll  a", 2},
    {{0xED, 0x43, 0x00, 0xC0}, 0x0500, "ld   ($c000),bc", 4},
    {{0xED, 0x70}, 0x0600, "in   0,(c)", 2},
    {{0xED, 0x00}, 0x0700, "db     $ed,$00", 2},
    {{0xDD, 0x00}, 0x0800, "db     $dd", 1},
    {{0xDD, 0x24}, 0x0900, "inc  ixh", 2},
    {{0xDD, 0xE9}, 0x0A00, "jp   (ix)", 2},
    {{0xDD, 0x7E, 0x80}, 0x0B00, "ld   a,(ix-$80)", 3},
    {{0xDD, 0x36, 0x85, 0x42}, 0x0C00, "ld   (ix-$7b),$42", 4},
    {{0xFD, 0xCB, 0x10, 0x46}, 0x0D00, "bit  0,(iy+$10)", 4},
    {{0xDD, 0xCB, 0x05, 0x00}, 0x0E00, "db     $dd,$cb,$05", 2},
    // Beyond the documented rows: forward jumps, the +127 and 0 displacements,
    // the FD forms, "sll" on (hl) with an index, a word with both bytes set.
    {{0x20, 0x7F}, 0x1000, "jr   nz,$1081", 2},
    {{0xFD, 0x77, 0x00}, 0x0000, "ld   (iy+$00),a", 3},
    {{0xFD, 0x6C}, 0x0000, "ld   iyl,h", 2},
    {{0xFD, 0xCB, 0xFF, 0x36}, 0x0000, "sll  (iy-$01)", 4},
    {{0x2A, 0xCD, 0xAB}, 0x0000, "ld   hl,($abcd)", 3},
    {{0xFD, 0x22, 0xEF, 0xBE}, 0x0000, "ld   ($beef),iy", 4},
    {{0x08}, 0x0000, "ex   af,af'", 1},
    {{0xFF}, 0x0000, "rst  38h", 1},
    {{0xED, 0xB0}, 0x0000, "ldir", 2},
    {{0xED, 0x4C}, 0x0000, "db     $ed,$4c", 2},
    // The image is the 64 KB address space: instructions and targets wrap.
    {{0x01, 0x34, 0x12}, 0xFFFF, "ld   bc,$1234", 3},
    {{0xDD, 0xCB, 0x02, 0xC6}, 0xFFFE, "set  0,(ix+$02)", 4},
    {{0x18, 0x00}, 0xFFFF, "jr   $0001", 2},
    {{0x18, 0x7F}, 0xFFF0, "jr   $0071", 2},
    {{0x3E, 0x99}, -1, "ld   a,$99", 2},
    {{0x18, 0xFE}, -2, "jr   $fffe", 2},
    {{0x18, 0xFE}, 0x10100, "jr   $0100", 2},
};

TEST(Disassembler, EdgeCases) {
    for (const EdgeCase& c : kEdgeCases) {
        Disassembly d = disassemble(c.bytes, c.pc);
        EXPECT_EQ(d.text, c.text) << "pc " << c.pc;
        EXPECT_EQ(d.length, c.length) << c.text;
    }
}

// ---- the tables as data ----

struct Group {
    const char* name;
    const char* const* table;
    std::string placeholders;   // placeholders a template of this table may use
    char wholeLine;             // the raw-bytes placeholder, or 0
    std::set<int> prefixCells;  // cells never reached, which hold ""
};

// Only CB is a prefix cell of the index table. DD, ED and FD after an index prefix hold "@" there,
// so they are checked as raw-byte templates and not as empty cells.
const Group kGroups[] = {
    {"main", mnemonic_main, "BWR", 0, {0xCB, 0xDD, 0xED, 0xFD}},
    {"cb", mnemonic_cb, "", 0, {}},
    {"ed", mnemonic_ed, "W", '!', {}},
    {"xx", mnemonic_xx, "BWIX", '@', {0xCB}},
    {"xx_cb", mnemonic_xx_cb, "Y", '#', {}},
};

bool isLiteral(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr(",()' ", c) != nullptr;
}

TEST(DisassemblerTables, TemplatesUseOnlyTheirOwnPlaceholders) {
    for (const Group& g : kGroups) {
        for (int op = 0; op < 256; ++op) {
            std::string t = g.table[op];
            SCOPED_TRACE(std::string(g.name) + " " + std::to_string(op) + " \"" + t + "\"");
            // This comes before the check for empty templates, because these cells are required to
            // be empty.
            if (g.prefixCells.count(op)) {
                EXPECT_EQ(t, "");
                continue;
            }
            // An empty template anywhere else must fail here: the test over all opcodes takes an
            // empty cell for a prefix byte and skips it without a word.
            ASSERT_FALSE(t.empty());
            // A raw-bytes placeholder stands for the entire line, so it may not be mixed with
            // other text.
            if (g.wholeLine && t.find(g.wholeLine) != std::string::npos) {
                EXPECT_EQ(t, std::string(1, g.wholeLine));
                continue;
            }
            for (char c : t) EXPECT_TRUE(isLiteral(c) || g.placeholders.find(c) != std::string::npos) << c;
            // One space at most, after a mnemonic of 2 to 4 letters.
            size_t space = t.find(' ');
            // Without a space, find returns npos and substr takes the whole template, as for
            // "halt".
            std::string mnemonic = t.substr(0, space);
            EXPECT_GE(mnemonic.size(), 2u);
            // Operands start in the sixth column of the finished line, as in "ld   bc" and "push
            // bc", so four letters are the most that still leave a space before them.
            EXPECT_LE(mnemonic.size(), 4u);
            for (char c : mnemonic) EXPECT_TRUE(c >= 'a' && c <= 'z');
            if (space != std::string::npos) {
                EXPECT_EQ(t.find(' ', space + 1), std::string::npos);
            }
        }
    }
}

// Compares whole templates, not parts of them. Returning the set of opcodes lets a caller check
// the exact cells as well as their number.
std::set<int> cellsHolding(const char* const* table, const char* text) {
    std::set<int> cells;
    for (int op = 0; op < 256; ++op)
        if (std::strcmp(table[op], text) == 0) cells.insert(op);
    return cells;
}

// Both ends are included. The counter is an int, so a range that ends at 0xFF still terminates.
void addRange(std::set<int>& cells, int first, int last) {
    for (int op = first; op <= last; ++op) cells.insert(op);
}

TEST(DisassemblerTables, EdHasSixtyInstructionsAndRawBytesElsewhere) {
    std::set<int> raw;
    addRange(raw, 0x00, 0x3F);
    addRange(raw, 0x80, 0x9F);
    addRange(raw, 0xC0, 0xFF);
    for (int row : {0xA4, 0xAC, 0xB4, 0xBC}) addRange(raw, row, row + 3);
    for (int op : {0x4C, 0x4E, 0x54, 0x55, 0x5C, 0x5D}) raw.insert(op);
    addRange(raw, 0x64, 0x66);
    addRange(raw, 0x6C, 0x6E);
    addRange(raw, 0x74, 0x77);
    addRange(raw, 0x7C, 0x7F);
    // The three large ranges give 64 + 32 + 64 = 160, the four rows 16, the single cells 6 and the
    // last ranges 3 + 3 + 4 + 4 = 14, together 196. That leaves 60 instructions, and an overlap
    // between the ranges would show up as a smaller count.
    ASSERT_EQ(raw.size(), 196u);
    // Equality works both ways: an instruction in a raw cell fails, and so does a raw cell where
    // an instruction belongs.
    EXPECT_EQ(cellsHolding(mnemonic_ed, "!"), raw);
    EXPECT_STREQ(mnemonic_ed[0x44], "neg");
    EXPECT_STREQ(mnemonic_ed[0x45], "retn");
    EXPECT_STREQ(mnemonic_ed[0x4D], "reti");
    EXPECT_STREQ(mnemonic_ed[0x46], "im 0");
    EXPECT_STREQ(mnemonic_ed[0x56], "im 1");
    EXPECT_STREQ(mnemonic_ed[0x5E], "im 2");
    EXPECT_STREQ(mnemonic_ed[0x63], "ld (W),hl");
    EXPECT_STREQ(mnemonic_ed[0x6B], "ld hl,(W)");
    EXPECT_STREQ(mnemonic_ed[0x71], "out (c),0");
    EXPECT_STREQ(mnemonic_ed[0xBB], "otdr");
}

// The order is that of the three-bit register field in the opcodes, so the index is the field's
// value; 6 selects memory at hl. The CB and main table tests both rely on it.
const char* const kRegisters[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};

TEST(DisassemblerTables, CbFollowsTheRotateAndBitRows) {
    const char* const shifts[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
    const char* const bitOps[3] = {"bit", "res", "set"};
    for (int op = 0; op < 256; ++op) {
        std::string reg = kRegisters[op & 7];
        // Below 0x40, bits 3 to 5 pick the shift: 0x37 gives row 6 and register 7, "sll a". From
        // 0x40 on, the top two bits pick the operation, less one because 0 is the shift block, and
        // bits 3 to 5 are the bit number: 0xC6 gives "set 0,(hl)".
        std::string expected =
            op < 0x40 ? std::string(shifts[op >> 3]) + " " + reg
                      : std::string(bitOps[(op >> 6) - 1]) + " " + std::to_string((op >> 3) & 7) + "," + reg;
        EXPECT_EQ(mnemonic_cb[op], expected) << op;
    }
}

TEST(DisassemblerTables, IndexCbIsTheHlColumnOfCb) {
    int instructions = 0;
    for (int op = 0; op < 256; ++op) {
        // Column 6 is the memory operand; the other seven columns must be raw bytes.
        if ((op & 7) != 6) {
            EXPECT_STREQ(mnemonic_xx_cb[op], "#") << op;
            continue;
        }
        ++instructions;
        std::string expected = mnemonic_cb[op];
        // The source template must contain "(hl)": otherwise find returns npos and replace throws.
        // For 0x36, "sll (hl)" becomes "sll Y".
        expected.replace(expected.find("(hl)"), 4, "Y");
        EXPECT_EQ(mnemonic_xx_cb[op], expected) << op;
    }
    // One column in eight is 256 / 8 = 32 cells, leaving 224 raw ones.
    EXPECT_EQ(instructions, 32);
    EXPECT_EQ(cellsHolding(mnemonic_xx_cb, "#").size(), 224u);
}

TEST(DisassemblerTables, MainLoadAndArithmeticRows) {
    // The accumulator is written out for add, adc and sbc only. Each entry carries its own
    // separator, so the register can be appended directly.
    const char* const alu[8] = {"add a,", "adc a,", "sub ", "sbc a,", "and ", "xor ", "or ", "cp "};
    const char* const conditions[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
    for (int op = 0x40; op < 0xC0; ++op) {
        // Bits 3 to 5 are the destination, or the operation from 0x80 on, and bits 0 to 2 the
        // source: 0x66 gives 4 and 6, "ld h,(hl)".
        std::string expected = op < 0x80 ? std::string("ld ") + kRegisters[(op >> 3) & 7] + "," + kRegisters[op & 7]
                                         : std::string(alu[(op >> 3) & 7]) + kRegisters[op & 7];
        // The pattern would give "ld (hl),(hl)" here, but this opcode is the halt instruction.
        if (op == 0x76) expected = "halt";
        EXPECT_EQ(mnemonic_main[op], expected) << op;
    }
    for (int i = 0; i < 8; ++i) {
        char rst[16];
        // The same i * 8 is the distance between opcodes and the restart address: i = 7 is opcode
        // 0xFF and "rst 38h".
        std::snprintf(rst, sizeof rst, "rst %02xh", i * 8);
        EXPECT_STREQ(mnemonic_main[0xC7 + i * 8], rst);
        EXPECT_EQ(mnemonic_main[0xC0 + i * 8], std::string("ret ") + conditions[i]);
        EXPECT_EQ(mnemonic_main[0xC2 + i * 8], std::string("jp ") + conditions[i] + ",W");
        EXPECT_EQ(mnemonic_main[0xC4 + i * 8], std::string("call ") + conditions[i] + ",W");
    }
}

// The index table derived from the main one by its own rule: hl becomes I,
// (hl) becomes X, h and l become Ih and Il unless the instruction has an X;
// when both operands are h or l only the first changes.
std::string indexedForm(int op) {
    std::string t = mnemonic_main[op];
    size_t space = t.find(' ');
    // "ex de,hl" names hl but has no indexed form, so it is excluded by opcode. Templates without
    // operands, and the empty prefix cells, have nothing to replace.
    if (op == 0xEB || space == std::string::npos) return "@";
    std::string mnemonic = t.substr(0, space);
    std::vector<std::string> operands;
    for (size_t start = space + 1;;) {
        size_t comma = t.find(',', start);
        // For the last operand comma is npos, and the huge length that results is cut to the rest
        // of the string.
        operands.push_back(t.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    bool memory = false;
    // Every operand has to be looked at before any is replaced: in "ld h,(hl)" the h comes first,
    // yet must stay h because of what follows. "jp (hl)" jumps to hl itself and reads no memory,
    // so it does not count.
    for (const std::string& o : operands) memory |= o == "(hl)" && mnemonic != "jp";
    auto isByteRegister = [](const std::string& o) { return o == "h" || o == "l"; };
    // "ld l,h" becomes "ld Il,h", which after FD prints as "ld   iyl,h". Pairs of hl are not
    // affected, and "add hl,hl" becomes "add I,I".
    bool bothByteRegisters = operands.size() == 2 && isByteRegister(operands[0]) && isByteRegister(operands[1]);
    bool changed = false;
    for (size_t i = 0; i < operands.size(); ++i) {
        std::string& o = operands[i];
        std::string replaced = o;
        if (o == "hl")
            replaced = "I";
        else if (o == "(hl)")
            replaced = mnemonic == "jp" ? "(I)" : "X";
        else if (isByteRegister(o) && !memory && !(bothByteRegisters && i == 1))
            replaced = "I" + o;
        changed |= replaced != o;
        o = replaced;
    }
    // An instruction the prefix does not alter has no indexed form, and its cell shows the prefix
    // as a raw byte.
    if (!changed) return "@";
    std::string result = mnemonic + " " + operands[0];
    for (size_t i = 1; i < operands.size(); ++i) result += "," + operands[i];
    return result;
}

TEST(DisassemblerTables, IndexTableFollowsFromTheMainTable) {
    for (int op = 0; op < 256; ++op) {
        // The CB cell is empty in both tables, whereas indexedForm would answer "@"; the set
        // comparison below covers it.
        if (op == 0xCB) continue;
        if (op == 0xDD || op == 0xED || op == 0xFD) {
            EXPECT_STREQ(mnemonic_xx[op], "@") << op;
            continue;
        }
        EXPECT_EQ(mnemonic_xx[op], indexedForm(op)) << op;
    }
    EXPECT_EQ(cellsHolding(mnemonic_xx, "@").size(), 170u);
    // 170 raw cells, one empty cell and 85 indexed instructions make up the 256.
    EXPECT_EQ(256 - cellsHolding(mnemonic_xx, "@").size() - cellsHolding(mnemonic_xx, "").size(), 85u);
    EXPECT_EQ(cellsHolding(mnemonic_xx, ""), std::set<int>{0xCB});
    EXPECT_STREQ(mnemonic_xx[0x66], "ld h,X");
    EXPECT_STREQ(mnemonic_xx[0x74], "ld X,h");
    EXPECT_STREQ(mnemonic_xx[0x29], "add I,I");
    EXPECT_STREQ(mnemonic_xx[0xE3], "ex (sp),I");
}

// ---- every opcode of every prefix group through DasmZ80 ----

// Operand bytes a template consumes, by placeholder.
int operandBytes(const char* templ) {
    int count = 0;
    // W is a two-byte word; B, R and X take one byte each. Y counts nothing, since after DD CB the
    // displacement precedes the opcode and is already among the prefix bytes.
    for (const char* t = templ; *t; ++t) count += *t == 'W' ? 2 : std::strchr("BRX", *t) ? 1 : 0;
    return count;
}

struct Prefix {
    std::vector<uint8_t> bytes;  // before the indexing opcode (DD CB: the displacement follows)
    const char* const* table;
    // Left at 0 for the main and CB tables, which hold no raw-bytes templates.
    int rawLength;  // the length of a raw-bytes line of this group
};

TEST(Disassembler, EveryOpcodeGivesAShortLineAndTheTemplatesLength) {
    const Prefix prefixes[] = {
        {{}, mnemonic_main, 0},
        {{0xCB}, mnemonic_cb, 0},
        {{0xED}, mnemonic_ed, 2},
        {{0xDD}, mnemonic_xx, 1},
        {{0xFD}, mnemonic_xx, 1},
        {{0xDD, 0xCB, 0x9C}, mnemonic_xx_cb, 2},
        {{0xFD, 0xCB, 0x7F}, mnemonic_xx_cb, 2},
    };
    for (const Prefix& prefix : prefixes) {
        for (int op = 0; op < 256; ++op) {
            const char* templ = prefix.table[op];
            // The skip also protects the strchr below, which would find the terminating zero and
            // take an empty template for a raw one.
            if (*templ == '\0') continue;  // a prefix byte itself
            // As displacements these are 0, +127, -128 and -1, the ends of the range and both
            // sides of zero.
            for (uint8_t operand : {0x00, 0x7F, 0x80, 0xFF}) {
                std::vector<uint8_t> bytes = prefix.bytes;
                bytes.push_back(static_cast<uint8_t>(op));
                // No template takes more than two bytes after its opcode; the rest is filler that
                // must not be counted.
                bytes.insert(bytes.end(), 3, operand);
                Disassembly d = disassemble(bytes, 0x4000);
                SCOPED_TRACE(templ);
                // For "ld X,B" after DD this is 1 + 1 + 2 = 4, for "bit 0,Y" after DD CB and its
                // displacement 3 + 1 + 0 = 4.
                int expected = std::strchr("!@#", *templ)
                                   ? prefix.rawLength
                                   : static_cast<int>(prefix.bytes.size()) + 1 + operandBytes(templ);
                EXPECT_EQ(d.length, expected) << d.text;
                // Code that walks through memory by this length would stand still on a zero.
                EXPECT_GE(d.length, 1);
                EXPECT_LE(d.length, 4);
                EXPECT_LE(d.text.size(), kMaxLine) << d.text;
                // A capital would be a placeholder left unreplaced or a Z of the buffer's fill,
                // since hexadecimal digits are printed in lower case.
                for (char c : d.text) EXPECT_FALSE(c >= 'A' && c <= 'Z') << d.text;
            }
        }
    }
}

TEST(Disassembler, WritesNothingBeyondTheLine) {
    uint8_t image[kImageSize] = {};
    image[0] = 0xDD;
    image[1] = 0xCB;
    char buffer[32];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(DasmZ80(buffer, 0, image), 2);
    EXPECT_STREQ(buffer, "db     $dd,$cb,$00");
    // Index 18 holds the terminating zero of this longest line, so the untouched part begins at
    // 19.
    for (size_t i = kMaxLine + 1; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'Z');
}

// The labels of a small program: an address jumped, called or reached in
// memory gets its label, exactly there only; an immediate word stays a
// number even where a label is; the longest label fits the line.
TEST(Disassembler, OperandsNameTheLabelsAtTheirAddresses) {
    const std::string longest(quelvan::kMaxLabelLength, 'z');
    quelvan::SymbolTable symbols;
    symbols.add("_put_field", 0x0670);
    symbols.add("_loop", 0x0100);
    symbols.add("_scheme", 0xC00F);
    symbols.add(longest, 0x4000);
    const struct {
        std::vector<uint8_t> bytes;
        int pc;
        std::string text;
    } cases[] = {
        {{0xCD, 0x70, 0x06}, 0x10FF, "call _put_field"},
        {{0xC4, 0x70, 0x06}, 0x10FF, "call nz,_put_field"},
        {{0xC3, 0x00, 0x01}, 0x0200, "jp   _loop"},
        {{0xDA, 0x00, 0x01}, 0x0200, "jp   c,_loop"},
        {{0x18, 0xFE}, 0x0100, "jr   _loop"},
        {{0x20, 0xFC}, 0x0102, "jr   nz,_loop"},
        {{0x10, 0xFC}, 0x0102, "djnz _loop"},
        {{0x3A, 0x0F, 0xC0}, 0x0300, "ld   a,(_scheme)"},
        {{0x22, 0x0F, 0xC0}, 0x0300, "ld   (_scheme),hl"},
        {{0xED, 0x43, 0x0F, 0xC0}, 0x0300, "ld   (_scheme),bc"},
        {{0xDD, 0x22, 0x0F, 0xC0}, 0x0300, "ld   (_scheme),ix"},
        {{0x21, 0x0F, 0xC0}, 0x0300, "ld   hl,$c00f"},
        {{0xCD, 0x71, 0x06}, 0x0300, "call $0671"},
        {{0xCD, 0x00, 0x40}, 0x0300, "call " + longest},
        {{0xE9}, 0x0300, "jp   (hl)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        static uint8_t image[kImageSize];
        std::memset(image, 0, sizeof image);
        for (size_t i = 0; i < c.bytes.size(); ++i) image[(c.pc + int(i)) & 0xFFFF] = c.bytes[i];
        const quelvan::ListedInstruction listed = quelvan::disassembleWithLabels(uint16_t(c.pc), image, symbols);
        EXPECT_EQ(listed.text, c.text);
        // Each row holds exactly the bytes of one instruction, so its size is the expected length.
        EXPECT_EQ(listed.length, int(c.bytes.size()));
        // disassemble fills an image of its own, so the two calls share no memory. A label may
        // widen the text but must not change how far a listing advances.
        EXPECT_EQ(listed.length, disassemble(c.bytes, c.pc).length) << "the same length as without labels";
    }
}

}  // namespace
