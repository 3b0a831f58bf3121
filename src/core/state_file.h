// The save-state file: a machine (core/machine_state.h) as bytes and
// back. docs/save-states.md gives the byte layout: a fixed header (magic,
// format version, program version, ROM set identity, UTC save time, frame
// number, lengths), a PNG thumbnail of the picture, a zlib-compressed body
// of tagged, length-prefixed chunks, and a CRC32 over everything before it.
//
// Decoding checks the whole file (size, magic, version, lengths, CRC, set
// identity, every chunk) into a scratch copy and touches the caller's
// MachineState only when all is well; every refusal is one line saying why.
// Nothing here touches the running machine or the disk.
#pragma once

#include "host/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checksums/rom_checksums.h"
#include "core/machine_state.h"

// The format this program writes, and the oldest it still reads.
constexpr uint32_t kStateFormatVersion = 1;
constexpr uint32_t kOldestStateFormatVersion = 1;
constexpr size_t kSetIdentityLength = kRomSetIdentityLength;
// No state of any version this program reads comes near it; a larger file
// is refused before it is read in full.
constexpr size_t kMaxStateFileSize = 1 << 20;

// What the header says, readable without the body.
struct StateFileHeader {
    uint32_t formatVersion = 0;
    std::string programVersion;  // e.g. "0.80"
    std::string setIdentity;     // 16 characters
    int64_t savedAt = 0;         // UTC, seconds since 1970-01-01
    uint64_t frameNumber = 0;
    std::vector<uint8_t> thumbnailPng;  // 224x256
};

// picture: the turned render, 224x256 B_RGB15 pixels, 224 a row. Returns an
// empty string and fills `bytes`, or why it could not.
quelvan::Result encodeStateFile(const MachineState& state, const std::string& setIdentity, int64_t savedAt,
                                const uint16_t* picture, std::vector<uint8_t>& bytes);

// Fills `state` (and `header` when given) only on success; returns an empty
// string then, otherwise the reason ("CRC mismatch", "truncated: 1200 of
// 5000 bytes", ...).
quelvan::Result decodeStateFile(const uint8_t* data, size_t size, const std::string& setIdentity, MachineState& state,
                                StateFileHeader* header = nullptr);

// Checks everything but the set identity and the body, and fills `header`.
quelvan::Result readStateFileHeader(const uint8_t* data, size_t size, StateFileHeader& header);
