// DasmZ80: one Z80 instruction to one line of text, by template expansion.
#include <cstdio>
#include <cstring>

#include "debug/symbols.h"
#include "monitor/dasm.h"
#include "monitor/dasm_tables.h"

namespace {

// "db     $dd,$cb,$00" is the longest line, plus its NUL.
constexpr int kLineCapacity = 19;
// An instruction has one address operand at most: a label in place of its
// number makes the line that much longer.
constexpr int kLabelledLineCapacity = kLineCapacity + int(quelvan::kMaxLabelLength);
// Operands start in this column; shorter mnemonics are padded up to it.
constexpr int kOperandColumn = 5;

// The labels operands get, or none (DasmZ80).
using Labels = const quelvan::SymbolTable*;

// The output line under construction; every append stays inside the
// capacity the caller guarantees.
struct Line {
    char* text;
    int capacity;
    int length = 0;

    void append(const char* format, auto... values) {
        int room = capacity - length;
        int written = std::snprintf(text + length, room, format, values...);
        length += written < room ? written : room - 1;
    }
    void appendChar(char c) { append("%c", c); }
    void pad() {
        if (length > 3) {
            appendChar(' ');
            return;
        }
        while (length < kOperandColumn) appendChar(' ');
    }
    void appendIndexed(const char* reg, int displacement) {
        append("(%s%c$%02x)", reg, displacement < 0 ? '-' : '+', displacement < 0 ? -displacement : displacement);
    }
    // An address: its label when there is one exactly there.
    void appendAddress(unsigned address, Labels labels) {
        const std::string* label = labels ? labels->labelAt(uint16_t(address)) : nullptr;
        if (label)
            append("%s", label->c_str());
        else
            append("$%04x", address);
    }
};

// Whether the word of this template is an address: a jump's or call's
// target, or a memory operand in parentheses.
bool wordIsAddress(const char* templ, const char* word) {
    return std::strncmp(templ, "jp", 2) == 0 || std::strncmp(templ, "call", 4) == 0 ||
           (word > templ && word[-1] == '(');
}

// The image is taken as the CPU's 64 KB address space: every byte address
// wraps at 0x10000, so an instruction at FFFE continues at 0000 and no
// address reads outside the image. The line goes into `buffer`, of
// `capacity` bytes.
int expand(char* buffer, int capacity, int pc, const uint8_t* memory, Labels labels) {
    const unsigned base = static_cast<unsigned>(pc);
    auto at = [&](unsigned offset) { return memory[(base + offset) & kImageAddressMask]; };
    auto signedAt = [&](unsigned offset) { return static_cast<int>(static_cast<int8_t>(at(offset))); };

    const uint8_t op = at(0);
    const char* reg = op == 0xDD ? "ix" : "iy";
    const char* templ;
    unsigned p;  // offset of the next operand byte
    int cbDisplacement = 0;
    // clang-format off
    switch (op) {
    case 0xCB: templ = mnemonic_cb[at(1)]; p = 2; break;
    case 0xED: templ = mnemonic_ed[at(1)]; p = 2; break;
    case 0xDD:
    case 0xFD:
        if (at(1) == 0xCB) {
            cbDisplacement = signedAt(2);
            templ = mnemonic_xx_cb[at(3)];
            p = 4;
        } else {
            templ = mnemonic_xx[at(1)];
            p = 2;
        }
        break;
    default: templ = mnemonic_main[op]; p = 1; break;
    }
    // clang-format on

    Line line{buffer, capacity};
    buffer[0] = '\0';
    for (const char* t = templ; *t; ++t) {
        // clang-format off
        switch (*t) {
        case ' ': line.pad(); break;
        case 'B': line.append("$%02x", at(p)); p += 1; break;
        case 'W': line.appendAddress(at(p) | at(p + 1) << 8, wordIsAddress(templ, t) ? labels : nullptr); p += 2; break;
        case 'R': line.appendAddress((base + 2 + signedAt(p)) & kImageAddressMask, labels); p += 1; break;
        case 'I': line.append("%s", reg); break;
        case 'X': line.appendIndexed(reg, signedAt(p)); p += 1; break;
        case 'Y': line.appendIndexed(reg, cbDisplacement); break;
        case '!': std::snprintf(buffer, size_t(capacity), "db     $ed,$%02x", at(1)); return 2;
        case '@': std::snprintf(buffer, size_t(capacity), "db     $%02x", op); return 1;
        case '#': std::snprintf(buffer, size_t(capacity), "db     $%02x,$cb,$%02x", op, at(2)); return 2;
        default: line.appendChar(*t); break;
        }
        // clang-format on
    }
    return static_cast<int>(p);
}

}  // namespace

int DasmZ80(char* buffer, int pc, const uint8_t* memory) { return expand(buffer, kLineCapacity, pc, memory, nullptr); }

namespace quelvan {

ListedInstruction disassembleWithLabels(uint16_t pc, const uint8_t* memory, const SymbolTable& symbols) {
    char buffer[kLabelledLineCapacity];
    const int length = expand(buffer, kLabelledLineCapacity, pc, memory, &symbols);
    return {buffer, length};
}

}  // namespace quelvan
