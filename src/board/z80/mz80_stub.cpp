// Placeholder until the real core lands: keeps the tree linking.
#include "board/z80/mz80.h"

static Z80Context cpu;

void mz80SetContext(const Z80Context* context) { cpu = *context; }
void mz80GetContext(Z80Context* context) { *context = cpu; }
void mz80reset() {}
uint32_t mz80int(uint32_t) { return 0; }
uint32_t mz80exec(uint32_t) { return 0x80000000u; }
