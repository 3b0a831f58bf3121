#include "debug/debug_session.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "board/board.h"
#include "debug/symbols.h"
#include "z80/mz80.h"

namespace quelvan {
namespace {

constexpr uint32_t kFrameInterruptVector = 0x38;
constexpr uint32_t kInterruptModeOne = 1;
constexpr uint16_t kIoPage = 0xF800;
constexpr uint16_t kBankSelect = 0xF808;
constexpr int kBankShift = 3;  // F808's upper five bits pick the bank

constexpr size_t kAddresses = 65536;
constexpr size_t kPages = 256;

enum class Mode { kRun, kSteps, kOver, kOut, kRunTo, kFrameEnd };

using WatchKey = std::tuple<uint16_t, uint16_t, WatchKind>;
WatchKey keyOf(const Watchpoint& watch) { return {watch.first, watch.last, watch.kind}; }

// Whether stack address `a` lies at or above `b`: the stack may wrap, so
// the two are compared as a distance.
bool atOrAbove(uint16_t a, uint16_t b) { return int16_t(uint16_t(a - b)) >= 0; }

// Step out: finds the return of the routine the CPU was in when it began,
// whatever form the return takes. A return reads its address from a stack
// slot: RET and its kin straight, SDCC's `pop hl; ...; jp (hl)` through a
// register popped from the slot. The calls and interrupts since the start
// are kept by the slot they pushed, so that their own returns are known as
// theirs; any other return through a slot at or above the stack pointer of
// the start leaves the routine.
class ReturnTracker {
public:
    void start(uint16_t sp) {
        startSp_ = sp;
        pushed_.clear();
        popped_ = {};
    }
    // A call, RST or interrupt pushed its return address at `slot`.
    void pushed(uint16_t slot) {
        while (!pushed_.empty() && !atOrAbove(uint16_t(pushed_.back() - 1), slot)) pushed_.pop_back();
        pushed_.push_back(slot);
    }
    // `pop rr` (0 HL, 1 IX, 2 IY) took `value` from `slot`.
    void popped(int reg, uint16_t slot, uint16_t value) { popped_[size_t(reg)] = {true, slot, value}; }
    // `jp (rr)` went to `to`: the slot it returned through, if it was a return.
    std::optional<uint16_t> jumpedThrough(int reg, uint16_t to) const {
        const Popped& pop = popped_[size_t(reg)];
        if (!pop.valid || pop.value != to) return std::nullopt;
        return pop.slot;
    }
    // A return through `slot`: true when it leaves the routine step out began in.
    bool returnedThrough(uint16_t slot) {
        while (!pushed_.empty() && !atOrAbove(pushed_.back(), slot)) pushed_.pop_back();
        if (!pushed_.empty() && pushed_.back() == slot) {
            pushed_.pop_back();
            return false;
        }
        return atOrAbove(slot, startSp_);
    }

private:
    struct Popped {
        bool valid = false;
        uint16_t slot = 0, value = 0;
    };
    uint16_t startSp_ = 0;
    std::vector<uint16_t> pushed_;  // deepest last
    std::array<Popped, 3> popped_{};
};

struct Session {
    std::map<uint16_t, Breakpoint> breaks;
    std::bitset<kAddresses> breakAt;  // the enabled ones
    size_t breakCount = 0;            // enabled ones
    size_t enabledWatches = 0;
    // Each watchpoint once, in address order, with the number of enabled
    // ones covering each address and the addresses watched in each page,
    // kept as watchpoints come and go, so that neither a change nor a
    // check walks the whole set.
    std::map<WatchKey, bool> watches;  // enabled or not
    std::array<uint32_t, kAddresses> readWatches{}, writeWatches{};
    std::array<uint32_t, kPages> readPageAddresses{}, writePageAddresses{};

    Mode mode = Mode::kRun;
    int stepsLeft = 0;
    uint16_t targetPc = 0, targetSp = 0;
    ReturnTracker returns;  // step out's
    StopHandler handler;
    const StepTrace* trace = nullptr;

