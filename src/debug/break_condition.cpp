/*
 * Turns a condition typed as text, such as "a >= 3f" or "(c012) == 10", into a BreakCondition,
 * prints one back and tests one against the CPU and memory. Parsing finds the comparison first and
 * splits the text there: a register or address on the left, a hex number on the right. Registers
 * and comparisons are stored as places in two tables that the printing and the test share, so the
 * test itself handles no text.
 */
#include "debug/break_condition.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace quelvan {
namespace {

// How to read one register: take the 16-bit field `pair` points at, shift it right and mask it. A
// BreakCondition keeps the entry's index, so reordering the table changes what existing conditions
// mean.
struct RegisterName {
    const char* name;
    uint16_t Z80Context::*pair;
    int shift;      // 8 for the upper byte of the pair, 0 for the lower
    uint16_t mask;  // 0xFF for one byte, 0xFFFF for a pair
};

// clang-format off
constexpr std::array<RegisterName, 15> kRegisterNames{{
    {"a", &Z80Context::z80af, 8, 0xFF},  {"f", &Z80Context::z80af, 0, 0xFF},
    {"b", &Z80Context::z80bc, 8, 0xFF},  {"c", &Z80Context::z80bc, 0, 0xFF},
    {"d", &Z80Context::z80de, 8, 0xFF},  {"e", &Z80Context::z80de, 0, 0xFF},
    {"h", &Z80Context::z80hl, 8, 0xFF},  {"l", &Z80Context::z80hl, 0, 0xFF},
    {"af", &Z80Context::z80af, 0, 0xFFFF}, {"bc", &Z80Context::z80bc, 0, 0xFFFF},
    {"de", &Z80Context::z80de, 0, 0xFFFF}, {"hl", &Z80Context::z80hl, 0, 0xFFFF},
    {"ix", &Z80Context::z80ix, 0, 0xFFFF}, {"iy", &Z80Context::z80iy, 0, 0xFFFF},
    {"sp", &Z80Context::z80sp, 0, 0xFFFF},
}};
// clang-format on

constexpr std::array<const char*, 6> kCompareNames{"==", "!=", "<", "<=", ">", ">="};

// The result is a view into the caller's text, and is empty when there is nothing but space. The
// casts matter because std::isspace is undefined for negative char values.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Lets register names be typed in either case, since the table holds them in lower case.
std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Numbers are hex with or without a prefix: "10", "$10" and "0x10" all give 16. Nothing is
// returned for empty text, for stray characters or for a value above FFFF.
std::optional<uint16_t> hexNumber(std::string_view text) {
    text = trimmed(text);
    // A bare "0x" is too short to lose its prefix; from_chars then stops at the x and the text is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (!text.empty() && text[0] == '$') text.remove_prefix(1);
    // Wider than the result, so that 10000 is seen to be too large instead of wrapping to 0.
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars is content with a valid start, so `end` must have reached the end of the text:
    // "12g" stops at the g and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) return std::nullopt;
    return uint16_t(value);
}

// The operand left of the comparison: a register's name or "(address)".
bool readOperand(std::string_view text, BreakCondition& condition) {
    // Brackets hold a number and not a register: "(hl)" is refused, and "(bc)" means the address
    // 00BC. On failure `condition` may be partly filled, which does no harm as parseBreakCondition
    // then drops it.
    text = trimmed(text);
    if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
        const std::optional<uint16_t> address = hexNumber(text.substr(1, text.size() - 2));
        condition.operand = BreakCondition::Operand::kByte;
        condition.address = address.value_or(0);
        return address.has_value();
    }
    const std::string name = lowered(text);
    for (size_t i = 0; i < kRegisterNames.size(); ++i)
        if (name == kRegisterNames[i].name) {
            condition.operand = BreakCondition::Operand::kRegister;
            condition.reg = uint8_t(i);
            return true;
        }
    return false;
}

