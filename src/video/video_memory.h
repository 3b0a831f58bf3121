// The memory the video draws from: the address space image (palette and
// video RAM live in it), the scroll latches the CPU last wrote, the video
// RAM views and the unpacked graphics. The board gives them their meaning
// (its memory map writes them, its ROM load fills the graphics and sets the
// views); they are defined with the video so that the video depends on
// nothing above it and the board reaches down to the video only.
#pragma once

#include <cstdint>

// Address space image and base memory of the CPU core.
extern uint8_t main_ram[65536];
// What the CPU last wrote at F800 + i (entries 0, 1, 3, 4 scroll the backgrounds).
extern uint8_t WrIOBuffer[256];

// Video RAM views, set once the ROM set has loaded.
extern uint8_t* videoRam0;  // DC00: lower background layer
extern uint8_t* videoRam1;  // D800: upper background layer
extern uint8_t* videoRam2;  // D000: text layer

// Unpacked graphics: one pen (0-15) per byte, allocated once by the ROM load.
extern uint8_t* chars;     // 1024 characters of 8x8
extern uint8_t* tiles[2];  // 2048 tiles of 16x16 each
