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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/frame_rotate.h"
#include "core/machine_state.h"

quelvan::Result saveStateToBytes(const std::string& setIdentity, std::vector<uint8_t>& bytes);
quelvan::Result loadStateFromBytes(const std::string& setIdentity, const std::vector<uint8_t>& bytes);

quelvan::Result saveState(const std::string& path, const std::string& setIdentity);
quelvan::Result loadState(const std::string& path, const std::string& setIdentity);

// The same for a thread that must not wait for a frame boundary (the
// window's: see requestAtFrameBoundary in loop/emulation_loop.h). Each call
// returns at once; what is handed back comes on the thread that served the
// boundary, and the caller takes it from there.
//
// The machine and its picture at the next boundary, for a save: the slow
// part (compressing and writing) is writeStateSnapshot's, on the caller's
// own thread once the snapshot is back.
struct StateSnapshot {
    MachineState machine;
    uint16_t picture[kPictureWidth * kPictureHeight];
};
void requestStateSnapshot(std::function<void(std::shared_ptr<const StateSnapshot>)> taken);
[[nodiscard]] quelvan::Result writeStateSnapshot(const StateSnapshot& snapshot, const std::string& path,
                                                 const std::string& setIdentity);

// A load: the file is read and checked on the calling thread, at once (a
// refusal comes back before the call returns); the machine is put back at
// the next boundary, `before` getting the machine as it was just before
// (for an undo; null: not kept). `done` gets the result either way.
void requestStateLoad(const std::string& path, const std::string& setIdentity, std::shared_ptr<MachineState> before,
                      std::function<void(const std::string&)> done);
// Puts a machine kept by a load back at the next boundary; `before` gets
// the one it replaces (so that an undo can be undone), when given.
void requestMachineRestore(std::shared_ptr<const MachineState> machine, std::shared_ptr<MachineState> before,
                           std::function<void(const std::string&)> done);
