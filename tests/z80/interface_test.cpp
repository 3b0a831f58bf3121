// The Z80 core's interface where the single-step data cannot look: the
// budget of mz80exec, HALT, interrupts, the handler tables, ports, reset and
// the context round trip. Each test runs a few bytes of Z80 code in a 64 KB
// RAM.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "z80/mz80.h"
#include "z80_harness.h"

namespace {

using z80_test::change;
using z80_test::current;

// What a handler saw.
struct Access {
    // Set by the logging handlers, so one log can hold reads and writes in the order they
    // happened.
    char kind;  // 'r' or 'w'
    unsigned address;
    unsigned value;
    // Member-wise equality lets a test compare the whole log with one expected vector, which
    // checks order and number of accesses as well as their content.
    bool operator==(const Access&) const = default;
};

// The RAM and the log are static because the handlers are plain function pointers and get no
// fixture object. They therefore outlive a single test, and SetUp has to bring them back to a
// known state.
class Z80Interface : public testing::Test {
protected:
    static inline uint8_t ram[65536];
    static inline std::vector<Access> log;

    // Zeroed RAM is part of what the tests rely on: a byte that no test loads is a NOP, and reads
    // as 00 from base memory.
    void SetUp() override {
        std::memset(ram, 0, sizeof ram);
        log.clear();
        z80_test::start(ram);
    }

    static void load(uint16_t address, std::initializer_list<uint8_t> bytes) { z80_test::load(ram, address, bytes); }

