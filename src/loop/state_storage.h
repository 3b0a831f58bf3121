// Save-state files on disk: writing one without ever losing the old one,
// reading one without trusting it, and the window program's eight slots
// per ROM set under the user's data folder:
//
//     $XDG_DATA_HOME/quelvan/states/<set identity>/slot-N.state
//
// (an unset, empty or relative XDG_DATA_HOME means ~/.local/share). Every
// function returns an empty string on success, otherwise one line naming
// the path and the reason.
#pragma once

#include "host/result.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"

constexpr int kStateSlots = 8;

// Writes `bytes` to `path` through the safe-write helper
// (files/safe_file.h), so that a failure leaves the old file as it was;
// a link is followed as that helper follows it, a target that is not a
// regular file is refused. What `path` held is kept as `path`.bak, a copy
// written the same safe way before the new file goes in, so `path` always
// names a whole state. A backup that cannot be kept (or whose name leads to
// the slot's own file) fails the write. Leftovers of saves that were killed
// in that folder are removed first.
quelvan::Result writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Reads a whole state file: refuses what is not a regular file (without
// blocking on a FIFO) and anything larger than kMaxStateFileSize. A missing
// file gives "nothing saved at <path>".
quelvan::Result readStateFile(const std::string& path, std::vector<uint8_t>& bytes);

// The path of slot `slot` (0-7) of a set, its folders created (mode 0700)
// when missing. The identity must be 16 letters or digits.
quelvan::Result stateSlotPath(const std::string& setIdentity, int slot, std::string& path);

// The folder the window's file dialogs for states open in,
// $XDG_DATA_HOME/quelvan/states, created (mode 0700) when missing.
quelvan::Result stateFilesFolder(std::string& folder);

// The slot's menu label: the digit, and when the slot holds a readable
// state its save time in local time to the second after three spaces
// ("3   22 Dec 14:05:07"), or that another set's state is there ("3   another
// ROM set"). A state whose save time is no date the C library can count
// loads all the same, so it is listed as saved: "3   save time unknown".
// Creates nothing.
std::string stateSlotLabel(const std::string& setIdentity, int slot);

// What the label says of a saved state whose time is no date.
inline constexpr const char* kUnknownSaveTime = "save time unknown";

// What a slot holds, for its menu items and the quick-state messages.
struct StateSlotInfo {
    bool saved = false;     // a readable state of this set
    bool otherSet = false;  // a readable state of another set
    std::string when;       // its save time, "22 Dec 14:05:07" (or kUnknownSaveTime); empty if none
    std::string label;      // as stateSlotLabel
    std::vector<uint8_t> thumbnailPng;
};
StateSlotInfo stateSlotInfo(const std::string& setIdentity, int slot);

// What a state file's previous version is kept as: the path with this after it.
constexpr const char* kStateBackupSuffix = ".bak";

// Puts the slot's previous file (path.bak) back as the slot, through
// writeStateFile, so that the state it replaces becomes the backup.
[[nodiscard]] quelvan::Result restoreStateBackup(const std::string& path);
