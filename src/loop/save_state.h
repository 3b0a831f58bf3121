// Save states of the running machine, for the window's File menu and the
// headless runner: the machine taken at a frame boundary (see
// atFrameBoundary in loop/emulation_loop.h) with a thumbnail of its
// picture, as bytes or as a file, and put back the same way.
//
// A load reads and checks everything first (core/state_file.h) and
// touches the machine only once the whole state is known good; any refusal
// leaves the machine exactly as it was. A save writes through
// writeStateFile, so a failure never damages the file already there.
// Every call returns an empty string on success, otherwise one line of why
// (the path included where there is one). setIdentity is the loaded ROM
// set's (romSetIdentity, board/rom_info.h).
#pragma once

#include "host/result.h"

#include <cstdint>
#include <string>
#include <vector>

quelvan::Result saveStateToBytes(const std::string& setIdentity, std::vector<uint8_t>& bytes);
quelvan::Result loadStateFromBytes(const std::string& setIdentity, const std::vector<uint8_t>& bytes);

quelvan::Result saveState(const std::string& path, const std::string& setIdentity);
quelvan::Result loadState(const std::string& path, const std::string& setIdentity);