    // A stop before pc is not made again when the CPU goes on from it.
    bool skipArmed = false;
    uint16_t skipAt = 0;
    // The last step's start, and whether it was a block instruction that
    // repeats (its next pass is the same instruction, not a new one).
    uint16_t lastStart = 0;
    bool lastRepeated = false;
    // The two bytes under SP before a step, for the stack traffic of CALL,
    // RST and interrupts, which bypasses the watched pages.
    uint16_t spBefore = 0;
    std::array<uint8_t, 2> belowSp{};
};

Session session;
// Every stop handed to a handler, for stopsSoFar.
std::atomic<uint64_t> stopsHandled{0};

uint8_t opcodeAt(uint16_t address) { return main_ram[address]; }

bool isCall(uint8_t op) { return op == 0xCD || (op & 0xC7) == 0xC4; }
bool isRestart(uint8_t op) { return (op & 0xC7) == 0xC7; }
bool isReturn(uint16_t at) {
    const uint8_t op = opcodeAt(at);
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;
    return op == 0xED && (opcodeAt(uint16_t(at + 1)) & 0xC7) == 0x45;  // RETN, RETI
}
// 0 for HL, 1 for IX (a DD prefix), 2 for IY (FD): the pair `pop hl` and
// `jp (hl)` at `at` name.
int indexRegister(uint16_t at) {
    const uint8_t op = opcodeAt(at);
    return op == 0xDD ? 1 : op == 0xFD ? 2 : 0;
}
constexpr uint8_t kPopHl = 0xE1, kJpHl = 0xE9;
bool isRepeatingBlock(uint16_t at) { return opcodeAt(at) == 0xED && (opcodeAt(uint16_t(at + 1)) & 0xF4) == 0xB0; }
// How far step over runs: past a CALL, RST or repeating block instruction.
int stepOverLength(uint16_t at) {
    const uint8_t op = opcodeAt(at);
    if (isCall(op)) return 3;
    if (isRestart(op)) return 1;
    if (isRepeatingBlock(at)) return 2;
    return 0;
}

// What a read of `address` showed before a write: the last value written
// for the latches of the I/O page (the bank register as its bank number
// would be written), the memory otherwise.
uint8_t valueBeforeWrite(uint16_t address) {
    // Bank 5 comes back as 28 hexadecimal, the number shifted up by three bits.
    if (address == kBankSelect) return selectedBank == kNoBankSelected ? 0 : uint8_t(selectedBank << kBankShift);
    if (address >= kIoPage && address <= (kIoPage | 0xFF)) return WrIOBuffer[address & 0xFF];
    return main_ram[address];
}

bool watchesFor(WatchKind kind, WatchKind access) { return (uint8_t(kind) & uint8_t(access)) != 0; }

// Counts one watched address in or out; true when its page's watching
// changed.
bool countAddress(std::array<uint32_t, kAddresses>& watches, std::array<uint32_t, kPages>& pages, uint32_t address,
                  int by) {
    const bool was = watches[address] != 0;
    watches[address] += uint32_t(by);
    const bool now = watches[address] != 0;
    if (was == now) return false;
    uint32_t& inPage = pages[address >> 8];
    const bool pageWas = inPage != 0;
    inPage += now ? 1 : uint32_t(-1);
    return pageWas != (inPage != 0);
}

void tellCpuWatchedPages() {
    std::array<bool, kPages> readPages{}, writePages{};
    for (size_t page = 0; page < kPages; ++page) {
        readPages[page] = session.readPageAddresses[page] != 0;
        writePages[page] = session.writePageAddresses[page] != 0;
    }
    const bool any = session.enabledWatches != 0;
    mz80WatchPages(any ? readPages.data() : nullptr, any ? writePages.data() : nullptr);
}

// Counts an enabled watchpoint in (by 1) or out (by -1), telling the CPU
// only when the pages it watches change.
void countWatch(const WatchKey& key, int by) {
    const auto [first, last, kind] = key;
    bool pagesChanged = false;
    for (uint32_t a = first; a <= last; ++a) {
        if (watchesFor(kind, WatchKind::kRead))
            pagesChanged |= countAddress(session.readWatches, session.readPageAddresses, a, by);
        if (watchesFor(kind, WatchKind::kWrite))
            pagesChanged |= countAddress(session.writeWatches, session.writePageAddresses, a, by);
    }
    if (pagesChanged) tellCpuWatchedPages();
}

// " (_label+12)" for an address near a label of the program, else nothing.
std::string labelNote(uint16_t address) {
    const std::string label = programSymbols().describe(address);
    return label.empty() ? std::string() : " (" + label + ")";
}

uint16_t currentPc() {
    Z80Context context;
    mz80GetContext(&context);
    return context.z80pc;
}

uint16_t currentSp() {
    Z80Context context;
    mz80GetContext(&context);
    return context.z80sp;
}

void setMode(Mode mode) {
    session.mode = mode;
    session.stepsLeft = 0;
}

// An enabled breakpoint reached: counts the hit when its condition holds;
// true when it stops.
bool breakpointStops(uint16_t pc) {
    Breakpoint& breakpoint = session.breaks[pc];
    Z80Context cpu;
    mz80GetContext(&cpu);
    if (!breakConditionHolds(breakpoint.condition, cpu, main_ram)) return false;
    ++breakpoint.hits;
    return breakpoint.hits >= breakpoint.fromHit;
}

std::atomic<uint64_t> changes{0};
void changed() { changes.fetch_add(1, std::memory_order_relaxed); }

// Puts the enabled breakpoint at `address` in or out of the checked set.
void checkBreakpointAt(uint16_t address, bool on) {
    if (session.breakAt.test(address) == on) return;
    session.breakAt.set(address, on);
    session.breakCount += on ? 1 : size_t(-1);
}

// The session as the probed run loop sees it.
class SessionProbe final : public Z80Probe {
public:
    bool stopped() const { return stopped_; }
    const StopReason& stop() const { return stop_; }

