#include "debug/debug_session.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdio>

#include "board/board.h"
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

struct Session {
    std::bitset<kAddresses> breakAt;
    size_t breakCount = 0;
    std::vector<Watchpoint> watches;
    std::bitset<kAddresses> readWatched, writeWatched;

    Mode mode = Mode::kRun;
    int stepsLeft = 0;
    uint16_t targetPc = 0, targetSp = 0;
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
    if (address == kBankSelect) return selectedBank == kNoBankSelected ? 0 : uint8_t(selectedBank << kBankShift);
    if (address >= kIoPage && address <= (kIoPage | 0xFF)) return WrIOBuffer[address & 0xFF];
    return main_ram[address];
}

void rebuildWatchedPages() {
    session.readWatched.reset();
    session.writeWatched.reset();
    std::array<bool, kPages> readPages{}, writePages{};
    for (const Watchpoint& watch : session.watches)
        for (uint32_t a = watch.first; a <= watch.last; ++a) {
            if (uint8_t(watch.kind) & uint8_t(WatchKind::kRead)) {
                session.readWatched.set(a);
                readPages[a >> 8] = true;
            }
            if (uint8_t(watch.kind) & uint8_t(WatchKind::kWrite)) {
                session.writeWatched.set(a);
                writePages[a >> 8] = true;
            }
        }
    const bool any = !session.watches.empty();
    mz80WatchPages(any ? readPages.data() : nullptr, any ? writePages.data() : nullptr);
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
            if (session.breakAt.test(step.pc)) return stopWith({StopKind::kBreakpoint, step.pc}, step);
            if (session.mode == Mode::kRunTo && step.pc == session.targetPc)
                return stopWith({StopKind::kReached, step.pc}, step);
        }
        if (session.mode == Mode::kOver && step.pc == session.targetPc && step.sp == session.targetSp)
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
        if (session.mode == Mode::kOut && step.sp > session.targetSp && isReturn(step.start))
            return stopWith({StopKind::kReturn, step.pc}, step);
        return false;
    }

    void watchedRead(uint16_t address, uint8_t value) override {
        if (!hit_ && session.readWatched.test(address)) record(StopKind::kRead, address, value, value);
    }

    void watchedWrite(uint16_t address, uint8_t value) override {
        if (!hit_ && session.writeWatched.test(address))
            record(StopKind::kWrite, address, valueBeforeWrite(address), value);
    }

    // The frame interrupt's push, which runs outside the loop.
    void checkPush(uint16_t spBefore) {
        for (int i = 0; i < 2 && !hit_; ++i) {
            const uint16_t address = uint16_t(spBefore - 1 - i);
            if (session.writeWatched.test(address))
                record(StopKind::kWrite, address, session.belowSp[size_t(i)], main_ram[address]);
        }
    }
    void checkPop(uint16_t spBefore) {
        for (int i = 0; i < 2 && !hit_; ++i) {
            const uint16_t address = uint16_t(spBefore + i);
            if (session.readWatched.test(address))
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

    // CALL and RST push, RET, RETI and RETN pop, straight in base memory.
    void checkStackTraffic(const Z80Step& step) {
        at_ = step.start;
        const uint8_t op = opcodeAt(step.start);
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

FrameRun* currentRun = nullptr;

}  // namespace

void handleStop(const StopReason& stop, const StopHandler& fallback) {
    ++stopsHandled;
    if (session.handler)
        session.handler(stop);
    else if (fallback)
        fallback(stop);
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

bool hasBreakpoint(uint16_t address) { return session.breakAt.test(address); }

void setBreakpoint(uint16_t address, bool on) {
    if (session.breakAt.test(address) == on) return;
    session.breakAt.set(address, on);
    session.breakCount += on ? 1 : size_t(-1);
}

bool toggleBreakpoint(uint16_t address) {
    setBreakpoint(address, !hasBreakpoint(address));
    return hasBreakpoint(address);
}

std::vector<uint16_t> breakpoints() {
    std::vector<uint16_t> set;
    for (size_t a = 0; a < kAddresses && set.size() < session.breakCount; ++a)
        if (session.breakAt.test(a)) set.push_back(uint16_t(a));
    return set;
}

void addWatchpoint(const Watchpoint& watch) {
    Watchpoint ordered = watch;
    if (ordered.first > ordered.last) std::swap(ordered.first, ordered.last);
    session.watches.push_back(ordered);
    rebuildWatchedPages();
}

bool removeWatchpoint(const Watchpoint& watch) {
    const auto same = [&](const Watchpoint& w) {
        return w.first == watch.first && w.last == watch.last && w.kind == watch.kind;
    };
    const auto end = std::remove_if(session.watches.begin(), session.watches.end(), same);
    const bool removed = end != session.watches.end();
    session.watches.erase(end, session.watches.end());
    rebuildWatchedPages();
    return removed;
}

const std::vector<Watchpoint>& watchpoints() { return session.watches; }

void clearBreakpointsAndWatchpoints() {
    session.breakAt.reset();
    session.breakCount = 0;
    session.watches.clear();
    rebuildWatchedPages();
    setMode(Mode::kRun);
}

void continueRun() { setMode(Mode::kRun); }

void stepInstructions(int count) {
    setMode(Mode::kSteps);
    session.stepsLeft = std::max(count, 1);
}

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
    session.targetSp = currentSp();
}

void runTo(uint16_t address) {
    setMode(Mode::kRunTo);
    session.targetPc = address;
}

void runToFrameEnd() { setMode(Mode::kFrameEnd); }

bool armed() { return session.breakCount != 0 || !session.watches.empty() || session.mode != Mode::kRun; }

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
    if (!armed()) {
        mz80exec(left_);
        mz80GetContext(&context);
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
    while (!cpuDone_)
        if (runPiece(stop)) handleStop(stop, fallback);
}

FrameRun::Stepped FrameRun::stepNow(int count, const StepTrace& trace) {
    Stepped result;
    const StepTrace counted = [&](uint16_t pc, bool interrupt) {
        ++result.steps;
        if (trace) trace(pc, interrupt);
    };
    session.trace = &counted;
    stepInstructions(count);
    StopReason stop;
    if (cpuDone_ || !runPiece(stop)) {
        result.frameDone = true;
    } else if (stop.kind != StopKind::kStep) {
        result.stopped = true;
        result.stop = stop;
    }
    session.trace = nullptr;
    setMode(Mode::kRun);
    return result;
}

}  // namespace quelvan
