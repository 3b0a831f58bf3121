// The frame step: the frame counter, the composed picture against one built
// from the layer definitions, and what a paused frame leaves alone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "monitor/console_input.h"
#include "video_scene.h"
#include "z80/mz80.h"

namespace {

constexpr uint8_t kHalt = 0x76;
constexpr uint8_t kRightArrow = 0x63;

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene::reset();
        release_all_keys();
        testing::internal::CaptureStdout();  // the set-up lines are not what is tested here
        tn_initZ80();
        testing::internal::GetCapturedStdout();
        main_ram[0x0000] = kHalt;  // an idle CPU
    }
    void TearDown() override { release_all_keys(); }

    // Random video RAM for all three layers and every cell flagged.
    static void randomScreen(unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < 0x1000; ++i) main_ram[0xD000 + i] = uint8_t(random());
        std::memset(dirtyBuffer, 1, sizeof dirtyBuffer);
    }

    static bool inDigitCells(int x, int y) { return x < 8 && y >= 56 && y < 80; }
};

// The digit d at row `row`, column 0, as character 0x30 + d through entries 256-271.
::testing::AssertionResult digitAt(int row, int digit) {
    const uint8_t* pens = chars + (0x30 + digit) * 64;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (render_offscreen[(row + r) * 256 + c] != dynamicPalette[256 + pens[r * 8 + c]])
                return ::testing::AssertionFailure() << "digit " << digit << " not at row " << row;
    return ::testing::AssertionSuccess();
}

struct Counter {
    int fps;
    int hundreds, tens, units;
};

const Counter kCounters[] = {
    {0, 0, 0, 1}, {59, 0, 6, 0}, {999, 0, 0, 0}, {1234, 2, 3, 5}, {-1, 0, 0, 0}, {2147483647, 6, 4, 8},
};

TEST_F(FrameTest, CounterShowsFpsPlusOneAsThreeDigitsUpColumnZero) {
    for (bool paused : {false, true})
        for (const auto& c : kCounters) {
            SCOPED_TRACE(testing::Message() << "fps " << c.fps << (paused ? " paused" : ""));
            EXPECT_EQ(tn_render({}, false, paused, c.fps), render_offscreen);
            EXPECT_TRUE(digitAt(72, c.hundreds));
            EXPECT_TRUE(digitAt(64, c.tens));
            EXPECT_TRUE(digitAt(56, c.units));
        }
}

struct Scrolls {
    uint8_t upperLow, upperHigh, lowerLow, lowerHigh;
};

const Scrolls kScrolls[] = {{0, 0, 0, 0}, {0xCF, 1, 0x10, 0}, {0xD0, 0, 0xFF, 1}, {0x37, 0xFE, 0xD0, 1}};

// render_offscreen(x, y): text over upper over lower background, each layer's
// key showing what lies below, the backgrounds seen through their scroll windows.
TEST_F(FrameTest, ComposedFrameIsTextOverUpperOverLowerBackground) {
    for (const auto& s : kScrolls) {
        SCOPED_TRACE(testing::Message() << "upper " << int(s.upperLow) << " lower " << int(s.lowerLow));
        scene::reset();
        main_ram[0] = kHalt;
        mz80reset();
        pixel_t colours[1024];
        std::copy(dynamicPalette, dynamicPalette + 1024, colours);
        randomScreen(s.upperLow * 7 + s.lowerLow);
        WrIOBuffer[0] = s.upperLow;
        WrIOBuffer[1] = s.upperHigh;
        WrIOBuffer[3] = s.lowerLow;
        WrIOBuffer[4] = s.lowerHigh;
        tn_render({}, false, false, 0);

        const int upperScroll = scene::scrollOf(s.upperLow, s.upperHigh);
        const int lowerScroll = scene::scrollOf(s.lowerLow, s.lowerHigh);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                if (inDigitCells(x, y)) continue;
                pixel_t want = scene::textPixel(colours, x, y);
                if (want == kTransparent) want = scene::mapPixel(scene::kUpper, colours, (upperScroll + x) % 512, y);
                if (want == kTransparent) want = scene::mapPixel(scene::kLower, colours, (lowerScroll + x) % 512, y);
                ASSERT_EQ(render_offscreen[y * 256 + x], want) << x << "," << y;
            }
    }
}

