/*
 * Fills a CPU context from a memory block and handler tables, hands it to the core and reads it
 * back. The context holds only pointers, so the memory and the tables must outlive the core's use
 * of them.
 */
#include "z80_harness.h"

namespace z80_test {

MemoryReadByte noReads[] = {{0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
MemoryWriteByte noWrites[] = {{0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
z80PortRead noPortReads[] = {{0xFFFF, 0xFFFF, nullptr, nullptr}};
z80PortWrite noPortWrites[] = {{0xFFFF, 0xFFFF, nullptr, nullptr}};

Z80Context contextOn(uint8_t* base, const Tables& tables) {
    Z80Context context{};
    context.z80Base = base;
    context.z80MemRead = tables.reads;
    context.z80MemWrite = tables.writes;
    context.z80IoRead = tables.portReads;
    context.z80IoWrite = tables.portWrites;
    return context;
}

void start(uint8_t* base, const Tables& tables) {
    const Z80Context context = contextOn(base, tables);
    mz80SetContext(&context);
    mz80reset();
}

Z80Context current() {
    Z80Context context{};
    mz80GetContext(&context);
    return context;
}

void load(uint8_t* memory, uint16_t address, std::initializer_list<uint8_t> bytes) {
    // The 16-bit address does the wrapping: three bytes loaded at 0xFFFF land at 0xFFFF, 0 and 1.
    for (uint8_t b : bytes) memory[address++] = b;
}

}  // namespace z80_test
