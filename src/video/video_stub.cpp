// Placeholder until the video subsystem lands: the write handlers store the
// byte so the memory map is complete; the planes exist; the layers draw nothing.
#include "video/video.h"

#include "board/board.h"

pixel_t dynamicPalette[1024];
uint8_t dirtyBuffer[6144];
pixel_t render_offscreen[65536];
pixel_t scrolling[2 * 131072];
pixel_t scrollings[65536];
pixel_t texte[65536];

static void store(uint32_t address, uint8_t value) { main_ram[address & 0xFFFF] = value; }

void WrPAL(uint32_t a, uint8_t v, MemoryWriteByte*) { store(a, v); }
void WrVRAM(uint32_t a, uint8_t v, MemoryWriteByte*) { store(a, v); }
void WrVRAMC(uint32_t a, uint8_t v, MemoryWriteByte*) { store(a, v); }
void WrVRAM1(uint32_t a, uint8_t v, MemoryWriteByte*) { store(a, v); }
void WrVRAM1C(uint32_t a, uint8_t v, MemoryWriteByte*) { store(a, v); }
void WrVRAM2(uint32_t a, uint8_t v, MemoryWriteByte*) { store(a, v); }
void WrVRAM2C(uint32_t a, uint8_t v, MemoryWriteByte*) { store(a, v); }

void tn_displayLowerBackground(pixel_t*, pixel_t*) {}
void tn_displayUpperBackground(pixel_t*, pixel_t*) {}
void tn_displayForeground(pixel_t*) {}
void _displayChar8x8(pixel_t*, const pixel_t*, const uint8_t*) {}
void _displayChar8x8x512(pixel_t*, const pixel_t*, const uint8_t*) {}
void _copyWithTransparency(const pixel_t*, pixel_t*) {}