TEST_F(FrameTest, NothingChangedMeansTheSamePicture) {
    randomScreen(11);
    tn_render({}, false, false, 5);
    const std::vector<pixel_t> first(render_offscreen, render_offscreen + 65536);
    tn_render({}, false, false, 5);
    EXPECT_EQ(std::vector<pixel_t>(render_offscreen, render_offscreen + 65536), first);
}

TEST_F(FrameTest, PausedFrameChangesOnlyTheDigitCellsButStillPollsTheKeys) {
    // A program that would change video RAM, and its registers, if it ran.
    const uint8_t program[] = {0x21, 0x00, 0xD8, 0x34, 0x18, 0xFD};  // LD HL,D800; INC (HL); JR -3
    std::copy(std::begin(program), std::end(program), main_ram);
    randomScreen(13);
    tn_render({}, false, false, 0);
    WrVRAM(0xDC07, 0x01, nullptr);  // flagged before the pause: stays flagged through it

    const std::vector<uint8_t> ram(main_ram, main_ram + 65536);
    const std::vector<uint8_t> flags(dirtyBuffer, dirtyBuffer + 6144);
    const std::vector<pixel_t> frame(render_offscreen, render_offscreen + 65536);
    const std::vector<pixel_t> caches(scrolling, scrolling + 2 * kCacheSize);
    const std::vector<pixel_t> text(texte, texte + 65536);
    Z80Context before;
    mz80GetContext(&before);

    std::memset(IOBuffer, 0x55, sizeof IOBuffer);
    set_key_state(kRightArrow, true);
    tn_render(quelvan::pollInputPorts(), false, true, 122);

    EXPECT_EQ(IOBuffer[3], 0xF2);
    EXPECT_EQ(IOBuffer[1], 0xF0);
    EXPECT_EQ(IOBuffer[0], 0x00);
    EXPECT_TRUE(digitAt(72, 1));
    EXPECT_TRUE(digitAt(64, 2));
    EXPECT_TRUE(digitAt(56, 3));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (!inDigitCells(x, y)) {
                ASSERT_EQ(render_offscreen[y * 256 + x], frame[y * 256 + x]) << x << "," << y;
            }
    EXPECT_TRUE(std::equal(ram.begin(), ram.end(), main_ram));
    EXPECT_TRUE(std::equal(flags.begin(), flags.end(), dirtyBuffer));
    EXPECT_TRUE(std::equal(caches.begin(), caches.end(), scrolling));
    EXPECT_TRUE(std::equal(text.begin(), text.end(), texte));
    Z80Context after;
    mz80GetContext(&after);
    EXPECT_EQ(after.z80pc, before.z80pc);
    EXPECT_EQ(after.z80hl, before.z80hl);
    EXPECT_EQ(after.z80af, before.z80af);
}

// The frame interrupt, with real Z80 code: the main program sets an interrupt
// mode, enables interrupts and halts; the handler at 0038 counts into C000.
struct InterruptCase {
    const char* name;
    std::vector<uint8_t> program;  // at 0000
    std::vector<uint8_t> handler;  // at 0038
    std::vector<int> countAfterFrame;
};

const std::vector<uint8_t> kCountAndHalt = {0x21, 0x00, 0xC0, 0x34, 0x76};                // LD HL,C000; INC (HL); HALT
const std::vector<uint8_t> kCountAndReturn = {0x21, 0x00, 0xC0, 0x34, 0xFB, 0xED, 0x4D};  // ... EI; RETI

