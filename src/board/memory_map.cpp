// The board's memory map: the address space image, the banked ROM, the I/O
// page and the handler tables that route the CPU's data accesses to them.
// Addresses no row covers (ROM writes, bank window writes, F900-FFFF) go
// straight to main_ram in the core, and so do the rows marked plain memory:
// their handlers only read or store main_ram, so the core serves their pages
// itself, without the call. Video RAM and palette writes, which flag what to
// redraw, and the I/O page keep their handlers.
#include <cstring>

#include "board/board.h"
#include "video/video.h"

namespace {

constexpr uint32_t kBankWindow = 0xF000;
constexpr uint32_t kBankSize = 2048;
constexpr uint32_t kBankSelect = 0xF808;
constexpr uint8_t kBankBits = 0xF8;  // the upper five bits pick one of 32 banks

uint8_t at(uint32_t address) { return main_ram[address & 0xFFFF]; }

// The window is a copy: fetches read main_ram directly, so code in the
// selected bank runs, and whatever the CPU stored into the window is lost.
void selectBank(uint8_t value) {
    const uint32_t offset = uint32_t(value & kBankBits) << 8;
    std::memcpy(main_ram + kBankWindow, bank_rom + offset, kBankSize);
    selectedBank = int(offset / kBankSize);
}

}  // namespace

uint8_t bank_rom[65536];
uint8_t IOBuffer[256];
int selectedBank = kNoBankSelected;

uint8_t RdRAM(uint32_t address, MemoryReadByte*) { return at(address); }
uint8_t RdROMBANK(uint32_t address, MemoryReadByte*) { return at(address); }
uint8_t RdIO(uint32_t address, MemoryReadByte*) { return IOBuffer[address & 0xFF]; }

void WrRAM(uint32_t address, uint8_t value, MemoryWriteByte*) { main_ram[address & 0xFFFF] = value; }

void WrIO(uint32_t address, uint8_t value, MemoryWriteByte*) {
    if ((address & 0xFFFF) == kBankSelect)
        selectBank(value);
    else
        WrIOBuffer[address & 0xFF] = value;
}

uint8_t tn_InZ80(uint16_t, z80PortRead*) { return 0; }
void tn_OutZ80(uint16_t, uint8_t, z80PortWrite*) {}

// clang-format off
MemoryReadByte z80MemRead[] = {
    {0x0000, 0xBFFF, RdRAM, kMz80PlainMemory},
    {0xC000, 0xEFFF, RdRAM, kMz80PlainMemory},
    {0xF000, 0xF7FF, RdROMBANK, kMz80PlainMemory},
    {0xF800, 0xF8FF, RdIO, nullptr},
    {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr},
};

MemoryWriteByte z80MemWrite[] = {
    {0xC000, 0xCFFF, WrRAM, kMz80PlainMemory},  // work RAM
    {0xD000, 0xD3FF, WrVRAM2, nullptr},         // text layer codes
    {0xD400, 0xD7FF, WrVRAM2C, nullptr},        // text layer attributes
    {0xD800, 0xD9FF, WrVRAM1, nullptr},         // upper background codes
    {0xDA00, 0xDBFF, WrVRAM1C, nullptr},        // upper background attributes
    {0xDC00, 0xDDFF, WrVRAM, nullptr},          // lower background codes
    {0xDE00, 0xDFFF, WrVRAMC, nullptr},         // lower background attributes
    {0xE000, 0xE7FF, WrPAL, nullptr},           // palette RAM
    {0xE800, 0xEFFF, WrRAM, kMz80PlainMemory},  // work RAM
    {0xF800, 0xF8FF, WrIO, nullptr},            // I/O page, bank select at F808
    {0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr},
};

z80PortRead z80IoRead[] = {
    {0x0000, 0x0004, tn_InZ80, nullptr},
    {0xFFFF, 0xFFFF, nullptr, nullptr},
};

z80PortWrite z80IoWrite[] = {
    {0x0000, 0x0004, tn_OutZ80, nullptr},
    {0xFFFF, 0xFFFF, nullptr, nullptr},
};
// clang-format on
