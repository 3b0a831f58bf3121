// The board as its main CPU sees it: the 64 KB address space image, the
// banked ROM behind the 2 KB window at F000, the I/O page at F800, the
// handler tables that route the CPU's data accesses, and the unpacked
// graphics of the ROM set.
//
// Set-up is tn_init (once, with the directory that holds roms/ or the path
// of a zip archive of the set), which hands the memory map to the CPU core,
// resets it and loads the ROM set; tn_reset brings the CPU and the latched
// I/O registers back while keeping memory. acquire_keyboard writes the
// three input ports from the port values the front end hands the frame
// step (board/port_values.h); the board knows no host keys or pads. All of
// it is single-instance static state used by the emulation thread (the
// core interface, core/core.h, is the one handle on it).
#pragma once

#include <cstdint>

#include "board/port_values.h"
#include "board/rom_set.h"
#include "video/video_memory.h"
#include "z80/mz80.h"

// 32 banks of 2 KB; the selected one is copied into main_ram F000-F7FF.
extern uint8_t bank_rom[65536];
// What the CPU reads at F800 + i (entries 1, 3, 5 are the input ports).
extern uint8_t IOBuffer[256];

extern Z80Context _CONTEXTMZ80;
extern int32_t cpucycles_by_frame;

// The bank the CPU last selected by writing F808 (0-31), or kNoBankSelected
// while the window still holds the program ROM's own bytes F000-F7FF (after
// a ROM load, until the first write). The window's bytes themselves live in
// main_ram; this is the register behind them, kept so a saved state says
// which bank it was in.
constexpr int kNoBankSelected = -1;
extern int selectedBank;
// Frames the CPU has run since the last reset (paused frames do not count).
// The frame step counts them; a saved state carries the number.
extern uint64_t frameNumber;

// 2048 sprites of 16x16, unpacked like chars and tiles; never drawn.
extern uint8_t* sprites;

// The handler tables the CPU core walks. Nothing writes them after program
// start; they are not declared const only because the core's context holds
// non-const pointers to its tables.
extern MemoryReadByte z80MemRead[];
extern MemoryWriteByte z80MemWrite[];
extern z80PortRead z80IoRead[];
extern z80PortWrite z80IoWrite[];

void tn_initZ80();
// Points a context at the board: base memory main_ram and the four handler
// tables. A context read back or restored carries no pointers of its own.
void tn_attachMemoryMap(Z80Context& context);
int tn_init(const char* baseDir);
void tn_reset();
// baseDir: a directory holding roms/ (a path ending in '/' is always taken
// as one) or a regular file, taken as a zip archive of the fifteen files.
int tn_loadRoms(const char* baseDir);
int tn_loadChars(const char* name);
uint8_t* tn_merge64kRoms(const char* name1, const char* name2, const char* name3, const char* name4);
// The input poll of the frame step: the I/O page cleared and the three
// ports written from `ports` (bits 4-7 set).
void acquire_keyboard(const quelvan::PortValues& ports);

namespace quelvan {
// tn_init and tn_loadRoms for the files handed over as bytes: the same
// checks as loose files get (each at least the bytes used; only those are
// read), the same Rom info record (its source kBytes) and errors naming
// the file by its name in the set.
int initFromBytes(const RomSetBytes& files);
int loadRomsFromBytes(const RomSetBytes& files);
}  // namespace quelvan

// Why the last ROM load failed, as one line naming the file, e.g.
// "<dir>/roms/QV12-2NB.ROM: 32768 bytes, expected 65536" for a loose file,
// "<archive>: QV12-2NB.ROM: not in the archive" for an archived one, or the
// archive or directory alone when the fault is theirs; empty after a load
// that succeeded. The alert shows it; rom_info.h has the rest.
const char* tn_lastLoadError();
// Releases chars, tiles and sprites and sets them to null. The program never
// needs it (the graphics live until it ends); tools and tests that load more
// than one ROM set in a process do.
void tn_freeGraphics();
// Whether the ROM set has loaded: until it has, no frame may run (the layers
// draw from the graphics arrays and the video RAM views).
bool tn_romSetLoaded();
// The one failure the user sees: "FATAL ERROR!!!" / "ROM LOAD ERROR", with
// tn_lastLoadError as a second line, which also goes to standard error.
void tn_showRomLoadAlert();

uint8_t RdRAM(uint32_t address, MemoryReadByte* entry);
uint8_t RdROMBANK(uint32_t address, MemoryReadByte* entry);
uint8_t RdIO(uint32_t address, MemoryReadByte* entry);
void WrRAM(uint32_t address, uint8_t value, MemoryWriteByte* entry);
void WrIO(uint32_t address, uint8_t value, MemoryWriteByte* entry);
uint8_t tn_InZ80(uint16_t port, z80PortRead* entry);
void tn_OutZ80(uint16_t port, uint8_t value, z80PortWrite* entry);