const InterruptCase kInterruptCases[] = {
    // Enabled during frame 1 only: the decision was taken at its start, so the
    // first interrupt comes with frame 2; taking it disables interrupts again.
    {"mode 1, handler leaves interrupts off", {0xED, 0x56, 0xFB, 0x76}, kCountAndHalt, {0, 1, 1, 1}},
    {"mode 1, handler enables again", {0xED, 0x56, 0xFB, 0x76, 0x18, 0xFD}, kCountAndReturn, {0, 1, 2, 3}},
    {"mode 1, interrupts never enabled", {0xED, 0x56, 0x76}, kCountAndHalt, {0, 0, 0, 0}},
    {"mode 2", {0xED, 0x5E, 0xFB, 0x76}, kCountAndHalt, {0, 0, 0, 0}},
    {"mode 0", {0xED, 0x46, 0xFB, 0x76}, kCountAndHalt, {0, 0, 0, 0}},
};

TEST_F(FrameTest, FrameInterruptOnlyInModeOneWithInterruptsOnAtTheFrameStart) {
    for (const auto& c : kInterruptCases) {
        SCOPED_TRACE(c.name);
        std::memset(main_ram, 0, sizeof main_ram);
        std::copy(c.program.begin(), c.program.end(), main_ram);
        std::copy(c.handler.begin(), c.handler.end(), main_ram + 0x38);
        mz80reset();
        for (size_t frame = 0; frame < c.countAfterFrame.size(); ++frame) {
            tn_render({}, false, false, 0);
            EXPECT_EQ(main_ram[0xC000], c.countAfterFrame[frame]) << "after frame " << frame + 1;
        }
        Z80Context cpu;
        mz80GetContext(&cpu);
        if (c.countAfterFrame.back() == 0) {
            EXPECT_EQ(cpu.z80sp, 0) << "something was pushed";
        }
    }
}

TEST_F(FrameTest, CycleBudgetIsReadAfreshEveryFrame) {
    std::memset(main_ram, 0, sizeof main_ram);  // NOPs, 4 T-states each
    mz80reset();
    const int32_t saved = cpucycles_by_frame;
    cpucycles_by_frame = 40;
    tn_render({}, false, false, 0);
    Z80Context cpu;
    mz80GetContext(&cpu);
    EXPECT_EQ(cpu.z80pc, 10);
    cpucycles_by_frame = 80;
    tn_render({}, false, false, 0);
    mz80GetContext(&cpu);
    EXPECT_EQ(cpu.z80pc, 30);
    tn_render({}, false, true, 0);
    mz80GetContext(&cpu);
    EXPECT_EQ(cpu.z80pc, 30) << "ran while paused";
    cpucycles_by_frame = saved;
}

// One tn_render in debug mode, run in a child whose standard input holds
// `input` and whose standard output comes back here; the child adds the PC
// it has after the frame.
std::string debugFrameInChild(bool paused, const std::string& input) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return "no pipe";
    if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) return "no write";
    close(in[1]);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(out[0]);
        resetInput();
        tn_render({}, true, paused, 0);
        Z80Context cpu;
        mz80GetContext(&cpu);
        std::printf("|PC after the frame %.4x", cpu.z80pc);
        std::fflush(stdout);
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, size_t(got));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return printed;
}

TEST_F(FrameTest, DebugModeStopsInTheMonitorBeforeTheCpuRunsPausedOrNot) {
    const std::string session =
        "Z80 Debugger by THE QUELVAN AUTHORS (20.05.2000)\n\n"
        ">AF=0000 BC=0000 DE=0000 HL=0000\nIX=ffff IY=ffff SP=0000 PC=0000\n>>";
    EXPECT_EQ(debugFrameInChild(true, "r 0\nQ 0\n"), session + "|PC after the frame 0000");
    // Unpaused, the monitor shows the CPU before the frame; the HALT at 0 then runs.
    EXPECT_EQ(debugFrameInChild(false, "r 0\nQ 0\n"), session + "|PC after the frame 0001");
}

}  // namespace