    bool stopBefore(const Z80Step& step) override {
        const bool skip = session.skipArmed && step.pc == session.skipAt;
        session.skipArmed = false;
        const bool sameInstruction = session.lastRepeated && step.pc == session.lastStart;
        if (!skip && !sameInstruction) {
            if (session.breakAt.test(step.pc) && breakpointStops(step.pc))
                return stopWith({StopKind::kBreakpoint, step.pc}, step);
            if (session.mode == Mode::kRunTo && step.pc == session.targetPc)
                return stopWith({StopKind::kReached, step.pc}, step);
        }
        if (session.mode == Mode::kOver && step.pc == session.targetPc && atOrAbove(step.sp, session.targetSp))
            return stopWith({StopKind::kStep, step.pc}, step);
        if (session.trace) (*session.trace)(step.pc, false);
        at_ = step.pc;
        noteStack(step.sp);
        return false;
    }

    bool stopAfter(const Z80Step& step) override {
        session.lastStart = step.start;
        session.lastRepeated = step.pc == step.start && isRepeatingBlock(step.start);
        if (!hit_) checkStackTraffic(step);
        if (hit_) {
            hit_ = false;
            pending_.pc = step.pc;
            return stopWith(pending_, step);
        }
        if (session.mode == Mode::kSteps && --session.stepsLeft <= 0) return stopWith({StopKind::kStep, step.pc}, step);
        if (session.mode == Mode::kOut && leftTheRoutine(step)) return stopWith({StopKind::kReturn, step.pc}, step);
        return false;
    }

    void watchedRead(uint16_t address, uint8_t value) override {
        if (!hit_ && session.readWatches[address] != 0) record(StopKind::kRead, address, value, value);
    }

    void watchedWrite(uint16_t address, uint8_t value) override {
        if (!hit_ && session.writeWatches[address] != 0)
            record(StopKind::kWrite, address, valueBeforeWrite(address), value);
    }

