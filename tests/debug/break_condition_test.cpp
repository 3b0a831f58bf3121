// Conditions of breakpoints as typed, read back and asked, and the lines
// both debuggers list breakpoints and watchpoints with.
#include <gtest/gtest.h>

#include <cstring>

#include "debug/break_condition.h"
#include "debug/debug_session.h"

namespace {

using quelvan::BreakCondition;

// Conditions go in as text and come out of parseBreakCondition as an optional, empty when refused;
// the parsed value is then printed, evaluated or stored in a breakpoint. No emulated program runs
// here: the evaluator gets a register context and a 64 KB array filled by hand. Each table row is
// traced by its own text, so a failure names the condition that caused it.
TEST(BreakCondition, TypedConditionsAreReadAndShownBackOrRefused) {
    const struct {
        const char* typed;
        const char* shown;  // null: refused
    } cases[] = {
        {"", ""},
        {"a == 5a", "a == 5a"},
        {"  A==5A ", "a == 5a"},
        {"hl != c000", "hl != c000"},
        {"SP < 0xe000", "sp < e000"},
        {"b <= 2", "b <= 02"},
        {"ix > $10", "ix > 0010"},
        {"(c100) >= 10", "(c100) >= 10"},
        {"a == 100", nullptr},  // more than a byte holds
        {"(c100) == 1ff", nullptr},
        {"q == 1", nullptr},  // no such register
        {"a = 1", nullptr},   // no comparison
        {"a == ", nullptr},
        {"(10000) == 1", nullptr},
        {"a == zz", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<BreakCondition> read = quelvan::parseBreakCondition(c.typed);
        ASSERT_EQ(read.has_value(), c.shown != nullptr);
        if (!read) continue;
        EXPECT_EQ(quelvan::describeBreakCondition(*read), c.shown);
        // The printed form must parse to an equal condition: "  A==5A " prints as "a == 5a", and
        // reading that gives the same value again. The empty condition must survive the trip too.
        EXPECT_EQ(quelvan::parseBreakCondition(quelvan::describeBreakCondition(*read)), read);
    }
}

TEST(BreakCondition, EachComparisonOfRegistersAndBytesHolds) {
    Z80Context cpu{};
    // A is the high byte and F the low one, so this single value answers "a == 5a", "f == 44" and
    // "af == 5a44".
    cpu.z80af = 0x5A44;
    cpu.z80hl = 0xC000;
    // Zeroed and covering the full address range, so (c101) reads 0 and differs from 10.
    uint8_t memory[65536] = {};
    memory[0xC100] = 0x10;
    const struct {
        const char* condition;
        bool holds;
    } cases[] = {
        {"a == 5a", true},   {"a != 5a", false},     {"f == 44", true},       {"af == 5a44", true},
        {"hl < c001", true}, {"hl < c000", false},   {"hl <= c000", true},    {"h > bf", true},
        {"l >= 01", false},  {"(c100) == 10", true}, {"(c101) == 10", false}, {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        const std::optional<BreakCondition> condition = quelvan::parseBreakCondition(c.condition);
        ASSERT_TRUE(condition);
        EXPECT_EQ(quelvan::breakConditionHolds(*condition, cpu, memory), c.holds);
    }
}

TEST(BreakCondition, ListedLinesSayTheConditionTheHitsAndWhetherEnabled) {
    quelvan::Breakpoint breakpoint;
    breakpoint.address = 0x0670;
    EXPECT_EQ(quelvan::describeBreakpoint(breakpoint), "Breakpoint at 0670");
    breakpoint.condition = *quelvan::parseBreakCondition("a == 5");
    breakpoint.fromHit = 3;
    breakpoint.hits = 2;
    breakpoint.enabled = false;
    EXPECT_EQ(quelvan::describeBreakpoint(breakpoint),
              "Breakpoint at 0670, if a == 05, from hit 3 (2 so far), disabled");
    // Different ends print as a range, equal ends as one address. The enabled flag left out here
    // takes its default, which adds no "disabled".
    EXPECT_EQ(quelvan::describeWatchpoint({0xF800, 0xF8FF, quelvan::WatchKind::kWrite}),
              "Write watchpoint at f800-f8ff");
    EXPECT_EQ(quelvan::describeWatchpoint({0xC100, 0xC100, quelvan::WatchKind::kRead, false}),
              "Read watchpoint at c100, disabled");
}

}  // namespace
