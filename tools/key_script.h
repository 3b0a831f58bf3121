// Key scripts for the headless runner: which of the board's keys are down
// from which frame on.
//
// A script is text, one line per frame that changes something:
//
//     # Space held for frames 30-34, then key 1 pressed at frame 60
//     30 +space
//     35 -space
//     60 +1
//     64 -1
//
// A line is a frame number (frames count from 0, up to 1000000000) and one
// or more changes, '+KEY' (down from this frame on) or '-KEY' (up). KEY is a
// name (left, right, up, down, space, lalt, 1, 2, 3, 4) or a raw key code in
// hex (0x00-0x7F). '#' starts a comment. The runner applies a frame's changes
// just before it runs that frame.
//
// A script file must be a regular file of at most kMaxKeyScriptBytes with
// lines of at most kMaxKeyScriptLine characters: far beyond any script
// written by hand, small enough that a wrong path (a device, a log) is
// refused before it is read whole. Bytes of the script quoted in a message
// are shown escaped (\x00), never raw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KeyChange {
    int frame;
    uint8_t rawKey;
    bool down;
};

// The changes in frame order (changes of one frame in script order), or a
// message naming the line that could not be read.
struct KeyScript {
    std::vector<KeyChange> changes;
    std::string error;
};

constexpr size_t kMaxKeyScriptBytes = size_t{1} << 20;
constexpr size_t kMaxKeyScriptLine = 4096;

KeyScript parseKeyScript(std::istream& in);

// Reads the script file at path and parses it. The error says why the file
// could not be read or which line is wrong; the caller names the file.
KeyScript readKeyScript(const std::string& path);

// The raw code of a key name or hex code as the script writes it.
std::optional<uint8_t> rawKeyNamed(std::string_view name);
