// The libretro core's save state: the fixed-size machine state
// (core/machine_state.h) as a fixed number of bytes, for RetroArch's
// states, rewind and run-ahead, which call for one every frame. Unlike the
// save-state file (core/state_file.h) it is neither compressed nor
// thumbnailed, so its size never changes and writing it costs copies only.
//
// The layout, all integers little-endian, kRetroStateSize bytes in all:
//   magic "QVLRETRO" (8), format version (u32), ROM set identity (16),
//   CPU registers (5 x u32: clock ticks, in interrupt, interrupt mode,
//   IFF1, halted; 15 x u16: AF BC DE HL AF' BC' DE' HL' IX IY SP PC,
//   NMI address, interrupt address, WZ; 4 x u8: I R IFF2 Q),
//   the address space image (65536), the latched I/O registers (256),
//   the selected bank (u8, 0xFF for none), the frame number (u64),
//   and a CRC32 over everything before it (u32), or 0 in a state that never
//   leaves the process (kInProcess: run-ahead and rewind), whose bytes
//   nothing can damage on the way and which are made and read every frame.
// The CPU context's pointers are not part of it: the board's are set on
// restore. A change of layout is a new format version.
//
// Decoding checks everything (size, magic, version, set identity, CRC, the
// bank and the interrupt mode) and fills the caller's state only when all
// holds; a refusal is one line saying why. Only a state read kInProcess
// goes without the CRC check, so one made in-process (its CRC 0) is refused
// as damaged everywhere else: on disk or over netplay.
#pragma once

#include "host/result.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/machine_state.h"

namespace quelvan {

constexpr uint32_t kRetroStateVersion = 1;
constexpr size_t kRetroStateSize = 8 + 4 + 16 + (5 * 4 + 15 * 2 + 4) + kAddressSpaceSize + kIoPageSize + 1 + 8 + 4;

// Where a state goes: anywhere (a file, netplay), or only back into this
// process, which skips the CRC on both sides.
enum class RetroStateUse { kAnywhere, kInProcess };

// Writes kRetroStateSize bytes; `setIdentity` is the set's 16 characters.
void encodeRetroState(const MachineState& state, const std::string& setIdentity, uint8_t* out,
                      RetroStateUse use = RetroStateUse::kAnywhere);

// An empty string and `state` filled, or why the bytes were refused.
quelvan::Result decodeRetroState(const uint8_t* data, size_t size, const std::string& setIdentity, MachineState& state,
                                 RetroStateUse use = RetroStateUse::kAnywhere);

}  // namespace quelvan
