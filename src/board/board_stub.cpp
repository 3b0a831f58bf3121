// Placeholder until the board lands: the shared state exists, nothing loads.
#include "board/board.h"

// Defines the board's shared state and gives its set-up and load calls empty bodies. The calls
// that return int all return 0, and nothing here points the video RAM or graphics pointers at
// memory, so they stay null.
uint8_t main_ram[65536];
uint8_t bank_rom[65536];
uint8_t IOBuffer[256];
uint8_t WrIOBuffer[256];
uint8_t* videoRam0;
uint8_t* videoRam1;
uint8_t* videoRam2;
Z80Context _CONTEXTMZ80;
int32_t cpucycles_by_frame = 126666;
uint8_t* chars;
uint8_t* tiles[2];
uint8_t* sprites;

// Each table holds only its closing row, so a walk ends without finding a handler.
MemoryReadByte z80MemRead[] = {{0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
MemoryWriteByte z80MemWrite[] = {{0xFFFFFFFF, 0xFFFFFFFF, nullptr, nullptr}};
z80PortRead z80IoRead[] = {{0xFFFF, 0xFFFF, nullptr, nullptr}};
z80PortWrite z80IoWrite[] = {{0xFFFF, 0xFFFF, nullptr, nullptr}};

void tn_initZ80() {}
int tn_init(const char*) { return 0; }
void tn_reset() {}
int tn_loadRoms(const char*) { return 0; }
int tn_loadChars(const char*) { return 0; }
uint8_t* tn_merge64kRoms(const char*, const char*, const char*, const char*) { return nullptr; }
void acquire_keyboard() {}