// The comparison's place and length in `text` (the two-character ones first).
bool findCompare(std::string_view text, size_t& at, size_t& length, BreakCondition::Compare& compare) {
    // With the single characters first, "a <= 5" would match "<" and leave "= 5" as the number,
    // which hexNumber refuses.
    for (const size_t wanted : {size_t{2}, size_t{1}})
        for (size_t i = 0; i < kCompareNames.size(); ++i) {
            const std::string_view name = kCompareNames[i];
            if (name.size() != wanted) continue;
            const size_t found = text.find(name);
            if (found == std::string_view::npos) continue;
            at = found;
            length = name.size();
            // The place in kCompareNames is used as the enum's value, so the table and
            // BreakCondition::Compare must keep the same order.
            compare = BreakCondition::Compare(i);
            return true;
        }
    return false;
}

// Also the largest value the operand can have, which parseBreakCondition uses as its limit. The
// remainder keeps any index inside the table.
uint16_t operandMask(const BreakCondition& condition) {
    if (condition.operand == BreakCondition::Operand::kByte) return 0xFF;
    return kRegisterNames[condition.reg % kRegisterNames.size()].mask;
}

// With AF at 12F0, "a" gives 12F0 >> 8 = 12, "f" gives F0 and "af" the whole pair. A byte is read
// straight from `memory`, which must therefore cover every address a condition can name.
uint16_t operandValue(const BreakCondition& condition, const Z80Context& cpu, const uint8_t* memory) {
    if (condition.operand == BreakCondition::Operand::kByte) return memory[condition.address];
    const RegisterName& reg = kRegisterNames[condition.reg % kRegisterNames.size()];
    return uint16_t((cpu.*reg.pair >> reg.shift) & reg.mask);
}

}  // namespace

std::optional<BreakCondition> parseBreakCondition(std::string_view text) {
    text = trimmed(text);
    BreakCondition condition;
    // Blank text is no error: it gives a condition with its default values, while nullopt means
    // that the text could not be read.
    if (text.empty()) return condition;
    size_t at = 0, length = 0;
    if (!findCompare(text, at, length, condition.compare)) return std::nullopt;
    if (!readOperand(text.substr(0, at), condition)) return std::nullopt;
    const std::optional<uint16_t> value = hexNumber(text.substr(at + length));
    // A value wider than the operand is refused: "a == 100" could not hold for a register of one
    // byte, whereas "af == 100" is accepted.
    if (!value || *value > operandMask(condition)) return std::nullopt;
    condition.value = *value;
    return condition;
}

std::string describeBreakCondition(const BreakCondition& condition) {
    // Ample for what parsing can produce, the longest being "(ffff) >= ff" with 12 characters.
    char line[32];
    const char* compare = kCompareNames[size_t(condition.compare) % kCompareNames.size()];
    switch (condition.operand) {
    case BreakCondition::Operand::kAlways:
        return {};
    case BreakCondition::Operand::kByte:
        std::snprintf(line, sizeof line, "(%.4x) %s %.2x", condition.address, compare, condition.value);
        return line;
    case BreakCondition::Operand::kRegister:
        break;
    }
    const RegisterName& reg = kRegisterNames[condition.reg % kRegisterNames.size()];
    // Two digits for a byte and four for a pair, in hex without a prefix, so that
    // parseBreakCondition reads the line back as the same condition.
    std::snprintf(line, sizeof line, reg.mask == 0xFF ? "%s %s %.2x" : "%s %s %.4x", reg.name, compare,
                  condition.value);
    return line;
}

bool breakConditionHolds(const BreakCondition& condition, const Z80Context& cpu, const uint8_t* memory) {
    if (condition.operand == BreakCondition::Operand::kAlways) return true;
    // Read once as an unsigned number, so FF counts as 255 and is greater than 7F.
    const uint16_t seen = operandValue(condition, cpu, memory);
    switch (condition.compare) {
    case BreakCondition::Compare::kEqual:
        return seen == condition.value;
    case BreakCondition::Compare::kNotEqual:
        return seen != condition.value;
    case BreakCondition::Compare::kLess:
        return seen < condition.value;
    case BreakCondition::Compare::kLessOrEqual:
        return seen <= condition.value;
    case BreakCondition::Compare::kGreater:
        return seen > condition.value;
    case BreakCondition::Compare::kGreaterOrEqual:
        break;
    }
    // The last case leaves the switch to end here, so that every path returns a value.
    return seen >= condition.value;
}

}  // namespace quelvan
