/*
 * Saves and restores the whole machine, as bytes, files or in-memory snapshots, touching it only
 * at frame boundaries. A save copies the machine and the shown picture at a boundary, then encodes
 * and writes the copy; a load reads and decodes into a separate MachineState first, so a refused
 * file leaves the running machine as it was. The save and load calls hand their outcome back as a
 * Result, while the request calls queue the boundary work and report through a callback. An empty
 * string means success throughout.
 */
#include "loop/save_state.h"

#include <ctime>
#include <memory>

#include "board/board.h"
#include "core/frame.h"
#include "core/frame_rotate.h"
#include "core/machine_state.h"
#include "core/state_file.h"
#include "loop/emulation_loop.h"
#include "loop/state_storage.h"

namespace {

// What a save takes at the boundary; the encoding is done after, so that
// frames need not wait for the compression.
using Snapshot = StateSnapshot;

// Called at a boundary.
void captureSnapshot(Snapshot& snapshot) {
    captureMachineState(snapshot.machine);
    tn_turnShownPicture(snapshot.picture, kPictureWidth);
}

void takeSnapshot(Snapshot& snapshot) {
    quelvan::atFrameBoundary([&] {
        captureSnapshot(snapshot);
        return std::string();
    });
}

// Called at a boundary: `before` (when given) gets the machine `machine` replaces.
std::string restoreAtBoundary(const MachineState& machine, MachineState* before) {
    // Tested before `before` is filled, so a refused restore changes neither the machine nor
    // `before`.
    if (!tn_romSetLoaded()) return "no ROM set is loaded";
    // This has to come ahead of the restore, which overwrites the state being kept.
    if (before) captureMachineState(*before);
    restoreMachineState(machine);
    return {};
}

}  // namespace

quelvan::Result saveStateToBytes(const std::string& setIdentity, std::vector<uint8_t>& bytes) {
    auto snapshot = std::make_unique<Snapshot>();
    takeSnapshot(*snapshot);
    return encodeStateFile(snapshot->machine, setIdentity, int64_t(std::time(nullptr)), snapshot->picture, bytes);
}

quelvan::Result loadStateFromBytes(const std::string& setIdentity, const std::vector<uint8_t>& bytes) {
    auto machine = std::make_unique<MachineState>();
    if (std::string why = decodeStateFile(bytes.data(), bytes.size(), setIdentity, *machine); !why.empty()) return why;
    return quelvan::atFrameBoundary([&] {
        // Asked at the boundary itself, so the answer holds for the moment the machine is
        // replaced.
        if (!tn_romSetLoaded()) return std::string("no ROM set is loaded");
        restoreMachineState(*machine);
        return std::string();
    });
}

quelvan::Result saveState(const std::string& path, const std::string& setIdentity) {
    std::vector<uint8_t> bytes;
    if (std::string why = saveStateToBytes(setIdentity, bytes); !why.empty()) return why;
    return writeStateFile(path, bytes);
}

quelvan::Result loadState(const std::string& path, const std::string& setIdentity) {
    std::vector<uint8_t> bytes;
    if (std::string why = readStateFile(path, bytes); !why.empty()) return why;
    // The bytes carry no path, so a decoding or restoring failure gets it added here;
    // readStateFile's message above is passed on as it is.
    if (std::string why = loadStateFromBytes(setIdentity, bytes); !why.empty()) return path + ": " + why;
    return {};
}

void requestStateSnapshot(std::function<void(std::shared_ptr<const StateSnapshot>)> taken) {
    // Both callbacks share this snapshot, which keeps it alive after this function returns, until
    // the receiver lets go of it.
    auto snapshot = std::make_shared<Snapshot>();
    quelvan::requestAtFrameBoundary(
        [snapshot] {
            captureSnapshot(*snapshot);
            return std::string();
        },
        [snapshot, taken = std::move(taken)](const std::string&) { taken(snapshot); });
}

quelvan::Result writeStateSnapshot(const StateSnapshot& snapshot, const std::string& path,
                                   const std::string& setIdentity) {
    std::vector<uint8_t> bytes;
    if (std::string why =
            encodeStateFile(snapshot.machine, setIdentity, int64_t(std::time(nullptr)), snapshot.picture, bytes);
        !why.empty())
        return {why};
    return {writeStateFile(path, bytes)};
}

// Reading and decoding happen during the call; only the restore waits for a boundary. A file that
// fails either step therefore reaches `done` before this function returns, with `before`
// untouched.
void requestStateLoad(const std::string& path, const std::string& setIdentity, std::shared_ptr<MachineState> before,
                      std::function<void(const std::string&)> done) {
    std::vector<uint8_t> bytes;
    auto machine = std::make_shared<MachineState>();
    std::string why = readStateFile(path, bytes);
    if (why.empty()) why = decodeStateFile(bytes.data(), bytes.size(), setIdentity, *machine);
    if (!why.empty()) {
        done(why.find(path) != std::string::npos ? why : path + ": " + why);  // the path said once
        return;
    }
    requestMachineRestore(std::move(machine), std::move(before),
                          [path, done = std::move(done)](const std::string& why) {
                              // Success must stay an empty string: with the path put in front it
                              // would read as a failure.
                              done(why.empty() ? why : path + ": " + why);
                          });
}

void requestMachineRestore(std::shared_ptr<const MachineState> machine, std::shared_ptr<MachineState> before,
                           std::function<void(const std::string&)> done) {
    // The job holds its own references to both states, so the caller may drop its pointers at
    // once; a null `before` keeps no copy.
    quelvan::requestAtFrameBoundary([machine, before] { return restoreAtBoundary(*machine, before.get()); },
                                    std::move(done));
}
