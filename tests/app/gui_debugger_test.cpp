// The debugger window on a virtual X server: Emulation > Debugger opens it
// beside the main window; its palette and tile viewers show the video
// state the main window's picture shows; a click in the disassembly's
// margin sets a breakpoint, the machine stops there, and each Continue
// runs to it again.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "close_request.h"
#include "gui_support.h"
#include "test_roms.h"

namespace {

using Rgb = std::array<unsigned char, 3>;

// The views' colours (debugger_qt/machine_views.h).
constexpr Rgb kMargin{0xD8, 0xD8, 0xE0};
constexpr Rgb kBreakpoint{0xD0, 0x00, 0x00};
constexpr Rgb kBlack{0, 0, 0};
constexpr int kPaletteColumns = 32;
constexpr int kMagentaEntry = 513, kGreenEntry = 514;  // pens 1 and 2 of background palette 0
constexpr int kBankSide = 256;                         // a bank of 16x16 tiles of 16 pixels

Rgb at(const Picture& picture, int x, int y) {
    const unsigned char* p = picture.at(x, y);
    return {p[0], p[1], p[2]};
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool empty() const { return right < 0; }
    void add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

Box boxOf(const Picture& picture, const std::function<bool(const Rgb&)>& wanted) {
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (wanted(at(picture, x, y))) box.add(x, y);
    return box;
}

class GuiDebugger : public GuiWindow {
protected:
    GuiDebugger() : GuiWindow("1920x1200x24") {}

    // Boots the set and opens Emulation > Debugger (the seventh item, after
    // Pause in background, Show speed and Run-ahead).
    void openDebugger(Input input = Input::devNull, std::vector<std::string> options = {}) {
        options.push_back("--boot");
        launch(options, input);
        window = findWindow();
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(waitUntil([&] { return !mainColours().empty(); })) << "the picture never showed";
        ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Down Down Down Down Down Return", 1, false));
        ASSERT_TRUE(waitUntil([&] {
            const std::string found = xdotool("search --onlyvisible --name '^Quelvan debugger'");
            debugger = found.substr(0, found.find('\n'));
            return !debugger.empty();
        })) << "the debugger window did not open";
    }

    std::string title() {
        std::string name = xdotool("getwindowname " + debugger);
        while (!name.empty() && name.back() == '\n') name.pop_back();
        return name;
    }
    void keysToDebugger(const std::string& keys) { typeKeys(debugger, keys); }

    // The colours of the main window's picture other than black, by count.
    std::map<Rgb, int> mainColours() {
        const Picture shot = screenshot(window, "main");
        std::map<Rgb, int> colours;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const Rgb rgb = at(shot, x, y);
                if (rgb != kBlack && rgb[0] != rgb[1]) ++colours[rgb];  // the menu bar's greys left out
            }
        return colours;
    }

    // The bright program's two pens as the main window shows them.
    void takePens() {
        for (const auto& [rgb, count] : mainColours()) {
            if (rgb[0] > 0 && rgb[2] > 0 && rgb[1] == 0) magenta = rgb;
            if (rgb[1] > 0 && rgb[0] == 0 && rgb[2] == 0) green = rgb;
        }
        ASSERT_NE(magenta, kBlack);
        ASSERT_NE(green, kBlack);
    }

    std::string window, debugger;
    Rgb magenta = kBlack, green = kBlack;
};

TEST_F(GuiDebugger, PaletteViewerShowsEveryEntryAsTheBoardHasIt) {
    ASSERT_NO_FATAL_FAILURE(openDebugger());
    ASSERT_NO_FATAL_FAILURE(takePens());
    keysToDebugger("ctrl+4");
    Picture shot;
    Box pink;
    ASSERT_TRUE(waitUntil([&] {
        shot = screenshot(debugger, "palette");
        pink = boxOf(shot, [&](const Rgb& rgb) { return rgb == magenta; });
        return !pink.empty() && pink.width() == pink.height();
    })) << "see "
        << dir << "/palette.png";
    // One swatch each, side by side; the grid is where entry 513 puts them.
    const int side = pink.width();
    const Box leaf = boxOf(shot, [&](const Rgb& rgb) { return rgb == green; });
    EXPECT_EQ(leaf.left, pink.left + side);
    EXPECT_EQ(leaf.top, pink.top);
    EXPECT_EQ(leaf.width(), side);
    const int left = pink.left - (kMagentaEntry % kPaletteColumns) * side;
    const int top = pink.top - (kMagentaEntry / kPaletteColumns) * side;
    ASSERT_GE(left, 0);
    ASSERT_GE(top, 0);
    ASSERT_LE(left + kPaletteColumns * side, shot.width);
    int unlike = 0;
    for (int y = 0; y < kPaletteColumns * side; ++y)
        for (int x = 0; x < kPaletteColumns * side; ++x) {
            const int entry = (y / side) * kPaletteColumns + x / side;
            const Rgb expected = entry == kMagentaEntry ? magenta : entry == kGreenEntry ? green : kBlack;
            unlike += at(shot, left + x, top + y) != expected;
        }
    EXPECT_EQ(unlike, 0) << "see " << dir << "/palette.png";
}

TEST_F(GuiDebugger, TileViewerDrawsTheBankThroughTheLayersPalette) {
    ASSERT_NO_FATAL_FAILURE(openDebugger());
    ASSERT_NO_FATAL_FAILURE(takePens());
    keysToDebugger("ctrl+3");
    Picture shot;
    Box bank;
    ASSERT_TRUE(waitUntil([&] {
        shot = screenshot(debugger, "tiles");
        bank = boxOf(shot, [&](const Rgb& rgb) { return rgb == magenta || rgb == green; });
        return !bank.empty() && bank.width() % kBankSide == 0 && bank.width() == bank.height();
    })) << "see "
        << dir << "/tiles.png";
    // Every tile row alternates pens 1 and 2, one tile pixel each.
    const int scale = bank.width() / kBankSide;
    int unlike = 0;
    for (int y = 0; y < bank.height(); ++y)
        for (int x = 0; x < bank.width(); ++x)
            unlike += at(shot, bank.left + x, bank.top + y) != (x / scale % 2 == 0 ? magenta : green);
    EXPECT_EQ(unlike, 0) << "see " << dir << "/tiles.png";
}

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The console monitor and the window share one set of breakpoints and
// watchpoints, and a stop comes to whichever is open: a watchpoint set in
// the console stops in the open window and is removed there; with the
// window closed it stops in the console, and the window stays closed. On
// the demo set, whose page turns (Space) write the bank register F808.
class GuiDebuggerConsole : public GuiDebugger {
protected:
    // Emulation > Debug, the eighth item.
    void toggleDebugMode() {
        otherWindows = {debugger};
        ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Down Down Down Down Down Down Return", 1));
    }
    void waitForPrinted(const std::string& piece, size_t times = 1) {
        ASSERT_TRUE(waitUntil([&] { return count(printed(), piece) >= times; })) << printed();
    }
    // Space held for a few frames: the demo turns its page, which writes
    // the bank register F808.
    void pressSpace() { xdotool("windowfocus --sync " + window + " keydown space sleep 0.3 keyup space"); }
    bool debuggerShown() { return !xdotool("search --onlyvisible --name '^Quelvan debugger'").empty(); }
    // In the console, with Debug on for one prompt: `line`, its answer
    // printed for the `times`th time, then Q.
    void inConsole(const std::string& line, const std::string& answer, size_t times) {
        ASSERT_NO_FATAL_FAILURE(toggleDebugMode());
        typeToMonitor(line);
        ASSERT_NO_FATAL_FAILURE(waitForPrinted(answer, times));
        ASSERT_NO_FATAL_FAILURE(toggleDebugMode());
        typeToMonitor("Q 0");
    }
};

TEST_F(GuiDebuggerConsole, OneSetAndEachStopWhereTheDebuggerIsOpen) {
    ASSERT_NO_FATAL_FAILURE(openDebugger(Input::pipe, {"--roms", QUELVAN_BINARY_DIR}));

    // While the console holds the machine the window says so, steps and all.
    ASSERT_NO_FATAL_FAILURE(toggleDebugMode());
    ASSERT_TRUE(waitUntil([&] { return title() == "Quelvan debugger - Console monitor"; })) << title();
    typeToMonitor("W 0xf808");
    typeToMonitor("S 3");
    ASSERT_NO_FATAL_FAILURE(waitForPrinted("Write watchpoint at f808 set\n"));
    EXPECT_EQ(title(), "Quelvan debugger - Console monitor");
    ASSERT_NO_FATAL_FAILURE(toggleDebugMode());
    typeToMonitor("Q 0");
    ASSERT_TRUE(waitUntil([&] { return title() == "Quelvan debugger - Running"; })) << title();

    // Set in the console, it stops in the open window, which removes it.
    pressSpace();
    ASSERT_TRUE(waitUntil([&] { return title().find("Quelvan debugger - Write f808: ") == 0; })) << title();
    keysToDebugger("ctrl+6 Delete F5");
    ASSERT_TRUE(waitUntil([&] { return title() == "Quelvan debugger - Running"; })) << title();
    ASSERT_NO_FATAL_FAILURE(inConsole("L 0", "Nothing set\n", 1));

    // With the window closed, the stop is the console's.
    ASSERT_NO_FATAL_FAILURE(inConsole("W 0xf808", "Write watchpoint at f808 set\n", 2));
    ASSERT_TRUE(requestClose(display, debugger));
    ASSERT_TRUE(waitUntil([&] { return !debuggerShown(); }));
    pressSpace();
    ASSERT_NO_FATAL_FAILURE(waitForPrinted("Write f808: "));
    EXPECT_FALSE(debuggerShown()) << "the closed window came back";
    typeToMonitor("W 0xf808");
    typeToMonitor("Q 0");
    ASSERT_NO_FATAL_FAILURE(waitForPrinted("Write watchpoint at f808 cleared\n"));
}

class GuiDebuggerCounting : public GuiDebugger {
protected:
    void SetUp() override {
        GuiDebugger::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(writeTestRomSet(dir, TestProgram::FrameCounting));
    }

