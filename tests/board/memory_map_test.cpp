// The memory map as the CPU sees it, driven through real Z80 instructions:
// bank switching, the I/O page, stores into ROM and into the bank window,
// the five dummy ports, and what tn_reset keeps.
#include "board_fixture.h"

namespace board_test {
namespace {

constexpr uint8_t HALT = 0x76;
// Z80 instructions store a 16-bit operand low byte first, so the programs below write lo(address)
// before hi(address): F808 becomes 08, F8.
constexpr uint8_t lo(uint16_t word) { return uint8_t(word); }
constexpr uint8_t hi(uint16_t word) { return uint8_t(word >> 8); }

// Pads to at least two digits and lets longer values grow: 5 gives "05", F800 gives "F800". The
// buffer holds seven digits and the terminator.
std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}
std::string addressName(const testing::TestParamInfo<uint16_t>& info) { return hex(info.param); }

// Installs the memory map once per suite and gives each test fresh sentinels. The bank pattern has
// to be written after resetBoardState, which fills bank_rom with one value and would make all
// banks look alike.
class MemoryMap : public testing::Test {
protected:
    static void SetUpTestSuite() { installCpu(); }
    void SetUp() override {
        resetBoardState();
        // Bank n differs from every other bank at every offset.
        for (size_t i = 0; i < sizeof bank_rom; ++i) bank_rom[i] = uint8_t(i ^ (i >> 8));
    }
    // A bank is 2048 bytes, the size of the window F000-F7FF, so the 65536 bytes of bank_rom hold
    // banks 0 to 31.
    static const uint8_t* bank(int n) { return bank_rom + n * 2048; }
    static bool windowHolds(int n) { return std::memcmp(main_ram + 0xF000, bank(n), 2048) == 0; }
};

TEST(HandlerTables, RowsAreTheBoardsMemoryMap) {
    // `plain`: the handler only reads or stores main_ram, and the row says so
    // (the core then serves its pages without the call); every other row
    // keeps its handler on every access.
    struct Row {
        uint32_t low, high;
        const void* handler;
        bool plain;
    };
    const Row reads[] = {{0x0000, 0xBFFF, (void*)RdRAM, true},
                         {0xC000, 0xEFFF, (void*)RdRAM, true},
                         {0xF000, 0xF7FF, (void*)RdROMBANK, true},
                         {0xF800, 0xF8FF, (void*)RdIO, false},
                         {0xFFFFFFFF, 0xFFFFFFFF, nullptr, false}};
    const Row writes[] = {{0xC000, 0xCFFF, (void*)WrRAM, true},     {0xD000, 0xD3FF, (void*)WrVRAM2, false},
                          {0xD400, 0xD7FF, (void*)WrVRAM2C, false}, {0xD800, 0xD9FF, (void*)WrVRAM1, false},
                          {0xDA00, 0xDBFF, (void*)WrVRAM1C, false}, {0xDC00, 0xDDFF, (void*)WrVRAM, false},
                          {0xDE00, 0xDFFF, (void*)WrVRAMC, false},  {0xE000, 0xE7FF, (void*)WrPAL, false},
                          {0xE800, 0xEFFF, (void*)WrRAM, true},     {0xF800, 0xF8FF, (void*)WrIO, false},
                          {0xFFFFFFFF, 0xFFFFFFFF, nullptr, false}};
    for (size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE(testing::Message() << "read row " << i);
        EXPECT_EQ(z80MemRead[i].low, reads[i].low);
        EXPECT_EQ(z80MemRead[i].high, reads[i].high);
        EXPECT_EQ((const void*)z80MemRead[i].handler, reads[i].handler);
        EXPECT_EQ(z80MemRead[i].user, reads[i].plain ? kMz80PlainMemory : nullptr);
    }
    for (size_t i = 0; i < std::size(writes); ++i) {
        SCOPED_TRACE(testing::Message() << "write row " << i);
        EXPECT_EQ(z80MemWrite[i].low, writes[i].low);
        EXPECT_EQ(z80MemWrite[i].high, writes[i].high);
        EXPECT_EQ((const void*)z80MemWrite[i].handler, writes[i].handler);
        EXPECT_EQ(z80MemWrite[i].user, writes[i].plain ? kMz80PlainMemory : nullptr);
    }
    EXPECT_EQ(z80IoRead[0].low, 0);
    EXPECT_EQ(z80IoRead[0].high, 4);
    EXPECT_EQ(z80IoRead[0].handler, tn_InZ80);
    EXPECT_EQ(z80IoRead[1].low, 0xFFFF);
    EXPECT_EQ(z80IoWrite[0].low, 0);
    EXPECT_EQ(z80IoWrite[0].high, 4);
    EXPECT_EQ(z80IoWrite[0].handler, tn_OutZ80);
    EXPECT_EQ(z80IoWrite[1].low, 0xFFFF);
}

struct BankCase {
    uint8_t value;
    int bank;
};

class BankSelect : public MemoryMap, public testing::WithParamInterface<BankCase> {};

// The upper five bits of the value pick the bank; F808 itself latches nothing.
TEST_P(BankSelect, CopiesTheBankIntoTheWindowWithoutLatching) {
    const auto [value, expected] = GetParam();
    // F7FF is the last byte of the window, so the read also shows that the copy reaches the bank's
    // end. For bank 3 that byte is index 1FFF of bank_rom, FF ^ 1F = E0.
    loadCode({0x3E, value,               // LD A,value
              0x32, 0x08, 0xF8,          // LD (F808),A
              0x3A, 0xFF, 0xF7, HALT});  // LD A,(F7FF)
    // Has to come after loadCode, whose reset clears the latches. 5A is none of the values
    // written, so finding it afterwards means that F808 stored nothing.
    WrIOBuffer[8] = 0x5A;
    const Z80Context cpu = runToHalt();
    EXPECT_TRUE(windowHolds(expected));
    EXPECT_EQ(regA(cpu), bank(expected)[0x7FF]);
    EXPECT_EQ(WrIOBuffer[8], 0x5A);
}

// The bank is the value shifted right by three: 07 still gives 0, 08 gives 1, 18 gives 3, 80 gives
// 16 and FF gives 31. The pairs 00/07 and 08/0F show that the low three bits are ignored.
INSTANTIATE_TEST_SUITE_P(Values, BankSelect,
                         testing::Values(BankCase{0x00, 0}, BankCase{0x07, 0}, BankCase{0x08, 1}, BankCase{0x0F, 1},
                                         BankCase{0x18, 3}, BankCase{0x80, 16}, BankCase{0xFF, 31}),
                         [](const testing::TestParamInfo<BankCase>& info) {
                             // The value is part of the name because several values share a bank,
                             // and test names within a suite must be unique.
                             return "value_" + hex(info.param.value) + "_bank_" + std::to_string(info.param.bank);
                         });

TEST_F(MemoryMap, CodeInTheSelectedBankRuns) {
    // The code goes into bank_rom and not into the window, so it can run only if the switch copies
    // it to F000. A holds 18 from the bank selection until the banked code loads 42.
    bank_rom[3 * 2048 + 0] = 0x3E;  // LD A,42
    bank_rom[3 * 2048 + 1] = 0x42;
    bank_rom[3 * 2048 + 2] = HALT;
    loadCode({0x3E, 0x18, 0x32, 0x08, 0xF8,  // select bank 3
              0xC3, 0x00, 0xF0});            // JP F000
    EXPECT_EQ(regA(runToHalt()), 0x42);
}

TEST_F(MemoryMap, NoBankIsSelectedUntilTheProgramWritesF808) {
    // Set directly, without a switch. Bank 0 holds 23 ^ 01 = 22 at this offset, so a reset that
    // copied bank 0 into the window would return 22 instead of 3C.
    main_ram[0xF123] = 0x3C;
    loadCode({0x3A, 0x23, 0xF1, HALT});  // LD A,(F123)
    EXPECT_EQ(regA(runToHalt()), 0x3C);
}

TEST_F(MemoryMap, AStoreIntoTheWindowLastsUntilTheNextSwitch) {
    loadCode({0x3E, 0x10, 0x32, 0x08, 0xF8,  // select bank 2
              0x3E, 0xAB, 0x32, 0x10, 0xF0,  // LD (F010),AB
              0x3A, 0x10, 0xF0, 0x47,        // LD A,(F010); LD B,A
              0x3E, 0x10, 0x32, 0x08, 0xF8,  // select bank 2 again
              0x3A, 0x10, 0xF0, HALT});      // LD A,(F010)
    // B keeps what was read before the second switch and A what was read after it. Bank 2 holds 10
    // ^ 10 = 00 at offset 10, so the restored byte cannot be mistaken for the stored AB, and
    // selecting the bank already selected must copy it again.
    const Z80Context cpu = runToHalt();
    EXPECT_EQ(regB(cpu), 0xAB);
    EXPECT_EQ(regA(cpu), bank(2)[0x10]);
    EXPECT_TRUE(windowHolds(2));
}

class IoPage : public MemoryMap, public testing::WithParamInterface<uint16_t> {};

// Writes latch into WrIOBuffer and leave main_ram alone; reads come from
// IOBuffer, not from what was written.
TEST_P(IoPage, WritesLatchAndReadsComeFromTheInputs) {
    const uint16_t address = GetParam();
    const uint8_t entry = address & 0xFF;
    // For the addresses tested the pattern gives C0, C1, C3, C4, C5 and 3F, never the 5A that is
    // written, so a read that returned the latch would show.
    for (int i = 0; i < 256; ++i) IOBuffer[i] = uint8_t(0xC0 ^ i);
    loadCode({0x3E, 0x5A, 0x32, lo(address), hi(address),  // LD (address),5A
              0x3A, lo(address), hi(address), HALT});      // LD A,(address)
    const Z80Context cpu = runToHalt();
    EXPECT_EQ(WrIOBuffer[entry], 0x5A);
    EXPECT_EQ(main_ram[address], kRamSentinel);
    // Compared with the buffer as it stands after the run, so the check also holds if reading a
    // port refreshes its entry.
    EXPECT_EQ(regA(cpu), IOBuffer[entry]);
    for (int i = 0; i < 256; ++i)
        if (i != entry) {
            // Zero and not kLatchSentinel, because the reset in loadCode has cleared all latches
            // before the program runs.
            EXPECT_EQ(WrIOBuffer[i], 0) << "entry " << i;
        }
}

// F808 is left out because a write there selects a bank and latches nothing.
INSTANTIATE_TEST_SUITE_P(Addresses, IoPage, testing::Values(0xF800, 0xF801, 0xF803, 0xF804, 0xF805, 0xF8FF),
                         addressName);

struct InputRead {
    uint16_t address;
    uint8_t value;
};

class IdleInputs : public MemoryMap, public testing::WithParamInterface<InputRead> {};

TEST_P(IdleInputs, OnlyThePortsReadNonZero) {
    const auto [address, expected] = GetParam();
    acquire_keyboard({});
    // A starts as 5A so that an expected 00 must come from the read itself. SetUp zeroed IOBuffer,
    // so the F0 of F801, F803 and F805 is not simply what the buffer held at set-up.
    loadCode({0x3E, 0x5A, 0x3A, lo(address), hi(address), HALT});  // LD A,5A; LD A,(address)
    EXPECT_EQ(regA(runToHalt()), expected);
}

INSTANTIATE_TEST_SUITE_P(Addresses, IdleInputs,
                         testing::Values(InputRead{0xF800, 0x00}, InputRead{0xF801, 0xF0}, InputRead{0xF802, 0x00},
                                         InputRead{0xF803, 0xF0}, InputRead{0xF804, 0x00}, InputRead{0xF805, 0xF0},
                                         InputRead{0xF806, 0x00}, InputRead{0xF808, 0x00}, InputRead{0xF8FF, 0x00}),
                         [](const testing::TestParamInfo<InputRead>& info) { return hex(info.param.address); });

class PlainMemory : public MemoryMap, public testing::WithParamInterface<uint16_t> {};

// ROM is not write-protected; work RAM and the top of memory are plain bytes.
TEST_P(PlainMemory, AStoreIsReadBack) {
    const uint16_t address = GetParam();
    // A is cleared between the store and the load; otherwise a load that did nothing would leave
    // 99 there and pass.
    loadCode({0x3E, 0x99, 0x32, lo(address), hi(address),  // LD (address),99
              0x3E, 0x00, 0x3A, lo(address), hi(address),  // LD A,0; LD A,(address)
              HALT});
    EXPECT_EQ(regA(runToHalt()), 0x99);
    EXPECT_EQ(main_ram[address], 0x99);
}

// 1234 and BFFF lie in the program ROM, C000/CFFF and E800/EFFF are the edges of the two WrRAM
// rows, and F900 and FFFF lie above the I/O page, where neither table has a row.
INSTANTIATE_TEST_SUITE_P(Addresses, PlainMemory,
                         testing::Values(0x1234, 0xBFFF, 0xC000, 0xCFFF, 0xE800, 0xEFFF, 0xF900, 0xFFFF), addressName);

TEST_F(MemoryMap, AStoreIntoRomChangesTheCodeThatRuns) {
    // Placed at 0100, clear of the ten bytes loadCode copies to 0000; its reset keeps memory, so
    // they are still there when the program jumps. If the old NOP ran, A would stay 41; the stored
    // INC A makes it 42.
    main_ram[0x0100] = 0x00;  // NOP, to become INC A
    main_ram[0x0101] = HALT;
    loadCode({0x3E, 0x41,          // LD A,41
              0x21, 0x00, 0x01,    // LD HL,0100
              0x36, 0x3C,          // LD (HL),3C
              0xC3, 0x00, 0x01});  // JP 0100
    EXPECT_EQ(regA(runToHalt()), 0x42);
}

class DummyPorts : public MemoryMap, public testing::WithParamInterface<std::pair<uint8_t, uint8_t>> {};

// Ports 0-4 read 0 and ignore writes; every other port reads 0xFF.
TEST_P(DummyPorts, InReadsTheirValueAndOutChangesNothing) {
    const auto [port, expected] = GetParam();
    // The IN is preceded by 55 in A, which is neither expected result, so an IN that left A alone
    // would fail.
    loadCode({0x3E, 0x66, 0xD3, port,  // OUT (port),66
              0x3E, 0x55, 0xDB, port,  // IN A,(port)
              HALT});
    // Both snapshots follow loadCode, which itself changes memory and latches. The program has no
    // memory stores, so all of main_ram and every latch must match after the run.
    const std::vector<uint8_t> ram(main_ram, main_ram + sizeof main_ram);
    const std::vector<uint8_t> latches(WrIOBuffer, WrIOBuffer + sizeof WrIOBuffer);
    EXPECT_EQ(regA(runToHalt()), expected);
    EXPECT_EQ(std::vector<uint8_t>(main_ram, main_ram + sizeof main_ram), ram);
    EXPECT_EQ(std::vector<uint8_t>(WrIOBuffer, WrIOBuffer + sizeof WrIOBuffer), latches);
}

// Ports 04 and 05 sit on either side of the handled range's upper end.
INSTANTIATE_TEST_SUITE_P(
    Ports, DummyPorts,
    testing::Values(std::pair<uint8_t, uint8_t>{0x00, 0x00}, std::pair<uint8_t, uint8_t>{0x02, 0x00},
                    std::pair<uint8_t, uint8_t>{0x04, 0x00}, std::pair<uint8_t, uint8_t>{0x05, 0xFF},
                    std::pair<uint8_t, uint8_t>{0x80, 0xFF}, std::pair<uint8_t, uint8_t>{0xFF, 0xFF}),
    [](const testing::TestParamInfo<std::pair<uint8_t, uint8_t>>& info) { return "port_" + hex(info.param.first); });

// Disturbs each kind of state through a program, snapshots it, resets and compares. The reset
// inside loadCode comes before the program; the explicit one further down is the one being tested.
TEST_F(MemoryMap, ResetClearsLatchesAndRegistersAndKeepsMemory) {
    for (int i = 0; i < 256; ++i) IOBuffer[i] = uint8_t(i);
    // clang-format off
    loadCode({0x3E, 0x12, 0x32, 0x00, 0xF8,  // scroll registers F800, F801, F803, F804
              0x32, 0x01, 0xF8, 0x32, 0x03, 0xF8, 0x32, 0x04, 0xF8,
              0x32, 0x00, 0xD0,              // text layer
              0x32, 0x00, 0xE0,              // palette RAM
              0x3E, 0x08, 0x32, 0x08, 0xF8,  // bank 1
              0x32, 0x10, 0xF0,              // bank window
              0x31, 0x00, 0xC1,              // LD SP,C100
              0x01, 0x34, 0x12,              // LD BC,1234
              0xED, 0x56, 0xFB,              // IM 1; EI
              HALT});
    // clang-format on
    runToHalt();
    // Shows that the latches really were set, so that finding zeros later is the work of the
    // reset.
    ASSERT_EQ(WrIOBuffer[0], 0x12);
    ASSERT_EQ(WrIOBuffer[4], 0x12);
    // Taken after the run, so it includes the store into the bank window: F010 holds 08, where
    // bank 1 has 10 ^ 08 = 18. A reset that copied the bank again would therefore be noticed.
    const std::vector<uint8_t> ram(main_ram, main_ram + sizeof main_ram);
    const std::vector<uint8_t> inputs(IOBuffer, IOBuffer + sizeof IOBuffer);
    const std::vector<uint16_t> palette(dynamicPalette, dynamicPalette + 1024);
    const std::vector<uint8_t> dirty(dirtyBuffer, dirtyBuffer + sizeof dirtyBuffer);

    tn_reset();

    EXPECT_EQ(std::vector<uint8_t>(WrIOBuffer, WrIOBuffer + 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(std::vector<uint8_t>(main_ram, main_ram + sizeof main_ram), ram);
    EXPECT_EQ(std::vector<uint8_t>(IOBuffer, IOBuffer + sizeof IOBuffer), inputs);
    EXPECT_EQ(std::vector<uint16_t>(dynamicPalette, dynamicPalette + 1024), palette);
    EXPECT_EQ(std::vector<uint8_t>(dirtyBuffer, dirtyBuffer + sizeof dirtyBuffer), dirty);
    // The program left SP at C100, BC at 1234, interrupt mode 1, interrupts enabled and the CPU
    // halted, so most of these checks need the reset to have changed something.
    Z80Context cpu;
    mz80GetContext(&cpu);
    EXPECT_EQ(cpu.z80pc, 0);
    EXPECT_EQ(cpu.z80sp, 0);
    EXPECT_EQ(cpu.z80bc, 0);
    EXPECT_EQ(cpu.z80af, 0);
    // The index registers come out of a reset as FFFF, unlike the other registers checked here,
    // which become 0.
    EXPECT_EQ(cpu.z80ix, 0xFFFF);
    EXPECT_EQ(cpu.z80iy, 0xFFFF);
    EXPECT_EQ(cpu.z80interruptMode, 0u);
    EXPECT_EQ(cpu.z80interruptState, 0u);
    EXPECT_EQ(cpu.z80halted, 0u);
}

}  // namespace
}  // namespace board_test
