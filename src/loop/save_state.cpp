#include "loop/save_state.h"

#include <ctime>
#include <memory>

#include "board/board.h"
#include "loop/emulation_loop.h"
#include "core/frame_rotate.h"
#include "core/machine_state.h"
#include "core/state_file.h"
#include "loop/state_storage.h"
#include "video/video.h"

namespace {

// What a save takes at the boundary; the encoding is done after, so that
// frames need not wait for the compression.
struct Snapshot {
    MachineState machine;
    uint16_t picture[kPictureWidth * kPictureHeight];
};

void takeSnapshot(Snapshot& snapshot) {
    quelvan::atFrameBoundary([&] {
        captureMachineState(snapshot.machine);
        tn_rotateFrame(render_offscreen, snapshot.picture, kPictureWidth);
        return std::string();
    });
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
    if (std::string why = loadStateFromBytes(setIdentity, bytes); !why.empty()) return path + ": " + why;
    return {};
}
