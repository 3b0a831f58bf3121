// The core as front ends see it: everything a front end needs to run the
// board, and all it includes to do so. The window program, the headless
// runner and the tests drive the board through it (and the emulation loop,
// loop/emulation_loop.h, drives it for them); later front ends (a libretro
// core, a web page, a debugger) are meant to need nothing else.
//
// The board is single-instance static state: the memory map, the CPU core
// and the video are file-scope objects of their units. A Core is the one
// handle on that state, so Core::acquire hands out at most one at a time
// and refuses (returns null) while one is held, instead of letting two
// front ends share a machine by accident. All calls but acquire belong to
// the thread that runs the frames, or to a thread that has the loop held
// at a frame boundary (atFrameBoundary in loop/emulation_loop.h).
//
// What the core needs of its host is declared beside the host's services
// (host/): the alert that reports a failed ROM load (host/alert.h), the
// clock and threads (host/kernel.h); each front end links its own.
//
// runFrame and the picture calls are the per-frame path: they allocate
// nothing and copy the picture once, straight into the front end's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "board/port_values.h"
#include "board/rom_check.h"
#include "board/rom_info.h"
#include "board/rom_set.h"
#include "core/frame_rotate.h"
#include "core/machine_state.h"
#include "debug/debug_session.h"
#include "debug/source_lines.h"
#include "debug/symbols.h"
#include "host/result.h"
#include "monitor/monitor.h"
#include "z80/mz80.h"

namespace quelvan {

// The fifteen files of a ROM set handed over as bytes, in the order of
// kRomSet (board/rom_set.h), for front ends without a file system. The
// bytes are read during the load only.
using RomSetBytes = std::array<std::span<const uint8_t>, kRomFiles>;

// How a frame runs: with the console monitor's prompt before it (debug),
// paused (the inputs are polled and the counter stamped, but the CPU does
// not run and the layers are not drawn again), the frame-rate figure the
// counter shows, whether the counter is stamped at all (a front end that
// shows its own figure, or compares pictures with another, leaves it out),
// and whether the picture is drawn now: a front end that will not show this
// frame (a minimised window, a frame looked ahead past) saves the drawing,
// and the next reader of the picture or the layer caches gets it drawn.
struct FrameOptions {
    bool debug = false;
    bool paused = false;
    int frameRate = 0;
    bool hideFrameRate = false;
    bool drawPicture = true;
};

// The layer caches a debugger can look at, as the video draws them.
enum class LayerCache { kLowerBackground, kUpperBackground, kText };

class Core {
public:
    // The one handle on the board; null while another is held.
    [[nodiscard]] static std::unique_ptr<Core> acquire();
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Sets the board up (CPU context, memory map, cleared palette) and loads
    // a ROM set: from a directory holding roms/ (a path ending in '/' is
    // always taken as one) or a zip archive of the fifteen files. A failure
    // is also shown by the host's alert ("FATAL ERROR!!!" / "ROM LOAD
    // ERROR"), as the window has always shown it.
    [[nodiscard]] Result loadRomSet(const std::string& path);
    // The same from the files' bytes, with the very checks a loose set gets.
    [[nodiscard]] Result loadRomSet(const RomSetBytes& files);
    // Every fault of the set at `path`, checked as loadRomSet would check it
    // but without touching the board or the last load's record (board/
    // rom_check.h); empty when it would load. Reading files only, it may be
    // called from any thread while frames run.
    std::vector<RomSetFault> checkRomSet(const std::string& path) const;
    // Only reads the set for its Rom info, without setting the CPU up.
    [[nodiscard]] Result inspectRomSet(const std::string& path);
    // Whether a set has loaded: until one has, no frame may run.
    bool romSetLoaded() const;
    // Shows why the set did not load, through the host's alert.
    void showRomLoadFailure() const;
    // What the last load found, its table (the text of File > Rom info and
    // --rom-info) and the set's identity (empty when it did not load).
    const RomSetRecord& romSet() const;
    std::vector<std::string> romInfoLines() const;
    const std::string& romSetIdentity() const;

    // Brings the CPU and the latched I/O registers back, keeping memory.
    void reset();
    // The machine as the set's load left it, reset: memory cleared but for
    // what the load put there, whatever ran since. A movie recorded "from
    // reset" starts here, so that it plays back the same in any program
    // that loads the set. Fails when no set was loaded through the core.
    [[nodiscard]] Result powerOn();
    // One frame with the board's input given as its port values.
    void runFrame(const PortValues& ports, const FrameOptions& options = {});
    // The layers drawn again from memory without running the CPU.
    void redraw();
    // The frame's picture, 224x256 and upright (core/frame_rotate.h),
    // written into the front end's buffer: `pixelsPerRow` apart, at least
    // kPictureWidth. In the board's 15-bit form (0xFFFF where no layer drew)
    // or as 32-bit XRGB8888 (the 5-bit levels widened as the PNG pictures
    // widen them).
    void pictureRgb15(uint16_t* bits, int pixelsPerRow) const;
    void pictureXrgb8888(uint32_t* bits, int pixelsPerRow) const;
    // Frames run since the last reset (paused frames do not count).
    uint64_t frameNumber() const;

