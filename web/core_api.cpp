// The page's handle on the core: the core interface (core/core.h) as plain
// C functions the page's script calls through the wasm exports. It is the
// web's front end, as quelvan-run is the shell's: it owns the one Core, the
// picture buffer the canvas is filled from and the bytes of the last saved
// state, and it maps nothing: the page turns keys and pads into port values.
//
// Loading a set and saving or loading a state call out to the browser (the
// SHA-1, the compression streams, the PNG encoder), which answer
// asynchronously: the page calls those through ccall's async form and runs
// no frame until they are done. Every call that can fail returns a reason
// ("" when it succeeded), valid until the next call.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "checksums/rom_checksums.h"
#include "core/core.h"
#include "core/state_file.h"
#include "loop/run_ahead.h"

namespace {

using quelvan::Core;

std::unique_ptr<Core> core;
quelvan::RunAhead runAhead;
// Rewind's history: the machine every kRewindEvery frames over the last
// kRewindPoints of them, whole (the window's history packs its points with
// zlib, which the web build has not), newest last.
constexpr uint64_t kRewindEvery = 2;
constexpr size_t kRewindPoints = 300;  // ten seconds at 60 frames a second
std::deque<std::unique_ptr<MachineState>> rewindPoints;
// The machine as it was before the last state load (or, once that load is
// undone, the one the load gave), for Undo load; null until a load.
std::unique_ptr<MachineState> beforeLoad;
std::string answer;
std::vector<uint8_t> stateBytes;
// The header quelvanReadStateHeader read last, for the slots' list.
StateFileHeader header;
std::vector<uint32_t> xrgb(size_t(kPictureWidth) * kPictureHeight);
std::vector<uint8_t> rgba(size_t(kPictureWidth) * kPictureHeight * 4);
// The files of the set being tried and of the set running, which a failed
// load puts back.
using RomFiles = std::array<std::vector<uint8_t>, kRomFiles>;
RomFiles candidate;
RomFiles running;

constexpr uint8_t kOpaque = 0xFF;

const char* say(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

const char* say(const quelvan::Result& result) { return say(result.message); }

quelvan::RomSetBytes bytesOf(const RomFiles& files) {
    quelvan::RomSetBytes bytes;
    for (int file = 0; file < kRomFiles; ++file) bytes[size_t(file)] = files[size_t(file)];
    return bytes;
}

// A load sets the board up afresh, so a set that fails leaves none: the
// running set is loaded again and its machine put back as it was.
void restoreRunning(const MachineState& machine) {
    if (core->loadRomSet(bytesOf(running)).ok()) core->restoreState(machine);
}

}  // namespace

extern "C" {

// Takes the core; 0 when it is held already.
EMSCRIPTEN_KEEPALIVE int quelvanAcquire() {
    if (!core) core = Core::acquire();
    return core != nullptr;
}

// The set's files, in the order the load takes them.
EMSCRIPTEN_KEEPALIVE int quelvanRomFileCount() { return kRomFiles; }
EMSCRIPTEN_KEEPALIVE const char* quelvanRomFileName(int file) { return romLeafName(kRomSet[file]); }
EMSCRIPTEN_KEEPALIVE uint32_t quelvanRomFileBytesUsed(int file) { return kRomSet[file].bytesUsed; }

// A buffer of `size` bytes for the file `file` of the set to try next.
EMSCRIPTEN_KEEPALIVE uint8_t* quelvanRomBuffer(int file, uint32_t size) {
    candidate[size_t(file)].assign(size, 0);
    return candidate[size_t(file)].data();
}

// Loads the set the buffers hold, checked as the desktop checks loose
// files. A set that loads starts from its power-on state, so its frames
// count from its own boot, as the board's picture counts them. A bad set
// never replaces the running one, which goes on where it was; the reason
// names the file.
EMSCRIPTEN_KEEPALIVE const char* quelvanLoadRomSet() {
    const bool wasRunning = core->romSetLoaded();
    auto machine = std::make_unique<MachineState>();
    if (wasRunning) core->captureState(*machine);
    quelvan::Result result = core->loadRomSet(bytesOf(candidate));
    if (result.ok()) result = core->powerOn();
    if (result.ok()) {
        running.swap(candidate);
        beforeLoad.reset();  // a machine of the set before
    } else if (wasRunning)
        restoreRunning(*machine);
    candidate = RomFiles{};
    return say(result);
}

// Rom info's table, one line a row, and the set's identity.
EMSCRIPTEN_KEEPALIVE const char* quelvanRomInfo() {
    std::string text;
    for (const std::string& line : core->romInfoLines()) text += line + "\n";
    return say(std::move(text));
}

EMSCRIPTEN_KEEPALIVE const char* quelvanRomSetIdentity() { return say(core->romSetIdentity()); }

EMSCRIPTEN_KEEPALIVE void quelvanReset() { core->reset(); }

// One frame from the three ports' player bits; `frameRate` is what the
// counter shows.
EMSCRIPTEN_KEEPALIVE void quelvanRunFrame(int f801, int f803, int f805, int paused, int frameRate) {
    const quelvan::PortValues ports{uint8_t(f801), uint8_t(f803), uint8_t(f805)};
    core->runFrame(ports, quelvan::FrameOptions{false, paused != 0, frameRate});
}

// After a real frame: keeps the machine as a rewind point when its frame is
// due. A machine not later than the newest point (a reset, a load) begins
// the history afresh.
EMSCRIPTEN_KEEPALIVE void quelvanRewindRecord() {
    const uint64_t frame = core->frameNumber();
    if (frame % kRewindEvery != 0) return;
    if (!rewindPoints.empty() && rewindPoints.back()->frameNumber >= frame) rewindPoints.clear();
    std::unique_ptr<MachineState> point;
    if (rewindPoints.size() >= kRewindPoints) {
        point = std::move(rewindPoints.front());
        rewindPoints.pop_front();
    } else {
        point = std::make_unique<MachineState>();
    }
    core->captureState(*point);
    rewindPoints.push_back(std::move(point));
}

// One step back: the newest point earlier than the machine's frame is put
// in place (and the later ones dropped); 0 when there is none.
EMSCRIPTEN_KEEPALIVE int quelvanRewindStep() {
    const uint64_t now = core->frameNumber();
    while (!rewindPoints.empty() && rewindPoints.back()->frameNumber >= now) rewindPoints.pop_back();
    if (rewindPoints.empty()) return 0;
    core->restoreState(*rewindPoints.back());
    return 1;
}

// After a real frame: `frames` (0-3) more with the same ports, their last
// picture left to show, and the machine brought back, as the window's
// run-ahead does.
EMSCRIPTEN_KEEPALIVE void quelvanLookAhead(int f801, int f803, int f805, int frames, int frameRate) {
    runAhead.lookAhead(*core, quelvan::PortValues{uint8_t(f801), uint8_t(f803), uint8_t(f805)}, frames, frameRate);
}

EMSCRIPTEN_KEEPALIVE double quelvanFrameNumber() { return double(core->frameNumber()); }

// The picture as the canvas's ImageData wants it: 224x256, R, G, B, A.
EMSCRIPTEN_KEEPALIVE const uint8_t* quelvanPictureRgba() {
    core->pictureXrgb8888(xrgb.data(), kPictureWidth);
    for (size_t i = 0; i < xrgb.size(); ++i) {
        rgba[4 * i] = uint8_t(xrgb[i] >> 16);
        rgba[4 * i + 1] = uint8_t(xrgb[i] >> 8);
        rgba[4 * i + 2] = uint8_t(xrgb[i]);
        rgba[4 * i + 3] = kOpaque;
    }
    return rgba.data();
}

EMSCRIPTEN_KEEPALIVE int quelvanCyclesPerFrame() { return core->cyclesPerFrame(); }
EMSCRIPTEN_KEEPALIVE void quelvanSetCyclesPerFrame(int cycles) { core->setCyclesPerFrame(cycles); }

// Saves the machine as a state file's bytes (quelvanStateBytes and
// quelvanStateSize then give them); `savedAt` is UTC seconds.
EMSCRIPTEN_KEEPALIVE const char* quelvanSaveState(double savedAt) {
    return say(core->saveStateBytes(int64_t(savedAt), stateBytes));
}

EMSCRIPTEN_KEEPALIVE const uint8_t* quelvanStateBytes() { return stateBytes.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t quelvanStateSize() { return uint32_t(stateBytes.size()); }

// Puts the state in [bytes, bytes + size) in place, keeping the machine it
// replaces for an undo; the machine stays as it was when it is refused.
EMSCRIPTEN_KEEPALIVE const char* quelvanLoadState(const uint8_t* bytes, uint32_t size) {
    auto machine = std::make_unique<MachineState>();
    core->captureState(*machine);
    const quelvan::Result result = core->loadStateBytes({bytes, size});
    if (result.ok()) beforeLoad = std::move(machine);
    return say(result);
}

// Reads the header of the state file in [bytes, bytes + size), as the
// window's slot menus do, for its thumbnail, save time and set; the
// quelvanHeader calls then give them.
EMSCRIPTEN_KEEPALIVE const char* quelvanReadStateHeader(const uint8_t* bytes, uint32_t size) {
    header = StateFileHeader{};
    return say(readStateFileHeader(bytes, size, header));
}

EMSCRIPTEN_KEEPALIVE double quelvanHeaderSavedAt() { return double(header.savedAt); }
EMSCRIPTEN_KEEPALIVE const uint8_t* quelvanHeaderThumbnail() { return header.thumbnailPng.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t quelvanHeaderThumbnailSize() { return uint32_t(header.thumbnailPng.size()); }
EMSCRIPTEN_KEEPALIVE const char* quelvanHeaderSetIdentity() { return say(header.setIdentity); }

// Puts back the machine from before the last load, as the window's Undo
// load state does; again, it redoes the load.
EMSCRIPTEN_KEEPALIVE const char* quelvanUndoLoadState() {
    if (!beforeLoad) return say(std::string("No load to undo"));
    auto machine = std::make_unique<MachineState>();
    core->captureState(*machine);
    core->restoreState(*beforeLoad);
    beforeLoad = std::move(machine);
    return say(std::string());
}

// The CRC32 the desktop's archive reader checks entries with, for the
// page's own zip reader.
EMSCRIPTEN_KEEPALIVE uint32_t quelvanCrc32(const uint8_t* bytes, uint32_t size) { return crc32Of(bytes, size); }

}  // extern "C"
