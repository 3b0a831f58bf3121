/*
 * Carries a front end's calls to the board's process-wide state: loading a ROM set, running
 * frames, capturing and restoring the machine, and giving a debugger views of it. A load drops the
 * symbols, clears memory, runs the board's own loading and then keeps a snapshot, which powerOn
 * later puts back. State files pass through a separate machine value in both directions, so
 * decoding never works on the running machine. One flag limits the process to a single handle,
 * while the board and the snapshot outlive that handle.
 */
#include "core/core.h"

#include <atomic>
#include <cstring>
#include <filesystem>

#include "board/board.h"
#include "core/frame.h"
#include "core/state_file.h"
#include "video/video.h"

namespace quelvan {
namespace {

// True while a Core exists. It is atomic because acquire is the one call not tied to the thread
// that runs the frames.
std::atomic<bool> held{false};

// The first entry of a handler table that serves `address`, as the CPU core
// walks them (z80/z80_memory.cpp); null for base memory.
template <class Entry>
Entry* entryFor(Entry* table, uint16_t address) {
    // The table ends at an entry whose low 16 bits are 0xFFFF, so every table passed in needs that
    // terminator. Both bounds are inclusive, and where ranges overlap the earlier entry wins.
    for (Entry* entry = table; (entry->low & 0xFFFF) != 0xFFFF; ++entry)
        if (uint16_t(entry->low) <= address && address <= uint16_t(entry->high)) return entry;
    return nullptr;
}

// The machine right after the last good load of a set, reset: what powerOn
// puts back, once there is one. A static object rather than one on the heap:
// the libretro module is unloaded with dlclose, which would leave a heap
// copy unreachable.
MachineState& powerOnState() {
    static MachineState state;
    return state;
}
bool havePowerOnState = false;

// Memory and the colours converted from it are cleared before a load, so
// that what the load leaves depends on the set alone, not on what ran
// before it in this process.
void clearMemory() {
    std::memset(main_ram, 0, sizeof main_ram);
    // Has to follow the memset: the colours are converted from memory, so rebuilding first would
    // keep those of the previous contents.
    tn_rebuildVideo();
}

// Runs after failed loads too: the flag then goes false, and powerOn refuses instead of bringing
// back the snapshot of an earlier set.
void keepPowerOnState() {
    havePowerOnState = tn_romSetLoaded();
    if (!havePowerOnState) return;
    captureMachineState(powerOnState());
    // Changed in the snapshot only, so that it counts from 0 whatever the running counter held
    // when it was captured.
    powerOnState().frameNumber = 0;
}

Result resultOf(std::string message) { return Result{std::move(message)}; }

// The outcome is read from the board's load record, which lets the path and the bytes overloads
// share it.
Result loadResult() { return tn_romSetLoaded() ? Result{} : resultOf(tn_lastLoadError()); }

}  // namespace

std::unique_ptr<Core> Core::acquire() {
    // The exchange tests and sets in one step, so of two threads calling at once only one can see
    // false and get the handle.
    if (held.exchange(true)) return nullptr;
    return std::unique_ptr<Core>(new Core);
}

// Gives up the handle only; a loaded set stays loaded for whoever acquires next.
Core::~Core() { held.store(false); }

Result Core::loadRomSet(const std::string& path) {
    clearSymbols();
    clearMemory();
    tn_init(path.c_str());
    keepPowerOnState();
    return loadResult();
}

Result Core::loadRomSet(const RomSetBytes& files) {
    clearSymbols();
    clearMemory();
    initFromBytes(files);
    keepPowerOnState();
    return loadResult();
}

std::vector<RomSetFault> Core::checkRomSet(const std::string& path) const { return quelvan::checkRomSet(path.c_str()); }

Result Core::inspectRomSet(const std::string& path) {
    return tn_loadRoms(path.c_str()) == 1 ? Result{} : resultOf(tn_lastLoadError());
}

bool Core::romSetLoaded() const { return tn_romSetLoaded(); }

void Core::showRomLoadFailure() const { tn_showRomLoadAlert(); }

const RomSetRecord& Core::romSet() const { return tn_romSetRecord(); }

std::vector<std::string> Core::romInfoLines() const { return tn_romInfoLines(tn_romSetRecord()); }

// The leading :: is needed: without it the name would find this member, which would call itself
// for ever. The return point calls below need it for the same reason.
const std::string& Core::romSetIdentity() const { return ::romSetIdentity(); }

void Core::reset() {
    tn_reset();
    noteMachineReset();
}

Result Core::powerOn() {
    // The flag says a snapshot was kept by a load through this class; the second test covers a set
    // that is no longer loaded.
    if (!havePowerOnState || !tn_romSetLoaded()) return resultOf("no ROM set is loaded");
    restoreMachineState(powerOnState());
    return {};
}

void Core::runFrame(const PortValues& ports, const FrameOptions& options) {
    tn_render(ports, options.debug, options.paused, options.frameRate, !options.hideFrameRate, options.drawPicture);
}

void Core::redraw() { tn_drawLayers(); }

// The picture calls and the layer views draw what frames left undrawn
// (tn_shownPicture): that changes derived caches only, never what a caller
// can tell apart from a picture drawn every frame, hence const.
void Core::pictureRgb15(uint16_t* bits, int pixelsPerRow) const { tn_turnShownPicture(bits, pixelsPerRow); }

void Core::pictureXrgb8888(uint32_t* bits, int pixelsPerRow) const {
    rotateFrameToXrgb8888(tn_shownPicture(), bits, pixelsPerRow);
}

uint64_t Core::frameNumber() const { return ::frameNumber; }

void Core::captureState(MachineState& state) const { captureMachineState(state); }

void Core::restoreState(const MachineState& state) { restoreMachineState(state); }

void Core::restoreStateChanged(const MachineState& state) { restoreMachineStateChanged(state); }

Result Core::saveStateBytes(int64_t savedAt, std::vector<uint8_t>& bytes) const {
    auto machine = std::make_unique<MachineState>();
    // Rows are packed without a gap, 224 * 256 = 57344 pixels, which is why the row step passed
    // below is kPictureWidth itself.
    auto picture = std::make_unique<uint16_t[]>(size_t(kPictureWidth) * kPictureHeight);
    captureMachineState(*machine);
    pictureRgb15(picture.get(), kPictureWidth);
    return resultOf(encodeStateFile(*machine, romSetIdentity(), savedAt, picture.get(), bytes));
}

Result Core::loadStateBytes(std::span<const uint8_t> bytes) {
    // Decoding fills this scratch machine, so a rejected file leaves the running one as it was.
    auto machine = std::make_unique<MachineState>();
    if (std::string why = decodeStateFile(bytes.data(), bytes.size(), romSetIdentity(), *machine); !why.empty())
        return resultOf(std::move(why));
    if (!tn_romSetLoaded()) return resultOf("no ROM set is loaded");
    restoreMachineState(*machine);
    return {};
}

uint32_t Core::checksum() const { return runningMachineChecksum(); }

MachineMoves Core::moves() const { return machineMoves(); }

void Core::markReturnPoint(ReturnPoint& point) const { ::markReturnPoint(point); }

void Core::returnToPoint(const ReturnPoint& point) { ::returnToPoint(point); }

int32_t Core::cyclesPerFrame() const { return cpucycles_by_frame; }

void Core::setCyclesPerFrame(int32_t cycles) { cpucycles_by_frame = cycles; }

Z80Context Core::registers() const {
    Z80Context context;
    mz80GetContext(&context);
    // The copy handed out carries no pointers into the board's memory map; setRegisters fills them
    // in again.
    context.z80Base = nullptr;
    context.z80MemRead = nullptr;
    context.z80MemWrite = nullptr;
    context.z80IoRead = nullptr;
    context.z80IoWrite = nullptr;
    return context;
}

void Core::setRegisters(const Z80Context& context) {
    // Works on a copy because the caller's context is const and, when it came from registers(),
    // holds null map pointers. They must be attached before mz80SetContext, or the CPU would lose
    // its memory map.
    Z80Context attached = context;
    tn_attachMemoryMap(attached);
    mz80SetContext(&attached);
}

uint8_t Core::readMemory(uint16_t address) const {
    MemoryReadByte* entry = entryFor(z80MemRead, address);
    return entry ? entry->handler(address, entry) : main_ram[address];
}

void Core::writeMemory(uint16_t address, uint8_t value) {
    if (MemoryWriteByte* entry = entryFor(z80MemWrite, address))
        entry->handler(address, value, entry);
    else
        main_ram[address] = value;
}

std::span<const uint8_t> Core::bankedRom() const { return bank_rom; }

std::span<const uint16_t> Core::paletteRam() const { return dynamicPalette; }

std::span<const uint16_t> Core::layerCache(LayerCache layer) const {
    // Called for its effect, the result being unused: it draws what a frame run with drawPicture
    // off left out, so the caches are current.
    tn_shownPicture();
    switch (layer) {
    case LayerCache::kLowerBackground:
        // One array holds both backgrounds end to end, the lower first, so the upper starts
        // kCacheSize pixels in.
        return {scrolling, size_t(kCacheSize)};
    case LayerCache::kUpperBackground:
        return {scrolling + kCacheSize, size_t(kCacheSize)};
    case LayerCache::kText:
        break;
    }
    return texte;
}

namespace {
// 2048 tiles of 16x16 pens at a byte each, 524288 bytes. Tile 3 starts at 3 * 256 = 768, and its
// bottom left quarter at 768 + 128 = 896.
constexpr size_t kTileArrayBytes = 2048 * 256;
constexpr size_t kFontBytes = 1024 * kCellBytes;
}  // namespace

std::span<const uint8_t> Core::backgroundTiles(LayerCache layer) const {
    // The upper layer draws from the first array, the lower from the second.
    const uint8_t* array = layer == LayerCache::kUpperBackground ? tiles[0] : tiles[1];
    // The choice above gives kText the lower layer's array, so the text layer has to be turned
    // away here.
    if (layer == LayerCache::kText || !array) return {};
    return {array, kTileArrayBytes};
}

std::span<const uint8_t> Core::font() const {
    if (!chars) return {};
    return {chars, kFontBytes};
}

std::span<const uint8_t> Core::ioWrites() const { return WrIOBuffer; }

int Core::selectedBank() const { return ::selectedBank; }

Result Core::loadSymbols(const std::string& path) { return readSymbolFile(path, programSymbols()); }

Result Core::loadSymbolsBeside(const std::string& romSetPath) {
    const std::string beside = symbolFileBeside(romSetPath);
    const std::string lines = sourceLineFileBeside(romSetPath);
    std::error_code error;
    // With an error_code, exists returns false instead of throwing, so a path that cannot be
    // examined counts as absent. A symbol file that is there but fails to read ends the call
    // before the source lines are tried.
    if (std::filesystem::exists(beside, error))
        if (Result read = loadSymbols(beside); !read.ok()) return read;
    if (!std::filesystem::exists(lines, error)) return {};
    return readSourceLineFile(lines, programSourceLines());
}

void Core::clearSymbols() {
    programSymbols().clear();
    programSourceLines().clear();
}

const SymbolTable& Core::symbols() const { return programSymbols(); }

const SourceLineTable& Core::sourceLines() const { return programSourceLines(); }

void Core::setMonitorWaitObserver(MonitorWaitObserver observer) { debuggerSetWaitObserver(observer); }

void Core::cancelMonitor(bool cancel) { debuggerCancel(cancel); }

}  // namespace quelvan
