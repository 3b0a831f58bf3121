// The debugger's core: breakpoints, watchpoints, the ways of running on
// from a stop (step, step over, step out, run to an address, run to the
// end of the frame, continue) and the CPU part of a frame run so that it can
// stop anywhere and go on with exactly the cycles it has left.
//
// The frame step runs its CPU part through a FrameRun. While nothing is set
// and no stop is asked for (armed() is false), the frame run is the plain
// mz80exec of the whole budget; otherwise it runs mz80execProbed, which asks
// this session before and after every step. A stop calls the stop handler
// (setStopHandler; the console monitor when none is set) inside the frame,
// on the thread that runs it; when the handler returns, the frame goes on
// in the way the handler chose. The frame interrupt accepted at a frame
// start is a step of its own, so it can be stepped like an instruction.
//
// The session is single-instance static state like the board it watches.
// Its settings are changed on the thread that runs the frames, while the
// machine is stopped, or with the loop held at a frame boundary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debug/break_condition.h"

namespace quelvan {

enum class StopKind {
    kBreakpoint,  // before the instruction at a breakpoint
    kRead,        // after an instruction that read a watched address
    kWrite,       // after an instruction that wrote one
    kStep,        // a step (or the frame interrupt's acceptance) done
    kReturn,      // step out: the routine has returned
    kReached,     // run to an address (or step over): the address reached
    kFrameEnd,    // the frame has ended (its layers drawn)
};

// Why the machine stopped. `pc` is where the CPU stands; for a watchpoint
// `address`, `oldValue` and `newValue` say what the instruction at `at`
// did (a read has its value in both). `frameCycles` is what the frame's CPU
// part has used up to the stop.
struct StopReason {
    StopKind kind = StopKind::kStep;
    uint16_t pc = 0;
    uint16_t address = 0;
    uint8_t oldValue = 0;
    uint8_t newValue = 0;
    uint16_t at = 0;
    bool interrupt = false;  // the step was the frame interrupt's acceptance
    uint32_t frameCycles = 0;
};

// One line saying why: "Break at 0038", "Write 1234: 00 -> 5a at 0105",
// "Read f803: 7f at 0200", ...
std::string describeStop(const StopReason& stop);

enum class WatchKind : uint8_t { kRead = 1, kWrite = 2, kAccess = 3 };

struct Watchpoint {
    uint16_t first, last;  // inclusive
    WatchKind kind;
    bool enabled = true;  // a disabled one stays listed and stops nothing
};

struct Breakpoint {
    uint16_t address = 0;
    bool enabled = true;
    BreakCondition condition;  // asked each time the address is reached
    uint32_t fromHit = 0;      // stops from this hit on (0 and 1: every hit)
    uint32_t hits = 0;         // times reached with the condition true
};

// --- what is set ------------------------------------------------------------

// Whether one is set there, enabled or not; and whether an enabled one is.
bool hasBreakpoint(uint16_t address);
bool hasEnabledBreakpoint(uint16_t address);
// Sets a plain one (keeping one already there) or removes it.
void setBreakpoint(uint16_t address, bool on);
// Sets `breakpoint`, in place of one at its address; its hits count from 0.
void setBreakpoint(const Breakpoint& breakpoint);
// Turns it over; true when it is now set.
bool toggleBreakpoint(uint16_t address);
// False when none is set there.
bool enableBreakpoint(uint16_t address, bool enabled);
// In order of their address.
std::vector<Breakpoint> breakpoints();
// A watchpoint equal to one already set is not set twice. Setting and
// removing one costs the addresses it covers, whatever else is set.
void addWatchpoint(const Watchpoint& watch);
// Removes the watchpoint of the same range and kind; true when there was one.
bool removeWatchpoint(const Watchpoint& watch);
// False when none of that range and kind is set.
bool enableWatchpoint(const Watchpoint& watch, bool enabled);
// In order of their first address.
std::vector<Watchpoint> watchpoints();
void clearBreakpointsAndWatchpoints();
// How many times what is set has changed: read on any thread, so that a
// view of the set knows when to read it again.
uint64_t setChanges();
// One line each, as both debuggers list them: "Breakpoint at 0670
// (_put_field), if a == 05, from hit 3 (2 so far), disabled",
// "Write watchpoint at f800-f8ff".
std::string describeBreakpoint(const Breakpoint& breakpoint);
std::string describeWatchpoint(const Watchpoint& watch);

// --- how the machine goes on from a stop --------------------------------------

void continueRun();
// `count` steps (0 counts as 1).
void stepInstructions(int count);
// A CALL, RST or repeating block instruction at pc runs to its end: the
// stop is at the instruction after it once SP is back at or above where it
// was, however the routine returns (RET, RET cc, RETI, or SDCC's
// `pop hl; ...; jp (hl)`, which also removes the stack arguments), across
// frames and interrupts. Anything else is one step.
void stepOver();
// Until the routine the CPU is in returns to its caller: the first return
// (RET and its kin, or a JP (HL), (IX) or (IY) to an address popped from
// the stack) through a stack slot at or above SP, other than the returns
// of the calls and interrupts made meanwhile.
void stepOut();
void runTo(uint16_t address);
void runToFrameEnd();

// Whether frames must run under the session's checks: something is set or
// a stop is asked for.
bool armed();

// --- the stop handler ---------------------------------------------------------

using StopHandler = std::function<void(const StopReason&)>;
// The handler every stop goes to (empty: the default one the frame step
// was given). Set it with the machine held.
void setStopHandler(StopHandler handler);

// Told of every step the session runs while a trace is set: the address of
// the instruction about to run, or an interrupt accepted (then the address
// is where the CPU was). The console's stepping command prints them.
using StepTrace = std::function<void(uint16_t pc, bool interrupt)>;

// The CPU part of one frame: its budget, the frame interrupt still to be
// accepted, and what is left. The frame step makes one per unpaused frame
// (it is then the current one) and finishes it after its monitor call.
class FrameRun {
public:
    explicit FrameRun(uint32_t budget);
    ~FrameRun();
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

