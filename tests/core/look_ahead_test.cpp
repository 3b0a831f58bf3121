// What the core gives a front end that keeps a timeline of its own: the
// machine's checksum, the moves that are not frames, the power-on machine,
// and a look ahead that leaves no trace on the frames that follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "loop_harness.h"

namespace {

using loop_harness::busyInput;
using quelvan::Core;
using quelvan::PortValues;

using Picture = std::vector<uint16_t>;

// The first picture that differs, or -1: a picture's pixels are too many
// to print.
int firstDifference(const std::vector<Picture>& a, const std::vector<Picture>& b) {
    if (a.size() != b.size()) return int(std::min(a.size(), b.size()));
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return int(i);
    return -1;
}

class LookAhead : public testing::Test {
protected:
    void SetUp() override {
        core = Core::acquire();
        ASSERT_NE(core, nullptr);
        const quelvan::Result loaded = loop_harness::loadDemoSet(*core);
        ASSERT_TRUE(loaded.ok()) << loaded.message;
        core->reset();
    }

    Picture picture() const {
        Picture bits(size_t(kPictureWidth) * kPictureHeight);
        core->pictureRgb15(bits.data(), kPictureWidth);
        return bits;
    }

    // Frames with busyInput; after each, `ahead` frames looked ahead with
    // the same input and undone. The pictures are the ones a front end
    // shows: the look-ahead's when there is one; `real` gets each real
    // frame's own, drawn from the layer caches the look ahead before it left.
    std::vector<Picture> run(int frames, int ahead, std::vector<uint32_t>* checksums = nullptr,
                             std::vector<Picture>* real = nullptr) {
        auto point = std::make_unique<ReturnPoint>();
        std::vector<Picture> shown;
        for (int i = 0; i < frames; ++i) {
            const PortValues ports = busyInput(core->frameNumber());
            core->runFrame(ports);
            if (checksums) checksums->push_back(core->checksum());
            if (real) real->push_back(picture());
            if (ahead > 0) {
                core->markReturnPoint(*point);
                for (int n = 0; n < ahead; ++n) core->runFrame(ports);
            }
            shown.push_back(picture());
            if (ahead > 0) core->returnToPoint(*point);
        }
        return shown;
    }

    std::unique_ptr<Core> core;
};

TEST_F(LookAhead, TheChecksumIsTheMachinesFieldByField) {
    for (int i = 0; i < 40; ++i) core->runFrame(busyInput(uint64_t(i)));
    auto state = std::make_unique<MachineState>();
    core->captureState(*state);
    EXPECT_EQ(core->checksum(), machineChecksum(*state));
    auto copy = std::make_unique<MachineState>();
    std::memset(static_cast<void*>(copy.get()), 0x5A, sizeof *copy);  // other padding
    copy->cpu = state->cpu;
    std::memcpy(copy->mainRam, state->mainRam, sizeof copy->mainRam);
    std::memcpy(copy->wrIo, state->wrIo, sizeof copy->wrIo);
    copy->selectedBank = state->selectedBank;
    copy->frameNumber = state->frameNumber;
    EXPECT_EQ(machineChecksum(*copy), machineChecksum(*state)) << "padding counted";

    const auto changed = [&](auto change) {
        auto other = std::make_unique<MachineState>(*state);
        change(*other);
        return machineChecksum(*other) != machineChecksum(*state);
    };
    EXPECT_TRUE(changed([](MachineState& m) { m.cpu.z80pc ^= 1; }));
    EXPECT_TRUE(changed([](MachineState& m) { m.mainRam[0xC123] ^= 1; }));
    EXPECT_TRUE(changed([](MachineState& m) { m.wrIo[8] ^= 1; }));
    EXPECT_TRUE(changed([](MachineState& m) { m.selectedBank = m.selectedBank == 3 ? 4 : 3; }));
    EXPECT_TRUE(changed([](MachineState& m) { m.frameNumber += 1; }));
}

TEST_F(LookAhead, MovesAreCountedInTheOrderTheyCame) {
    const MachineMoves before = core->moves();
    auto state = std::make_unique<MachineState>();
    for (int i = 0; i < 10; ++i) core->runFrame({});
    core->captureState(*state);
    EXPECT_EQ(core->moves(), before) << "frames are no moves";
    core->reset();
    core->restoreState(*state);
    const MachineMoves after = core->moves();
    EXPECT_GT(after.lastReset, before.lastReset);
    EXPECT_GT(after.lastRestore, after.lastReset);
    EXPECT_EQ(after.restoredFrame, 10u);
    auto point = std::make_unique<ReturnPoint>();
    core->markReturnPoint(*point);
    core->runFrame({});
    core->returnToPoint(*point);
    EXPECT_EQ(core->moves(), after) << "a look ahead counted as a move";
}

TEST_F(LookAhead, PowerOnIsTheMachineAFreshLoadGives) {
    const std::vector<Picture> fresh = run(100, 0);
    ASSERT_TRUE(core->powerOn().ok());
    EXPECT_EQ(core->frameNumber(), 0u);
    EXPECT_EQ(firstDifference(run(100, 0), fresh), -1) << "what ran before leaked into the power-on machine";
}

// The frames actually run, their pictures and their machines, are the same
// with a look ahead after every frame as without; and what a look ahead of
// N shows with the input held is the picture N frames on.
TEST_F(LookAhead, ALookAheadLeavesNoTraceAndShowsTheFramesAhead) {
    constexpr int kFrames = 150;
    std::vector<uint32_t> plainChecksums;
    const std::vector<Picture> plain = run(kFrames, 0, &plainChecksums);
    for (int ahead : {1, 2, 3}) {
        SCOPED_TRACE("looking ahead " + std::to_string(ahead));
        ASSERT_TRUE(core->powerOn().ok());
        std::vector<uint32_t> checksums;
        std::vector<Picture> real;
        const std::vector<Picture> shown = run(kFrames, ahead, &checksums, &real);
        EXPECT_EQ(checksums, plainChecksums) << "the look ahead changed the machine's own frames";
        EXPECT_EQ(firstDifference(real, plain), -1) << "a real frame drawn after a look ahead differs";
        ASSERT_TRUE(core->powerOn().ok());
        const std::vector<Picture> after = run(kFrames, 0);
        EXPECT_EQ(firstDifference(after, plain), -1) << "the real pictures changed";
        // Constant input: the demo held still from frame 0 on.
        ASSERT_TRUE(core->powerOn().ok());
        std::vector<Picture> held;
        auto point = std::make_unique<ReturnPoint>();
        for (int i = 0; i < 40; ++i) {
            core->runFrame({});
            core->markReturnPoint(*point);
            for (int n = 0; n < ahead; ++n) core->runFrame({});
            held.push_back(picture());
            core->returnToPoint(*point);
        }
        ASSERT_TRUE(core->powerOn().ok());
        std::vector<Picture> unheld;
        for (int i = 0; i < 40 + ahead; ++i) {
            core->runFrame({});
            unheld.push_back(picture());
        }
        for (int i = 0; i < 40; ++i) ASSERT_EQ(held[size_t(i)], unheld[size_t(i + ahead)]) << "frame " << i;
    }
}

}  // namespace