    // The frame interrupt's push, which runs outside the loop.
    void checkPush(uint16_t spBefore) {
        for (int i = 0; i < 2 && !hit_; ++i) {
            const uint16_t address = uint16_t(spBefore - 1 - i);
            if (session.writeWatches[address] != 0)
                record(StopKind::kWrite, address, session.belowSp[size_t(i)], main_ram[address]);
        }
    }
    void checkPop(uint16_t spBefore) {
        for (int i = 0; i < 2 && !hit_; ++i) {
            const uint16_t address = uint16_t(spBefore + i);
            if (session.readWatches[address] != 0)
                record(StopKind::kRead, address, main_ram[address], main_ram[address]);
        }
    }
    bool takeHit(StopReason& reason) {
        if (!hit_) return false;
        hit_ = false;
        reason = pending_;
        return true;
    }
    void beforeInterrupt(uint16_t sp, uint16_t pc) {
        noteStack(sp);
        at_ = pc;
    }

private:
    // Arms the skip where the CPU now stands, so that going on does not stop at the same place at
    // once. The mode is reset before the handler runs, so the handler's own choice survives.
    bool stopWith(StopReason reason, const Z80Step& step) {
        reason.frameCycles = step.used;
        stop_ = reason;
        stopped_ = true;
        session.skipArmed = true;
        session.skipAt = step.pc;
        setMode(Mode::kRun);  // whatever stopped, the handler chooses how to go on
        return true;
    }

    void record(StopKind kind, uint16_t address, uint8_t oldValue, uint8_t newValue) {
        hit_ = true;
        pending_ = {kind, 0, address, oldValue, newValue, at_};
    }

    void noteStack(uint16_t sp) {
        session.spBefore = sp;
        session.belowSp = {main_ram[uint16_t(sp - 1)], main_ram[uint16_t(sp - 2)]};
    }

    // Step out's view of the step: what it pushed, popped or returned through.
    static bool leftTheRoutine(const Z80Step& step) {
        ReturnTracker& returns = session.returns;
        const uint16_t spBefore = session.spBefore;
        const uint8_t op = opcodeAt(step.start);
        if (step.sp == uint16_t(spBefore - 2) && (isCall(op) || isRestart(op))) {
            returns.pushed(step.sp);
            return false;
        }
        if (step.sp == uint16_t(spBefore + 2) && isReturn(step.start)) return returns.returnedThrough(spBefore);
        const int reg = indexRegister(step.start);
        const uint8_t main = opcodeAt(uint16_t(step.start + (reg == 0 ? 0 : 1)));
        if (main == kPopHl && step.sp == uint16_t(spBefore + 2))
            returns.popped(reg, spBefore, uint16_t(opcodeAt(spBefore) | opcodeAt(uint16_t(spBefore + 1)) << 8));
        if (main != kJpHl) return false;
        const std::optional<uint16_t> slot = returns.jumpedThrough(reg, step.pc);
        return slot && returns.returnedThrough(*slot);
    }