    // Runs the rest of the frame's CPU part, with every stop taken to
    // `fallback` (or to the handler set with setStopHandler).
    void finish(const StopHandler& fallback);
    // Runs up to `count` steps now (0 counts as 1) inside the frame, telling
    // `trace` of each; stops early at a breakpoint or watchpoint (returned)
    // or when the frame's CPU part ends. The console's stepping command.
    struct Stepped {
        int steps = 0;
        bool stopped = false;  // stepNow: a breakpoint or watchpoint came first
        StopReason stop;
        bool frameDone = false;
    };
    Stepped stepNow(int count, const StepTrace& trace);
    // Runs now, inside the frame, in the way `how` sets (stepOver,
    // stepOut, ...), telling `trace` of each step, until its stop or a
    // breakpoint or watchpoint (`stopped`, with the stop) or the end of the
    // frame's CPU part (`frameDone`): then the way stays set, and its stop
    // comes in a later frame through the stop handler. The console's step
    // over and finish.
    Stepped runNow(const std::function<void()>& how, const StepTrace& trace);

    bool cpuDone() const { return cpuDone_; }
    uint32_t cyclesUsed() const { return budget_ - left_; }
    uint32_t cyclesLeft() const { return left_; }

    // The frame run in progress on this thread, or null.
    static FrameRun* current();

private:
    bool acceptInterruptIfDue(StopReason& stop);
    bool runPiece(StopReason& stop);

    uint32_t budget_;
    uint32_t left_;
    bool started_ = false;
    bool cpuDone_ = false;
    FrameRun* previous_;
};

// Takes a stop to the handler set with setStopHandler, or to `fallback`.
void handleStop(const StopReason& stop, const StopHandler& fallback);
// Called by a handler that does not take a stop (its window is closed):
// the stop goes where it would have gone with no handler set, the console
// monitor of the frame step. Nothing outside a handler.
void passStopOn(const StopReason& stop);
// How many stops have gone to a handler so far (any thread): whoever would
// run frames again (loop/take_back.h) can tell whether a stop showed the
// machine meanwhile.
uint64_t stopsSoFar();

// The stop at a frame's end asked for with runToFrameEnd, reported after
// the frame's layers are drawn; false when none was asked for.
bool takeFrameEndStop(StopReason& stop, uint32_t frameCycles);

}  // namespace quelvan
