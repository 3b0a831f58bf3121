// What a conditional breakpoint asks before it stops: a register of the
// CPU or a byte of memory compared with a value ("a == 5a", "hl != c000",
// "(c100) >= 10", numbers in hexadecimal). The debugger's window reads it
// from what the user types and both debuggers show it in their lists; the
// debugger's core asks it each time the breakpoint's address is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "z80/mz80.h"

namespace quelvan {

struct BreakCondition {
    enum class Operand : uint8_t { kAlways, kRegister, kByte };
    enum class Compare : uint8_t { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual };
    Operand operand = Operand::kAlways;
    uint8_t reg = 0;       // kRegister: an index into the register names
    uint16_t address = 0;  // kByte
    Compare compare = Compare::kEqual;
    uint16_t value = 0;

    bool operator==(const BreakCondition&) const = default;
};

// "a == 5a" and its kin, case and blanks as typed; empty text is always
// true. Null when the text is no condition.
std::optional<BreakCondition> parseBreakCondition(std::string_view text);
// The condition as parseBreakCondition reads it back; empty when always.
std::string describeBreakCondition(const BreakCondition& condition);
// Whether it holds for the CPU `cpu` with memory `memory` (64 KB).
bool breakConditionHolds(const BreakCondition& condition, const Z80Context& cpu, const uint8_t* memory);

}  // namespace quelvan