    // Handlers: memory reads answer the inverted RAM byte so that a read
    // that went through the table can be told from one that did not.
    static uint8_t logRead(uint32_t address, MemoryReadByte*) {
        // The log takes the answer given to the CPU, not the RAM byte. The cast matters: ~
        // promotes to int, so without it a RAM byte of 00 would become FFFFFFFFh instead of FFh.
        log.push_back({'r', address, uint8_t(~ram[address])});
        return uint8_t(~ram[address]);
    }
    // Logs without storing, so RAM keeps its old byte and a later read from base memory shows that
    // the write was diverted.
    static void logWrite(uint32_t address, uint8_t value, MemoryWriteByte*) { log.push_back({'w', address, value}); }
    // Answers with the number packed into the entry's user pointer, which tells the test which of
    // several entries was picked.
    static uint8_t answerUser(uint32_t, MemoryReadByte* entry) {
        return uint8_t(reinterpret_cast<uintptr_t>(entry->user));
    }
    // Puts the entry's tag above the data byte so that one number names both: tag 1 and value 77h
    // are logged as 0177h.
    static void storeTagged(uint32_t address, uint8_t value, MemoryWriteByte* entry) {
        log.push_back({'w', address, unsigned(reinterpret_cast<uintptr_t>(entry->user)) << 8 | value});
    }
    static uint8_t portAnswer(uint16_t port, z80PortRead*) {
        log.push_back({'r', port, 0x5A});
        return 0x5A;
    }
    static void portRecord(uint16_t port, uint8_t value, z80PortWrite*) { log.push_back({'w', port, value}); }
};

// Packs a small number into the user pointer of a table entry. It is not a real address:
// answerUser and storeTagged cast it back to an integer and do not dereference it.
void* tag(uintptr_t value) { return reinterpret_cast<void*>(value); }

// --- the budget --------------------------------------------------------------

struct BudgetCase {
    // Also becomes the test's name once the suite below has replaced its punctuation, so two cases
    // must still differ after that.
    const char* what;
    std::vector<uint8_t> program;  // at 0000
    // Loop counter of the repeating cases: DJNZ counts in B, so 0500h means five rounds, while
    // LDIR and CPIR count in all of BC.
    uint16_t bc;
    uint32_t budget;
    uint16_t pc;     // after the call
    uint32_t ticks;  // T-states run
    // Prefix bytes count as fetches too: DD FD 21 followed by a NOP that does not fit leaves R at
    // 3.
    uint8_t r;       // R after the call
};

// GoogleTest finds this overload by argument-dependent lookup and prints the description in place
// of the struct's raw contents.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.what; }

class Budget : public Z80Interface, public testing::WithParamInterface<BudgetCase> {};

// Checks where the core stops and what it has counted by then. With LDIR, BC = 3 and a budget of
// 41, the first round takes 21 and leaves 20; the next round would need 21 again, so the call ends
// with 21 T-states run and PC still at 0000.
TEST_P(Budget, RunsOnlyWholeStepsThatFit) {
    const BudgetCase& c = GetParam();
    std::memcpy(ram, c.program.data(), c.program.size());
    // HL and DE point at cleared RAM far from the program, so LDIR copies zeros without
    // overwriting its own code. The low byte of AF is 00, which keeps Z clear for the NZ branches.
    change([&](Z80Context& ctx) {
        ctx.z80bc = c.bc;
        ctx.z80sp = 0x8000;
        ctx.z80hl = 0x4000;
        ctx.z80de = 0x5000;
        ctx.z80af = 0xFF00;  // A differs from (HL): CPIR repeats
    });
    // The same value is expected whether the budget ran out after some steps or before the first
    // one, as with a budget of zero.
    EXPECT_EQ(mz80exec(c.budget), 0x80000000u);
    const Z80Context after = current();
    EXPECT_EQ(after.z80pc, c.pc);
    EXPECT_EQ(after.z80clockticks, c.ticks);
    EXPECT_EQ(after.z80r, c.r);
    // The one program that would push, CALL NZ, is given 16 T-states where it needs 17, so the
    // stack must stay untouched.
    EXPECT_EQ(after.z80sp, 0x8000) << "nothing here leaves SP moved";
}

// After reset Z is clear, so JR NZ and CALL NZ branch. Each program stops
// where a step does not fit; the rest of the budget is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Budget,
    testing::Values(BudgetCase{"two NOPs fit, the third does not", {0x00, 0x00, 0x00}, 0, 11, 2, 8, 2},
                    BudgetCase{"exact fit", {0x00, 0x00, 0x00}, 0, 12, 3, 12, 3},
                    BudgetCase{"LD BC,nn needs 10", {0x01, 0x34, 0x12}, 0, 9, 0, 0, 0},
                    BudgetCase{"zero budget", {0x00}, 0, 0, 0, 0, 0},
                    BudgetCase{"JR taken needs 12", {0x20, 0x10}, 0, 11, 0, 0, 0},
                    BudgetCase{"JR taken fits", {0x20, 0x10}, 0, 12, 0x12, 12, 1},
                    BudgetCase{"DJNZ taken needs 13", {0x10, 0x10}, 0x0500, 12, 0, 0, 0},
                    BudgetCase{"DJNZ falling through needs 8", {0x10, 0x10}, 0x0100, 8, 2, 8, 1},
                    BudgetCase{"CALL NZ taken needs 17", {0xC4, 0x00, 0x30}, 0, 16, 0, 0, 0},
                    BudgetCase{"DD prefix and its instruction are one step", {0xDD, 0x21, 0x34, 0x12}, 0, 13, 0, 0, 0},
                    BudgetCase{"DD before NOP: 8 as one step", {0xDD, 0x00, 0x00}, 0, 11, 2, 8, 2},
                    BudgetCase{"chained prefixes: DD FD LD IY,nn = 18", {0xDD, 0xFD, 0x21, 0, 0}, 0, 17, 0, 0, 0},
                    BudgetCase{"chained prefixes fit", {0xDD, 0xFD, 0x21, 0, 0, 0x00}, 0, 19, 5, 18, 3},
                    BudgetCase{"DD CB d op (23) is one step", {0xDD, 0xCB, 0x01, 0x06}, 0, 22, 0, 0, 0},
                    BudgetCase{"ED hole costs 8", {0xED, 0x00, 0x00}, 0, 11, 2, 8, 2},
                    BudgetCase{"LDIR repeating needs 21", {0xED, 0xB0}, 3, 20, 0, 0, 0},
                    BudgetCase{"LDIR repeats one step at a time", {0xED, 0xB0}, 3, 41, 0, 21, 2},
                    BudgetCase{"LDIR's last step costs 16", {0xED, 0xB0, 0x00}, 1, 19, 2, 16, 2},
                    BudgetCase{"CPIR repeating needs 21", {0xED, 0xB1}, 3, 18, 0, 0, 0}),
    [](const testing::TestParamInfo<BudgetCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "exact
        // fit" is registered as "exact_fit".
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(Z80Interface, StepThatDoesNotFitChangesNothing) {
    load(0, {0xCD, 0x00, 0x30});  // CALL 3000h: 17
    // The values are chosen to show a CALL that got partway: it would load WZ with 3000h and move
    // SP down to 7FFEh.
    change([](Z80Context& c) {
        c.z80sp = 0x8000;
        c.z80wz = 0x1111;
        c.z80q = 0x28;
    });
    const Z80Context before = current();
    mz80exec(16);
    const Z80Context after = current();
    EXPECT_EQ(after.z80pc, before.z80pc);
    EXPECT_EQ(after.z80sp, before.z80sp);
    EXPECT_EQ(after.z80wz, before.z80wz);
    EXPECT_EQ(after.z80q, before.z80q);
    // The return address would be 0003h, stored low byte first, so a push would leave 03 at 7FFEh.
    EXPECT_EQ(ram[0x7FFF], 0);
    EXPECT_EQ(ram[0x7FFE], 0);
    // The budget of the failed call is not carried over. If its 16 T-states were added, this call
    // would have 33 and run four NOPs beyond the CALL, ending at 3004h.
    mz80exec(17);  // the next call runs it from the same place
    EXPECT_EQ(current().z80pc, 0x3000);
}

// Three calls, each given the exact cost of one instruction: 4 + 7 + 4 = 15. The counter in the
// context goes on from call to call and does not start again at zero.
TEST_F(Z80Interface, ClockticksAddUpAcrossCalls) {
    load(0, {0x00, 0x3E, 0x01, 0x00});  // NOP; LD A,1; NOP
    mz80exec(4);
    mz80exec(7);
    mz80exec(4);
    EXPECT_EQ(current().z80clockticks, 15u);
    EXPECT_EQ(current().z80pc, 4);
}

// --- HALT --------------------------------------------------------------------

TEST_F(Z80Interface, HaltEndsTheCallAndAHaltedCpuRunsNothing) {
    load(0, {0x00, 0x76, 0x00, 0x00});  // NOP; HALT; NOP
    // The budget would cover far more than the program, so stopping at 8 T-states shows that HALT
    // ends the call and drops the remainder.
    mz80exec(1000);
    Z80Context c = current();
    EXPECT_EQ(c.z80halted, 1u);
    EXPECT_EQ(c.z80pc, 2) << "PC stays after the HALT";
    EXPECT_EQ(c.z80clockticks, 8u);
    // A real Z80 keeps executing NOPs while halted, which advances its clock and R. This core
    // leaves both alone, so a caller that needs the elapsed time cannot read it from z80clockticks
    // here.
    mz80exec(1000);
    c = current();
    EXPECT_EQ(c.z80pc, 2);
    EXPECT_EQ(c.z80clockticks, 8u);
    EXPECT_EQ(c.z80r, 2);
}

// --- interrupts --------------------------------------------------------------

struct InterruptCase {
    uint32_t mode;
    uint32_t vector;
    uint16_t target;
    uint32_t cost;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << "mode " << c.mode << ", vector " << c.vector; }

class Interrupt : public Z80Interface, public testing::WithParamInterface<InterruptCase> {};

TEST_P(Interrupt, EndsHaltPushesPcAndJumps) {
    const InterruptCase& c = GetParam();
    load(0x0100, {0x76});        // HALT
    // Table entries are stored low byte first, so 34 12 is the address 1234h, and the entry for
    // vector 10h below gives 5678h.
    load(0x4038, {0x34, 0x12});  // mode 2 vector table entry
    load(0x4010, {0x78, 0x56});
    // Every data write walks this table; interrupt stack traffic must not.
    MemoryWriteByte writes[] = {{0x0000, 0xFFFF, logWrite, nullptr}, {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
    // Starting again installs the write table. The HALT and the vector table loaded above have to
    // survive this, since the test runs them afterwards.
    z80_test::start(ram, {.writes = writes});
    change([&](Z80Context& ctx) {
        ctx.z80pc = 0x0100;
        ctx.z80sp = 0x8000;
        ctx.z80i = 0x40;
        ctx.z80interruptMode = c.mode;
        // Both interrupt flags go in as 1 so that the zeros checked after mz80int must come from
        // accepting the interrupt.
        ctx.z80interruptState = 1;
        ctx.z80iff2 = 1;
    });
    mz80exec(100);
    ASSERT_EQ(current().z80halted, 1u);
    // Taken after the HALT has run, so that the interrupt's cost is measured as a difference,
    // apart from the T-states of the program.
    const uint32_t ticks = current().z80clockticks;

    EXPECT_EQ(mz80int(c.vector), 0u);
    const Z80Context after = current();
    EXPECT_EQ(after.z80halted, 0u);
    EXPECT_EQ(after.z80pc, c.target);
    EXPECT_EQ(after.z80sp, 0x7FFE);
    // The stack holds the low byte at the lower address. HALT sits at 0100h and PC has already
    // moved past it, so returning resumes at 0101h instead of halting again.
    EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x0101) << "return address: after the HALT";
    EXPECT_EQ(after.z80interruptState, 0u);
    EXPECT_EQ(after.z80iff2, 0u);
    EXPECT_EQ(after.z80clockticks, ticks + c.cost);
    EXPECT_TRUE(log.empty()) << "interrupt stack traffic bypasses the tables";

    // RAM at the target is zero, so one NOP costing 4 runs. If the 13 or 19 T-states were charged
    // here, nothing would fit and PC would stay at the target.
    mz80exec(4);  // the interrupt's cost is not taken from this budget
    EXPECT_EQ(current().z80pc, c.target + 1);
}

// Modes 0 and 1 both land at 0038h for 13 T-states. Mode 2 costs 19 and appears with two vectors,
// so that a fixed table address cannot pass.
INSTANTIATE_TEST_SUITE_P(Modes, Interrupt,
                         testing::Values(InterruptCase{0, 0xFF, 0x0038, 13}, InterruptCase{1, 0xFF, 0x0038, 13},
                                         InterruptCase{2, 0x38, 0x1234, 19}, InterruptCase{2, 0x10, 0x5678, 19}),
                         [](const testing::TestParamInfo<InterruptCase>& info) {
                             // Both numbers are written in decimal, so vector 38h shows up as
                             // mode2_vector56.
                             return "mode" + std::to_string(info.param.mode) + "_vector" +
                                    std::to_string(info.param.vector);
                         });

// mz80int takes the interrupt even while interruptState is 0, so deciding whether interrupts are
// enabled is up to the caller. The mode 1 target comes from z80intAddr, here 0200h in place of the
// 0038h that reset sets.
TEST_F(Z80Interface, InterruptTestsNoEnableFlagAndUsesIntAddr) {
    change([](Z80Context& c) {
        c.z80sp = 0x8000;
        c.z80pc = 0x1234;
        c.z80interruptMode = 1;
        c.z80intAddr = 0x0200;
    });
    ASSERT_EQ(current().z80interruptState, 0u);
    mz80int(0xFF);
    EXPECT_EQ(current().z80pc, 0x0200);
    EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x1234);
}

// --- handler tables ----------------------------------------------------------

TEST_F(Z80Interface, ReadTakesTheFirstMatchingEntry) {
    // clang-format off
    MemoryReadByte reads[] = {
        {0x1000, 0x1FFF, answerUser, tag(0xA1)},
        {0x1000, 0x10FF, answerUser, tag(0xB2)},         // shadowed by the first
        {0x3010, 0x3020, answerUser, tag(0xC3)},         // part of a page
        {0x15000, 0x150FF, answerUser, tag(0xD4)},       // 16-bit compare: 5000-50FF
        {0x2FFFF, 0x2FFFF, nullptr, nullptr},            // ends the table
        {0x6000, 0x6FFF, answerUser, tag(0xE5)},         // after the end: unused
    };
    // clang-format on
    z80_test::start(ram, {.reads = reads});
    // The addresses sit on and just outside the range limits, which are inclusive at both ends.
    // Address 1080h matches the first two entries and must get A1h from the earlier one.
    struct {
        uint16_t address;
        uint8_t want;
    } cases[] = {
        {0x1080, 0xA1}, {0x1FFF, 0xA1}, {0x0FFF, 0x0F}, {0x2000, 0x20}, {0x3010, 0xC3}, {0x3020, 0xC3},
        {0x300F, 0x30}, {0x3021, 0x30}, {0x5000, 0xD4}, {0x50FF, 0xD4}, {0x5100, 0x51}, {0x6000, 0x60},
    };
    for (const auto& c : cases) {
        // The page number serves as a marker: an unhandled read of 300Fh gives 30h, which differs
        // from the tags in the table.
        ram[c.address] = uint8_t(c.address >> 8);                      // what base memory answers
        load(0, {0x3A, uint8_t(c.address), uint8_t(c.address >> 8)});  // LD A,(nn)
        // The previous round left PC at 0003h, behind the instruction, so it has to go back to
        // 0000h before the patched address is used.
        change([](Z80Context& ctx) { ctx.z80pc = 0; });
        // LD A,(nn) takes exactly 13 T-states, so one instruction runs and the zeros behind it do
        // not.
        mz80exec(13);
        EXPECT_EQ(current().z80af >> 8, c.want) << std::hex << "address " << c.address;
    }
}

TEST_F(Z80Interface, WriteTakesTheFirstMatchingEntry) {
    MemoryWriteByte writes[] = {
        {0x1000, 0x1FFF, storeTagged, tag(1)},
        {0x1000, 0x10FF, storeTagged, tag(2)},
        {0x3010, 0x3020, storeTagged, tag(3)},
        {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr},
    };
    z80_test::start(ram, {.writes = writes});
    struct {
        uint16_t address;
        // Tag of the entry expected to take the write, or 0 when the write should fall through to
        // base memory. No entry may use 0 as its tag for this to work.
        unsigned tagged;
    } cases[] = {
        {0x1080, 1}, {0x1FFF, 1}, {0x3010, 3}, {0x3020, 3}, {0x300F, 0}, {0x0FFF, 0},
    };
    for (const auto& c : cases) {
        log.clear();
        // Cleared first so that a 77h found afterwards can only come from this round's write.
        ram[c.address] = 0;
        load(0, {0x3E, 0x77, 0x32, uint8_t(c.address), uint8_t(c.address >> 8)});  // LD A,77h; LD (nn),A
        change([](Z80Context& ctx) { ctx.z80pc = 0; });
        // 7 T-states for LD A,n and 13 for LD (nn),A.
        mz80exec(20);
        if (c.tagged) {
            EXPECT_EQ(log, (std::vector<Access>{{'w', c.address, c.tagged << 8 | 0x77}})) << std::hex << c.address;
            EXPECT_EQ(ram[c.address], 0) << "a handled write does not reach base memory";
        } else {
            EXPECT_TRUE(log.empty()) << std::hex << c.address;
            EXPECT_EQ(ram[c.address], 0x77) << "an uncovered write goes to base memory";
        }
    }
}

// The handlers below break the promise on purpose (a read answers the
// inverted byte, a write only logs), so a call that was skipped shows.
TEST_F(Z80Interface, PlainMemoryEntriesServeTheirWholePagesFromBaseMemory) {
    // The two entries share handler and marker and differ in coverage: the first fills whole
    // pages, the second only part of one. That difference alone decides whether the handler is
    // called.
    MemoryReadByte reads[] = {
        {0x2000, 0x2FFF, logRead, kMz80PlainMemory},
        {0x3010, 0x3020, logRead, kMz80PlainMemory},  // part of a page: walked, the handler called
        {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr},
    };
    MemoryWriteByte writes[] = {
        {0x2000, 0x2FFF, logWrite, kMz80PlainMemory},
        {0x3010, 0x3020, logWrite, kMz80PlainMemory},
        {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr},
    };
    z80_test::start(ram, {.reads = reads, .writes = writes});
    struct {
        uint16_t address;
        bool called;
    } cases[] = {{0x2000, false}, {0x2FFF, false}, {0x3010, true}, {0x3020, true}};
    for (const auto& c : cases) {
        log.clear();
        ram[c.address] = 0x5C;
        // LD A,(nn); LD (nn),A
        load(0, {0x3A, uint8_t(c.address), uint8_t(c.address >> 8), 0x32, uint8_t(c.address), uint8_t(c.address >> 8)});
        change([](Z80Context& ctx) { ctx.z80pc = 0; });
        // Both instructions cost 13, so the read and the write back of the same byte run in one
        // call.
        mz80exec(26);
        // A skipped handler leaves A at 5Ch. A called one inverts it to A3h, and that is also the
        // byte the following write hands to logWrite.
        const uint8_t read = c.called ? uint8_t(~0x5C) : 0x5C;
        EXPECT_EQ(current().z80af >> 8, read) << std::hex << c.address;
        if (c.called) {
            const std::vector<Access> want = {{'r', c.address, read}, {'w', c.address, read}};
            EXPECT_EQ(log, want) << std::hex << c.address;
        } else {
            // RAM cannot tell the outcomes apart here, because the program writes back the 5Ch it
            // has just read. The empty log is what shows that neither handler ran.
            EXPECT_TRUE(log.empty()) << std::hex << c.address;
        }
    }
}

TEST_F(Z80Interface, FetchesAndCallStackBypassTablesWhilePushPopWalkThem) {
    // Both tables cover the full 64 KB, so an access missing from the log bypassed them and was
    // not merely out of range.
    MemoryReadByte reads[] = {{0x0000, 0xFFFF, logRead, nullptr}, {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
    MemoryWriteByte writes[] = {{0x0000, 0xFFFF, logWrite, nullptr}, {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
    z80_test::start(ram, {.reads = reads, .writes = writes});
    load(0x0000, {0xCD, 0x10, 0x00,  // CALL 0010h
                  0xFF});            // RST 38h
    load(0x0010, {0xC5,              // PUSH BC
                  0xD1,              // POP DE
                  0xC9});            // RET
    load(0x0038, {0xE3,              // EX (SP),HL
                  0x76});            // HALT
    change([](Z80Context& c) {
        c.z80sp = 0x8000;
        c.z80bc = 0x1234;
        c.z80hl = 0xABCD;
    });
    mz80exec(1000);
    const Z80Context c = current();
    // Fetches through the table would be inverted, turning the CALL opcode CDh into 32h, so the
    // program would not reach its HALT.
    ASSERT_EQ(c.z80halted, 1u) << "the program was fetched from base memory";
    EXPECT_EQ(c.z80pc, 0x003A);
    EXPECT_EQ(c.z80de, 0xFFFF) << "POP read through the table (which inverts base memory's 0000)";
    // CALL pushed 0003h and RET took it from base memory to reach the RST, which then pushed 0004h
    // into the same place. The writes of EX (SP),HL are logged but not stored, so 0004h is still
    // there.
    EXPECT_EQ(ram[0x7FFE] | ram[0x7FFF] << 8, 0x0004) << "RST pushed into base memory";
    // The inverted bytes of 0004h are FBh and FFh, read low byte first.
    EXPECT_EQ(c.z80hl, 0xFFFB) << "EX (SP),HL read through the table";
    // The order within a pair is part of the check: PUSH writes the high byte first, POP reads the
    // low byte first, and EX (SP),HL reads low then high but writes high then low.
    const std::vector<Access> want = {
        {'w', 0x7FFD, 0x12}, {'w', 0x7FFC, 0x34},  // PUSH BC
        {'r', 0x7FFC, 0xFF}, {'r', 0x7FFD, 0xFF},  // POP DE
        {'r', 0x7FFE, 0xFB}, {'r', 0x7FFF, 0xFF},  // EX (SP),HL reads
        {'w', 0x7FFF, 0xAB}, {'w', 0x7FFE, 0xCD},  // and writes
    };
    EXPECT_EQ(log, want) << "CALL, RET and RST stack traffic and all fetches stay off the tables";
}

// --- ports -------------------------------------------------------------------

TEST_F(Z80Interface, PortsAreEightBitAndUnmatchedOnesReadFFAndDropWrites) {
    // The tables cover port 10h alone and end with an FFFFh entry, so port 20h has no handler in
    // either direction.
    z80PortRead portReads[] = {{0x10, 0x10, portAnswer, nullptr}, {0xFFFF, 0xFFFF, nullptr, nullptr}};
    z80PortWrite portWrites[] = {{0x10, 0x10, portRecord, nullptr}, {0xFFFF, 0xFFFF, nullptr, nullptr}};
    z80_test::start(ram, {.portReads = portReads, .portWrites = portWrites});
    load(0, {0xDB, 0x20,        // IN A,(20h): unmatched
             0x47,              // LD B,A
             0xDB, 0x10,        // IN A,(10h)
             0x4F,              // LD C,A
             0xD3, 0x20,        // OUT (20h),A: dropped
             0xD3, 0x10,        // OUT (10h),A
             0x01, 0x10, 0x12,  // LD BC,1210h
             0xED, 0x78,        // IN A,(C): port 10h, not 1210h
             0xED, 0x79,        // OUT (C),A
             0x76});
    change([](Z80Context& c) { c.z80af = 0x3300; });
    mz80exec(1000);
    const Z80Context c = current();
    ASSERT_EQ(c.z80halted, 1u);
    EXPECT_EQ(c.z80bc, 0x1210);
    EXPECT_EQ(c.z80af >> 8, 0x5A);
    // A Z80 puts A or B on the upper address lines during these instructions, but the handlers see
    // plain 10h even with BC = 1210h. The OUT to port 20h leaves no entry.
    const std::vector<Access> want = {{'r', 0x10, 0x5A}, {'w', 0x10, 0x5A}, {'r', 0x10, 0x5A}, {'w', 0x10, 0x5A}};
    EXPECT_EQ(log, want);

    // The CPU is halted at this point, so start must also end the HALT for the second program to
    // run.
    z80_test::start(ram, {.portReads = nullptr, .portWrites = nullptr});  // no port tables: all unmatched
    load(0, {0xDB, 0x10, 0xD3, 0x10, 0x76});
    mz80exec(1000);
    // Reset leaves A at 0, so FFh can only have come from the IN.
    EXPECT_EQ(current().z80af >> 8, 0xFF);
}

// --- reset and context -------------------------------------------------------

TEST_F(Z80Interface, ResetSetsTheDocumentedStateAndKeepsTheMemoryMap) {
    MemoryReadByte reads[] = {{0x1000, 0x1FFF, answerUser, tag(0xA1)}, {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
    z80_test::start(ram, {.reads = reads});
    // Begins with the live context so that the RAM and table pointers stay valid; the fields set
    // below are then given values that differ from what reset should leave.
    Z80Context dirty = current();
    dirty.z80af = dirty.z80bc = dirty.z80de = dirty.z80hl = 0x1111;
    dirty.z80afprime = dirty.z80bcprime = dirty.z80deprime = dirty.z80hlprime = 0x2222;
    dirty.z80ix = dirty.z80iy = dirty.z80sp = dirty.z80pc = 0x3333;
    dirty.z80i = dirty.z80r = 0x44;
    dirty.z80interruptMode = 2;
    dirty.z80interruptState = 1;
    dirty.z80halted = 1;
    dirty.z80iff2 = 1;
    dirty.z80wz = 0x5555;
    dirty.z80q = 0x66;
    dirty.z80intAddr = dirty.z80nmiAddr = 0x7777;
    mz80SetContext(&dirty);
    mz80reset();
    const Z80Context c = current();
    // These words must come back as zero. IX and IY are checked apart because reset sets them to
    // FFFFh.
    for (uint16_t v : {c.z80af, c.z80bc, c.z80de, c.z80hl, c.z80afprime, c.z80bcprime, c.z80deprime, c.z80hlprime,
                       c.z80pc, c.z80sp, c.z80wz})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(c.z80ix, 0xFFFF);
    EXPECT_EQ(c.z80iy, 0xFFFF);
    EXPECT_EQ(c.z80i, 0);
    EXPECT_EQ(c.z80r, 0);
    EXPECT_EQ(c.z80interruptMode, 0u);
    EXPECT_EQ(c.z80interruptState, 0u);
    EXPECT_EQ(c.z80iff2, 0);
    EXPECT_EQ(c.z80halted, 0u);
    EXPECT_EQ(c.z80q, 0);
    EXPECT_EQ(c.z80intAddr, 0x38);
    EXPECT_EQ(c.z80nmiAddr, 0x66);
    EXPECT_EQ(c.z80Base, ram);
    // Compares pointers: the context refers to the caller's own array, which must therefore live
    // as long as the core may use it.
    EXPECT_EQ(c.z80MemRead, reads);
    load(0, {0x3A, 0x00, 0x10});  // LD A,(1000h): the table still serves it
    // RAM at 1000h holds 00, so A1h proves that the handler answered. The dirty context was
    // halted, so this also shows that the CPU runs again.
    mz80exec(13);
    EXPECT_EQ(current().z80af >> 8, 0xA1);
}

TEST_F(Z80Interface, ContextRoundTripLosesNothing) {
    // The register pairs get different values, and the two bytes within a pair differ as well, so
    // exchanged registers or swapped halves would show up below.
    Z80Context in = z80_test::contextOn(ram);
    in.z80clockticks = 123456789;
    in.z80inInterrupt = 7;
    in.z80interruptMode = 2;
    in.z80interruptState = 1;
    in.z80halted = 1;
    in.z80af = 0x1A2B;
    in.z80bc = 0x3C4D;
    in.z80de = 0x5E6F;
    in.z80hl = 0x7081;
    in.z80afprime = 0x92A3;
    in.z80bcprime = 0xB4C5;
    in.z80deprime = 0xD6E7;
    in.z80hlprime = 0xF809;
    in.z80ix = 0x1357;
    in.z80iy = 0x2468;
    in.z80sp = 0x9BDF;
    in.z80pc = 0xACE0;
    in.z80nmiAddr = 0x0066;
    in.z80intAddr = 0x0038;
    in.z80i = 0xC3;
    // R's top bit does not take part in counting, so a core that returned the seven counting bits
    // alone would give 7Eh.
    in.z80r = 0xFE;  // bit 7 set
    in.z80iff2 = 1;
    in.z80wz = 0x4321;
    in.z80q = 0x28;
    mz80SetContext(&in);
    // Zeroed so that a field mz80GetContext fails to fill compares as 0 and not as leftover stack
    // contents.
    Z80Context out{};
    mz80GetContext(&out);
    // Fields are compared one by one, so a new field of Z80Context is covered only after it is
    // both set above and compared here.
    EXPECT_EQ(out.z80Base, in.z80Base);
    EXPECT_EQ(out.z80MemRead, in.z80MemRead);
    EXPECT_EQ(out.z80MemWrite, in.z80MemWrite);
    EXPECT_EQ(out.z80IoRead, in.z80IoRead);
    EXPECT_EQ(out.z80IoWrite, in.z80IoWrite);
    EXPECT_EQ(out.z80clockticks, in.z80clockticks);
    EXPECT_EQ(out.z80inInterrupt, in.z80inInterrupt);
    EXPECT_EQ(out.z80interruptMode, in.z80interruptMode);
    EXPECT_EQ(out.z80interruptState, in.z80interruptState);
    EXPECT_EQ(out.z80halted, in.z80halted);
    EXPECT_EQ(out.z80af, in.z80af);
    EXPECT_EQ(out.z80bc, in.z80bc);
    EXPECT_EQ(out.z80de, in.z80de);
    EXPECT_EQ(out.z80hl, in.z80hl);
    EXPECT_EQ(out.z80afprime, in.z80afprime);
    EXPECT_EQ(out.z80bcprime, in.z80bcprime);
    EXPECT_EQ(out.z80deprime, in.z80deprime);
    EXPECT_EQ(out.z80hlprime, in.z80hlprime);
    EXPECT_EQ(out.z80ix, in.z80ix);
    EXPECT_EQ(out.z80iy, in.z80iy);
    EXPECT_EQ(out.z80sp, in.z80sp);
    EXPECT_EQ(out.z80pc, in.z80pc);
    EXPECT_EQ(out.z80nmiAddr, in.z80nmiAddr);
    EXPECT_EQ(out.z80intAddr, in.z80intAddr);
    EXPECT_EQ(out.z80i, in.z80i);
    EXPECT_EQ(out.z80r, in.z80r);
    EXPECT_EQ(out.z80iff2, in.z80iff2);
    EXPECT_EQ(out.z80wz, in.z80wz);
    EXPECT_EQ(out.z80q, in.z80q);
}

TEST_F(Z80Interface, RCountsSevenBitsAndKeepsBitSeven) {
    load(0, {0x00, 0xDD, 0x00, 0xCB, 0x00, 0x00});  // NOP; DD NOP; RLC B; NOP
    // FDh is bit 7 plus a count of 7Dh, close enough to the limit that six fetches carry it over:
    // 7Dh + 6 = 83h, which is 03h in seven bits. A plain 8-bit increment would end at 03h and lose
    // bit 7.
    change([](Z80Context& c) { c.z80r = 0xFD; });
    mz80exec(4 + 8 + 8 + 4);
    EXPECT_EQ(current().z80r, 0x83);  // six fetches: 7D+6 wraps in 7 bits, bit 7 stays
}

}  // namespace