    // The count the program shows in the main window.
    int shownCount() {
        const Picture shot = screenshot(window, "count");
        const unsigned char* middle = shot.at(shot.width / 2, shot.height / 2);
        return shownFrameCount(middle);
    }

    // The disassembly's margin in the debugger window.
    Box margin() {
        const Picture shot = screenshot(debugger, "code");
        return boxOf(shot, [](const Rgb& rgb) { return rgb == kMargin; });
    }

    bool breakpointShown() {
        const Picture shot = screenshot(debugger, "code");
        return !boxOf(shot, [](const Rgb& rgb) { return rgb == kBreakpoint; }).empty();
    }

    // Opens the debugger and sets a breakpoint by a click in the margin at
    // the interrupt routine, the top of the listing; returns once the
    // machine stops there, with the margin's box in `code`.
    void breakInTheInterruptRoutine(Box& code) {
        ASSERT_NO_FATAL_FAILURE(openDebugger());
        keysToDebugger("ctrl+g 3 8 Return");
        ASSERT_TRUE(waitUntil([&] {
            code = margin();
            return !code.empty() && code.height() > 20;
        }));
        xdotool("mousemove --window " + debugger + " " + std::to_string(code.left + code.width() / 2) + " " +
                std::to_string(code.top + 4) + " click 1");
        ASSERT_TRUE(waitUntil([&] { return title() == "Quelvan debugger - Break at 0038"; })) << title();
    }