    // The machine at a frame boundary as a fixed-size value, for rewind and
    // run-ahead; restoring redraws the picture.
    void captureState(MachineState& state) const;
    void restoreState(const MachineState& state);
    // The same, redrawing only the cells the state changes (the picture is
    // restoreState's): for a front end that restores every frame.
    void restoreStateChanged(const MachineState& state);
    // The same as the bytes of a state file (docs/save-states.md), with the
    // picture as its thumbnail and `savedAt` (UTC seconds) as its time. A
    // load checks everything before it touches the machine.
    [[nodiscard]] Result saveStateBytes(int64_t savedAt, std::vector<uint8_t>& bytes) const;
    [[nodiscard]] Result loadStateBytes(std::span<const uint8_t> bytes);
    // The running machine's checksum (machineChecksum, core/machine_state.h).
    uint32_t checksum() const;
    // What moved the machine besides its frames: resets and machines put
    // back, in order (MachineMoves, core/machine_state.h).
    MachineMoves moves() const;
    // A look ahead: frames run after markReturnPoint are undone by
    // returnToPoint, which keeps their last picture for the front end to
    // show and leaves the next frame exactly as it would have been without
    // them (core/machine_state.h says how; neither counts as a move).
    void markReturnPoint(ReturnPoint& point) const;
    void returnToPoint(const ReturnPoint& point);

    // The speed: CPU cycles per frame (126666 is 7.6 MHz at 60 frames a
    // second). Not part of a machine state.
    int32_t cyclesPerFrame() const;
    void setCyclesPerFrame(int32_t cycles);

    // Views for a debugger. The CPU's registers (the context's pointers are
    // left null); the address space as the CPU's data accesses see it, read
    // and written through the memory map's handlers (a write to video or
    // palette RAM is drawn as the CPU's would be); the banked ROM (32 banks
    // of 2 KB); palette RAM as the board converted it (1024 colours in the
    // 15-bit form); the layer caches (the two backgrounds 512x256 each, the
    // text layer 256x256).
    Z80Context registers() const;
    // Puts registers back (a debugger's edit); the memory map's pointers
    // stay the board's whatever `context` holds.
    void setRegisters(const Z80Context& context);
    uint8_t readMemory(uint16_t address) const;
    void writeMemory(uint16_t address, uint8_t value);
    std::span<const uint8_t> bankedRom() const;
    std::span<const uint16_t> paletteRam() const;
    std::span<const uint16_t> layerCache(LayerCache layer) const;
    // The unpacked graphics, one pen (0-15) a byte, empty until a set has
    // loaded: the tiles a background layer draws from (2048 of 16x16, each
    // as four 8x8 quarters: top left, top right, bottom left, bottom right)
    // and the text layer's font (1024 characters of 8x8).
    std::span<const uint8_t> backgroundTiles(LayerCache layer) const;
    std::span<const uint8_t> font() const;
    // What the CPU last wrote to each register of the I/O page F800-F8FF
    // (the scroll latches, the bank register), which its reads do not show.
    std::span<const uint8_t> ioWrites() const;
    // The bank (0-31) F000-F7FF shows, selected at F808, or -1 while it
    // still shows the program ROM's own bytes (until the first selection).
    int selectedBank() const;

    // The labels of the program (debug/symbols.h) the debugger and the
    // console monitor show, read from an SDCC .noi or .map file; a failure
    // keeps the labels there were. They belong to the set: loading a set,
    // whether it loads or not, drops them, and so does clearSymbols (the
    // window's free ROM). loadSymbolsBeside reads the symbol file beside a
    // set (symbolFileBeside) and the C lines of the debug file beside it
    // (sourceLineFileBeside, debug/source_lines.h), which go with the labels;
    // neither there is no failure. The debugger's
    // breakpoints, watchpoints and stepping are the calls of
    // debug/debug_session.h, made on the thread that runs the frames or
    // with the machine held.
    [[nodiscard]] Result loadSymbols(const std::string& path);
    [[nodiscard]] Result loadSymbolsBeside(const std::string& romSetPath);
    void clearSymbols();
    const SymbolTable& symbols() const;
    const SourceLineTable& sourceLines() const;

    // The console monitor's seams: told when its prompt starts and stops
    // waiting (null: nobody), and cancelled so that a stop is not held up
    // by a prompt waiting for a line (monitor/monitor.h).
    void setMonitorWaitObserver(MonitorWaitObserver observer);
    void cancelMonitor(bool cancel);

private:
    Core() = default;
};

}  // namespace quelvan
