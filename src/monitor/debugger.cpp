// The console monitor: a command loop over standard input that shows the
// CPU registers, lists code and dumps memory, once per frame in debug mode,
// and sets breakpoints and watchpoints and steps (the upper-case commands).
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "board/board.h"
#include "debug/debug_session.h"
#include "debug/source_lines.h"
#include "debug/symbols.h"
#include "monitor/console_input.h"
#include "monitor/dasm.h"
#include "monitor/monitor.h"

namespace {

constexpr const char* kBanner = "Z80 Debugger by THE QUELVAN AUTHORS (20.05.2000)\n\n";
constexpr const char* kPrompt = ">";
constexpr int kListedInstructions = 8;
constexpr int kDumpRows = 16;
constexpr int kRomDumpColumns = 16;
constexpr int kTileDumpColumns = 32;  // one row of background cells

unsigned wrap(long address) { return static_cast<unsigned>(address) & kImageAddressMask; }

void showRegisters(int&) {
    Z80Context context;
    mz80GetContext(&context);
    std::printf("AF=%.4x BC=%.4x DE=%.4x HL=%.4x\n", context.z80af, context.z80bc, context.z80de, context.z80hl);
    std::printf("IX=%.4x IY=%.4x SP=%.4x PC=%.4x\n", context.z80ix, context.z80iy, context.z80sp, context.z80pc);
}

// The C lines whose code starts at pc, as "main.c:62  text" (the text
// when the C file was found).
void listSourceLines(uint16_t pc) {
    const quelvan::SourceLineTable& lines = quelvan::programSourceLines();
    for (const quelvan::SourceLine& line : lines.startingAt(pc)) {
        const std::string* text = lines.textOf(line);
        std::printf("%s:%d%s%s\n", line.file->c_str(), line.line, text ? "  " : "", text ? text->c_str() : "");
    }
}

// One instruction as `u` lists it, after its label's line if it has one
// and the C lines that produced it, with the labels of the addresses it
// names; its length.
int listInstruction(uint16_t pc) {
    const quelvan::SymbolTable& symbols = quelvan::programSymbols();
    if (const std::string* label = symbols.labelAt(pc)) std::printf("%s:\n", label->c_str());
    listSourceLines(pc);
    const quelvan::ListedInstruction listed = quelvan::disassembleWithLabels(pc, main_ram, symbols);
    std::printf("%.4x %s\n", pc, listed.text.c_str());
    return listed.length;
}

// Leaves the number at the address after the last instruction listed.
void listCode(int& address) {
    unsigned pc = wrap(address);
    for (int i = 0; i < kListedInstructions; ++i) pc = wrap(pc + unsigned(listInstruction(uint16_t(pc))));
    address = static_cast<int>(pc);
}

void dumpBankRom(int& offset) {
    std::printf("\nDumping ROM 2 :\n");
    for (int row = 0; row < kDumpRows; ++row) {
        long start = static_cast<long>(offset) + row * kRomDumpColumns;
        std::printf("%.4x ", wrap(start));
        for (int column = 0; column < kRomDumpColumns; ++column) std::printf("%.2x ", bank_rom[wrap(start + column)]);
        std::printf("\n");
    }
}

// Background attribute bytes: bits 4-6 pick the tile bank, bits 0-3 the palette.
void dumpTileField(int address, int shift, int mask) {
    for (int row = 0; row < kDumpRows; ++row) {
        for (int column = 0; column < kTileDumpColumns; ++column) {
            long at = static_cast<long>(address) + row * kTileDumpColumns + column;
            std::printf("%i ", (main_ram[wrap(at)] >> shift) & mask);
        }
        std::printf("\n");
    }
}

void dumpTileBanks(int& address) {
    std::printf("\nDumping Tile bank numbers :\n");
    dumpTileField(address, 4, 0x07);
}

void dumpTilePalettes(int& address) {
    std::printf("\nDumping Tile palette numbers :\n");
    dumpTileField(address, 0, 0x0F);
}

// The instruction at pc as a `u` line, after its label's line if it has one.
void showStep(uint16_t pc, bool interrupt) {
    if (interrupt) {
        std::printf("Interrupt at %.4x\n", pc);
        return;
    }
    listInstruction(pc);
}

void printLabel(uint16_t address) {
    const std::string label = quelvan::programSymbols().describe(address);
    std::printf(label.empty() ? "\n" : " (%s)\n", label.c_str());
}

// The frame run the stepping commands run in, or null (and said so) while
// the machine is paused.
quelvan::FrameRun* frameToStepIn() {
    quelvan::FrameRun* run = quelvan::FrameRun::current();
    if (!run) std::printf("Paused: no instruction runs\n");
    return run;
}

void toggleBreakpoint(int& number) {
    const uint16_t address = uint16_t(wrap(number));
    const bool set = quelvan::toggleBreakpoint(address);
    std::printf("Breakpoint at %.4x %s\n", address, set ? "set" : "cleared");
}

void toggleWriteWatchpoint(int& number) {
    const quelvan::Watchpoint watch{uint16_t(wrap(number)), uint16_t(wrap(number)), quelvan::WatchKind::kWrite};
    const bool cleared = quelvan::removeWatchpoint(watch);
    if (!cleared) quelvan::addWatchpoint(watch);
    std::printf("Write watchpoint at %.4x %s\n", watch.first, cleared ? "cleared" : "set");
}

// S: up to n steps inside the frame (n = 0 counts as 1), each shown before
// it runs; a breakpoint or watchpoint, or the frame's end, stops it early.
void stepInstructions(int& number) {
    quelvan::FrameRun* run = frameToStepIn();
    if (!run) return;
    const quelvan::FrameRun::Stepped stepped = run->stepNow(number, showStep);
    if (stepped.stopped) std::printf("%s\n", quelvan::describeStop(stepped.stop).c_str());
    if (stepped.frameDone) std::printf("End of frame\n");
}

// N: up to n steps over (n = 0 counts as 1), each shown as S shows a
// step; a CALL, RST or repeating block instruction runs whole. A
// breakpoint or watchpoint stops it early; a step that the frame's end
// cuts short goes on in the next frame and enters the monitor there.
void stepOverInstructions(int& number) {
    quelvan::FrameRun* run = frameToStepIn();
    if (!run) return;
    for (int i = 0; i < std::max(number, 1); ++i) {
        bool shown = false;
        const auto firstOnly = [&shown](uint16_t pc, bool interrupt) {
            if (!shown) showStep(pc, interrupt);
            shown = true;
        };
        const quelvan::FrameRun::Stepped stepped = run->runNow(quelvan::stepOver, firstOnly);
        if (stepped.frameDone) {
            std::printf("End of frame\n");
            return;
        }
        if (stepped.stop.kind != quelvan::StopKind::kStep) {
            std::printf("%s\n", quelvan::describeStop(stepped.stop).c_str());
            return;
        }
    }
}

// F: runs until the routine the CPU is in returns to its caller, and says
// where that is.
void finishRoutine(int&) {
    quelvan::FrameRun* run = frameToStepIn();
    if (!run) return;
    const quelvan::FrameRun::Stepped stepped = run->runNow(quelvan::stepOut, {});
    if (stepped.frameDone) {
        std::printf("End of frame\n");
        return;
    }
    std::printf("%s", quelvan::describeStop(stepped.stop).c_str());
    printLabel(stepped.stop.pc);
}

// L: what is set, one line each.
void listSet(int&) {
    const std::vector<quelvan::Breakpoint> breaks = quelvan::breakpoints();
    const std::vector<quelvan::Watchpoint> watches = quelvan::watchpoints();
    for (const quelvan::Breakpoint& breakpoint : breaks)
        std::printf("%s\n", quelvan::describeBreakpoint(breakpoint).c_str());
    for (const quelvan::Watchpoint& watch : watches) std::printf("%s\n", quelvan::describeWatchpoint(watch).c_str());
    if (breaks.empty() && watches.empty()) std::printf("Nothing set\n");
}

struct Command {
    char key;
    void (*run)(int& number);
};

// clang-format off
constexpr Command kCommands[] = {
    {'r', showRegisters},
    {'u', listCode},
    {'d', dumpBankRom},
    {'b', dumpTileBanks},
    {'p', dumpTilePalettes},
    {'B', toggleBreakpoint},
    {'W', toggleWriteWatchpoint},
    {'S', stepInstructions},
    {'N', stepOverInstructions},
    {'F', finishRoutine},
    {'L', listSet},
};
// clang-format on
constexpr char kQuit = 'Q';

void runCommand(char key, int& number) {
    for (const Command& command : kCommands)
        if (command.key == key) command.run(number);
}

std::atomic<MonitorWaitObserver> waitObserver{nullptr};

void tellObserver(bool waiting) {
    if (MonitorWaitObserver observer = waitObserver.load()) observer(waiting);
}

}  // namespace

void debuggerSetWaitObserver(MonitorWaitObserver observer) { waitObserver.store(observer); }

void debugger() {
    if (inputEnded() || inputCancelled()) return;
    tellObserver(true);
    std::printf("%s", kBanner);
    int number = 0;  // what commands see until a number has been read
    char command = 0;
    while (!inputEnded()) {
        std::printf("%s", kPrompt);
        if (readCommandLine(command, number) != InputStatus::ok) break;
        if (command == kQuit) break;
        runCommand(command, number);
    }
    std::fflush(stdout);
    tellObserver(false);
}

void debuggerAtStop(const char* reason) {
    if (inputEnded() || inputCancelled()) return;
    std::printf("%s\n", reason);
    debugger();
}

void debuggerCancel(bool cancel) { cancelInput(cancel); }