    // Stays at the count for a while: the machine is held.
    bool staysAt(int count) {
        for (int look = 0; look < 5; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (shownCount() != count) return false;
        }
        return true;
    }
};

TEST_F(GuiDebuggerCounting, AClickInTheMarginSetsABreakpointThatContinueStopsAt) {
    Box code;
    ASSERT_NO_FATAL_FAILURE(breakInTheInterruptRoutine(code));
    EXPECT_TRUE(breakpointShown()) << "see " << dir << "/code.png";
    const int held = shownCount();
    ASSERT_TRUE(staysAt(held));

    // Each Continue is one frame: the interrupt comes once a frame.
    for (int run = 1; run <= 2; ++run) {
        keysToDebugger("F5");
        ASSERT_TRUE(waitUntil([&] { return shownCount() == ((held + run) & 0xFFF); })) << "run " << run;
        EXPECT_TRUE(staysAt((held + run) & 0xFFF)) << "run " << run;
        EXPECT_EQ(title(), "Quelvan debugger - Break at 0038");
    }

    // Cleared by a second click, the machine runs on.
    xdotool("mousemove --window " + debugger + " " + std::to_string(code.left + code.width() / 2) + " " +
            std::to_string(code.top + 4) + " click 1");
    ASSERT_TRUE(waitUntil([&] { return !breakpointShown(); }));
    keysToDebugger("F5");
    ASSERT_TRUE(waitUntil([&] { return shownCount() > ((held + 10) & 0xFFF); }));
    EXPECT_EQ(title(), "Quelvan debugger - Running");
}

}  // namespace

namespace {

// F2 and F1 in the main window while the debugger holds the machine at a
// breakpoint: the stop lets its frame end for them, so the save is made and
// the load shown without Continue, the main picture the loaded machine's.
TEST_F(GuiDebuggerCounting, SavesAndLoadsAtABreakpointAreDoneWithoutContinue) {
    Box code;
    ASSERT_NO_FATAL_FAILURE(breakInTheInterruptRoutine(code));
    const int held = shownCount();
    ASSERT_TRUE(staysAt(held));

    const auto slotSaved = [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/data/quelvan/states", error))
            if (entry.path().filename() == "slot-0.state") return true;
        return false;
    };
    typeKeys(window, "F2");
    ASSERT_TRUE(waitUntil(slotSaved)) << "the save waited for Continue";
    int saved = -1;
    ASSERT_TRUE(waitUntil([&] {
        saved = shownCount();
        return staysAt(saved);
    })) << "the machine was not held again after the save";

    keysToDebugger("F5");
    ASSERT_TRUE(waitUntil([&] { return shownCount() != saved; })) << "Continue ran no frame";
    typeKeys(window, "F1");
    EXPECT_TRUE(waitUntil([&] { return shownCount() == saved; }))
        << "the main picture is not the loaded machine's: " << shownCount() << ", saved " << saved;
    EXPECT_TRUE(staysAt(saved));
}

}  // namespace