    // CALL and RST push, RET, RETI and RETN pop, straight in base memory.
    void checkStackTraffic(const Z80Step& step) {
        at_ = step.start;
        const uint8_t op = opcodeAt(step.start);
        // A conditional CALL or RET that is not taken leaves SP alone, so the change by exactly
        // two shows that the stack was used.
        if (step.sp == uint16_t(session.spBefore - 2) && (isCall(op) || isRestart(op)))
            checkPush(session.spBefore);
        else if (step.sp == uint16_t(session.spBefore + 2) && isReturn(step.start))
            checkPop(session.spBefore);
    }

private:
    bool stopped_ = false;
    StopReason stop_;
    bool hit_ = false;
    StopReason pending_;
    uint16_t at_ = 0;
};

// Head of a chain through previous_: a nested run becomes current and its destructor restores the
// outer one, so runs must end in reverse order.
FrameRun* currentRun = nullptr;

}  // namespace

namespace {
// The fallback of the stop a handler is being given now.
const StopHandler* handlersFallback = nullptr;
}  // namespace

void handleStop(const StopReason& stop, const StopHandler& fallback) {
    ++stopsHandled;
    if (!session.handler) {
        if (fallback) fallback(stop);
        return;
    }
    const StopHandler* outer = handlersFallback;
    handlersFallback = &fallback;
    session.handler(stop);
    handlersFallback = outer;
}

void passStopOn(const StopReason& stop) {
    if (handlersFallback && *handlersFallback) (*handlersFallback)(stop);
}

uint64_t stopsSoFar() { return stopsHandled.load(); }

std::string describeStop(const StopReason& stop) {
    char line[80];
    switch (stop.kind) {
    case StopKind::kBreakpoint:
        std::snprintf(line, sizeof line, "Break at %.4x", stop.pc);
        break;
    case StopKind::kRead:
        std::snprintf(line, sizeof line, "Read %.4x: %.2x at %.4x", stop.address, stop.newValue, stop.at);
        break;
    case StopKind::kWrite:
        std::snprintf(line, sizeof line, "Write %.4x: %.2x -> %.2x at %.4x", stop.address, stop.oldValue, stop.newValue,
                      stop.at);
        break;
    case StopKind::kStep:
        std::snprintf(line, sizeof line, stop.interrupt ? "Interrupt, now at %.4x" : "Step, now at %.4x", stop.pc);
        break;
    case StopKind::kReturn:
        std::snprintf(line, sizeof line, "Returned to %.4x", stop.pc);
        break;
    case StopKind::kReached:
        std::snprintf(line, sizeof line, "Reached %.4x", stop.pc);
        break;
    case StopKind::kFrameEnd:
        std::snprintf(line, sizeof line, "End of frame at %.4x", stop.pc);
        break;
    }
    return line;
}

bool hasBreakpoint(uint16_t address) { return session.breaks.count(address) != 0; }

bool hasEnabledBreakpoint(uint16_t address) { return session.breakAt.test(address); }

void setBreakpoint(uint16_t address, bool on) {
    if (hasBreakpoint(address) == on) return;
    if (on) {
        Breakpoint plain;
        plain.address = address;
        session.breaks[address] = plain;
    } else {
        session.breaks.erase(address);
    }
    checkBreakpointAt(address, on);
    changed();
}

void setBreakpoint(const Breakpoint& breakpoint) {
    Breakpoint& set = session.breaks[breakpoint.address];
    set = breakpoint;
    set.hits = 0;
    checkBreakpointAt(breakpoint.address, breakpoint.enabled);
    changed();
}

bool toggleBreakpoint(uint16_t address) {
    setBreakpoint(address, !hasBreakpoint(address));
    return hasBreakpoint(address);
}

bool enableBreakpoint(uint16_t address, bool enabled) {
    const auto found = session.breaks.find(address);
    if (found == session.breaks.end()) return false;
    found->second.enabled = enabled;
    checkBreakpointAt(address, enabled);
    changed();
    return true;
}

std::vector<Breakpoint> breakpoints() {
    std::vector<Breakpoint> set;
    set.reserve(session.breaks.size());
    for (const auto& [address, breakpoint] : session.breaks) set.push_back(breakpoint);
    return set;
}

void addWatchpoint(const Watchpoint& watch) {
    Watchpoint ordered = watch;
    if (ordered.first > ordered.last) std::swap(ordered.first, ordered.last);
    const auto [at, added] = session.watches.emplace(keyOf(ordered), ordered.enabled);
    if (!added) return;
    if (ordered.enabled) {
        ++session.enabledWatches;
        countWatch(at->first, 1);
    }
    changed();
}

bool removeWatchpoint(const Watchpoint& watch) {
    if (!enableWatchpoint(watch, false)) return false;
    session.watches.erase(keyOf(watch));
    changed();
    return true;
}

bool enableWatchpoint(const Watchpoint& watch, bool enabled) {
    const auto found = session.watches.find(keyOf(watch));
    if (found == session.watches.end()) return false;
    if (found->second != enabled) {
        found->second = enabled;
        session.enabledWatches += enabled ? 1 : size_t(-1);
        countWatch(found->first, enabled ? 1 : -1);
        changed();
    }
    return true;
}

std::vector<Watchpoint> watchpoints() {
    std::vector<Watchpoint> set;
    set.reserve(session.watches.size());
    for (const auto& [key, enabled] : session.watches) {
        const auto [first, last, kind] = key;
        set.push_back({first, last, kind, enabled});
    }
    return set;
}

void clearBreakpointsAndWatchpoints() {
    session.breaks.clear();
    session.breakAt.reset();
    session.breakCount = 0;
    session.watches.clear();
    session.enabledWatches = 0;
    session.readWatches.fill(0);
    session.writeWatches.fill(0);
    session.readPageAddresses.fill(0);
    session.writePageAddresses.fill(0);
    tellCpuWatchedPages();
    setMode(Mode::kRun);
    changed();
}

uint64_t setChanges() { return changes.load(std::memory_order_relaxed); }

std::string describeBreakpoint(const Breakpoint& breakpoint) {
    char line[40];
    std::snprintf(line, sizeof line, "Breakpoint at %.4x", breakpoint.address);
    std::string text = line + labelNote(breakpoint.address);
    const std::string condition = describeBreakCondition(breakpoint.condition);
    if (!condition.empty()) text += ", if " + condition;
    if (breakpoint.fromHit > 1)
        text +=
            ", from hit " + std::to_string(breakpoint.fromHit) + " (" + std::to_string(breakpoint.hits) + " so far)";
    if (!breakpoint.enabled) text += ", disabled";
    return text;
}

std::string describeWatchpoint(const Watchpoint& watch) {
    static constexpr const char* kNames[] = {"", "Read", "Write", "Access"};
    char line[48];
    std::snprintf(line, sizeof line, "%s watchpoint at %.4x", kNames[uint8_t(watch.kind) & 3], watch.first);
    std::string text = line;
    if (watch.last != watch.first) {
        std::snprintf(line, sizeof line, "-%.4x", watch.last);
        text += line;
    }
    text += labelNote(watch.first);
    if (!watch.enabled) text += ", disabled";
    return text;
}

void continueRun() { setMode(Mode::kRun); }

void stepInstructions(int count) {
    setMode(Mode::kSteps);
    session.stepsLeft = std::max(count, 1);
}

// A CALL at 0100 sets the target to 0103 with the present SP. If its condition fails, the CPU
// arrives there with the same SP, so the step over ends all the same.
void stepOver() {
    const uint16_t pc = currentPc();
    const int length = stepOverLength(pc);
    if (length == 0) return stepInstructions(1);
    setMode(Mode::kOver);
    session.targetPc = uint16_t(pc + length);
    session.targetSp = currentSp();
}

void stepOut() {
    setMode(Mode::kOut);
    session.returns.start(currentSp());
}

void runTo(uint16_t address) {
    setMode(Mode::kRunTo);
    session.targetPc = address;
}

// This mode has no test in the probe; takeFrameEndStop looks for it later. A stop made by stopWith
// in between cancels it.
void runToFrameEnd() { setMode(Mode::kFrameEnd); }

bool armed() { return session.breakCount != 0 || session.enabledWatches != 0 || session.mode != Mode::kRun; }

void setStopHandler(StopHandler handler) { session.handler = std::move(handler); }

bool takeFrameEndStop(StopReason& stop, uint32_t frameCycles) {
    if (session.mode != Mode::kFrameEnd) return false;
    setMode(Mode::kRun);
    stop = {StopKind::kFrameEnd, currentPc()};
    stop.frameCycles = frameCycles;
    return true;
}

FrameRun::FrameRun(uint32_t budget) : budget_(budget), left_(budget), previous_(currentRun) { currentRun = this; }

FrameRun::~FrameRun() { currentRun = previous_; }

FrameRun* FrameRun::current() { return currentRun; }

// The frame interrupt, accepted at the frame start as the board raises it:
// one step of its own while the session is armed. True when it stopped.
bool FrameRun::acceptInterruptIfDue(StopReason& stop) {
    mz80GetContext(&_CONTEXTMZ80);
    if (_CONTEXTMZ80.z80interruptMode != kInterruptModeOne || _CONTEXTMZ80.z80interruptState == 0) return false;
    if (!armed()) {
        mz80int(kFrameInterruptVector);
        return false;
    }
    const uint16_t pc = _CONTEXTMZ80.z80pc;
    if (session.trace) (*session.trace)(pc, true);
    SessionProbe probe;
    probe.beforeInterrupt(_CONTEXTMZ80.z80sp, pc);
    mz80int(kFrameInterruptVector);
    probe.checkPush(_CONTEXTMZ80.z80sp);
    if (session.mode == Mode::kOut) session.returns.pushed(uint16_t(_CONTEXTMZ80.z80sp - 2));
    session.lastRepeated = false;
    const uint16_t now = currentPc();
    if (probe.takeHit(stop)) {
        stop.pc = now;
    } else if (session.mode == Mode::kSteps && --session.stepsLeft <= 0) {
        stop = {StopKind::kStep, now};
        stop.interrupt = true;
        setMode(Mode::kRun);
    } else {
        return false;
    }
    session.skipArmed = true;
    session.skipAt = now;
    return true;
}

// One stretch of the CPU part: true when it ended in a stop.
bool FrameRun::runPiece(StopReason& stop) {
    if (!started_) {
        started_ = true;
        if (acceptInterruptIfDue(stop)) return true;
    }
    Z80Context context;
    mz80GetContext(&context);
    const uint32_t before = context.z80clockticks;
    // Asked again for each piece: if the handler clears everything and continues, the rest of the
    // frame takes the plain run.
    if (!armed()) {
        mz80exec(left_);
        mz80GetContext(&context);
        // The last instruction may run past the budget: with 5 cycles left and 11 spent, min makes
        // left_ 0, where a plain subtraction would wrap to about 4 billion.
        left_ -= std::min(left_, context.z80clockticks - before);
        cpuDone_ = true;
        return false;
    }
    SessionProbe probe;
    mz80execProbed(left_, probe);
    mz80GetContext(&context);
    left_ -= std::min(left_, context.z80clockticks - before);
    if (!probe.stopped()) {
        cpuDone_ = true;
        return false;
    }
    stop = probe.stop();
    stop.frameCycles = cyclesUsed();
    return true;
}

void FrameRun::finish(const StopHandler& fallback) {
    StopReason stop;
    // The handler may call stepNow on this same run and use up the frame, so the flag is read
    // again after each stop.
    while (!cpuDone_)
        if (runPiece(stop)) handleStop(stop, fallback);
}

FrameRun::Stepped FrameRun::runNow(const std::function<void()>& how, const StepTrace& trace) {
    Stepped result;
    const StepTrace counted = [&](uint16_t pc, bool interrupt) {
        ++result.steps;
        if (trace) trace(pc, interrupt);
    };
    session.trace = &counted;
    how();
    if (cpuDone_ || !runPiece(result.stop))
        result.frameDone = true;
    else
        result.stopped = true;
    session.trace = nullptr;
    return result;
}

FrameRun::Stepped FrameRun::stepNow(int count, const StepTrace& trace) {
    Stepped result = runNow([count] { stepInstructions(count); }, trace);
    // Steps end with the frame; only a breakpoint or watchpoint counts as a stop.
    setMode(Mode::kRun);
    if (result.stopped && result.stop.kind == StopKind::kStep) result.stopped = false;
    return result;
}

}  // namespace quelvan
