// The play controls through the real window on a virtual X server: Tab held
// raises the frame rate and its release brings the chosen speed back, F6
// while paused runs exactly one frame, F12 saves the picture the window
// shows in the pictures folder, a screenshot that cannot be written says
// why, outputs to pipes whose reader has gone do not end the program,
// menus opened with Alt and their letter leave the machine as without Alt,
// every item has a letter of its own (Alt+E, S is Speed), and Pause in
// background takes none of the program's own windows for the background.
// The frame-counting test program shows which frame the picture is; the
// demo's picture is what F12 must save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "close_request.h"
#include "files/png_image.h"
#include "gui_support.h"
#include "run_program.h"
#include "test_roms.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictureWidth = 224;
constexpr int kPictureHeight = 256;
// Frames Tab held must run beyond the pace: over a session of some seconds
// they lift the average far above 60.
constexpr int kFramesBeyondThePace = 3000;
// Long enough for a rate to be read off two shots.
constexpr auto kRateSpan = std::chrono::milliseconds(1500);
// A paced program counts some 30 frames in this time; a paused one none.
constexpr auto kStillSpan = std::chrono::milliseconds(500);
// Well within the time an on-screen message stays.
constexpr auto kMessageShown = std::chrono::milliseconds(1000);

class GuiPlay : public GuiWindow {
protected:
    // At scale 1 the window's pixels are the picture's.
    void start(Input input = Input::devNull, Outputs outputs = Outputs::files) {
        launch({"--boot", "--scale", "1"}, input, outputs);
        window = findWindow();
        ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");
    }

    void pause() { ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Return", 1)); }  // Emulation > Pause

    // The rest of the first line of standard error that starts with
    // `prefix`, once there is one.
    std::string errorLine(const std::string& prefix) {
        std::string found;
        waitUntil([&] {
            std::istringstream lines(readFile(dir + "/stderr.txt"));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind(prefix, 0) == 0) {
                    found = line.substr(prefix.size());
                    return true;
                }
            return false;
        });
        return found;
    }

    std::string window;
};

// The frame-counting program: a shot of the window tells its frame.
class GuiCounting : public GuiPlay {
protected:
    using Clock = std::chrono::steady_clock;
    static constexpr int kCountModulo = 4096;
    // Right of the window at scale 1, for a dialog that would cover it.
    static constexpr int kBesideTheWindow = 400;
    static constexpr double kPacedRate = 60.0;

    void SetUp() override {
        GuiPlay::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(writeTestRomSet(dir, TestProgram::FrameCounting));
    }

    // The middle of the window is the picture's. Its rows alternate the pen
    // that shows the count with a black one, and which of them the middle
    // row is depends on the menu bar's height (the fonts'): of two rows one
    // at a time shows the count.
    int frameShown() {
        const Picture shot = screenshot(window, "counting");
        if (shot.rgb.empty()) return -1;
        const int x = shot.width / 2, y = shot.height / 2;
        return std::max(shownFrameCount(shot.at(x, y)), shownFrameCount(shot.at(x, y + 1)));
    }

    // The count shown and when, taken as the middle of the shot's time:
    // under load a shot can take long.
    struct Seen {
        int frame;
        Clock::time_point at;
    };
    Seen seen() {
        const auto before = Clock::now();
        const int frame = frameShown();
        return {frame, before + (Clock::now() - before) / 2};
    }

    static int framesBetween(int first, int last) { return (last - first + kCountModulo) % kCountModulo; }

    void startCounting() {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(waitUntil([&] { return frameShown() > 0; })) << "no frame counted after the boot";
    }

    // Frames a second the picture shows over about `span`, from two shots.
    double shownFrameRate(std::chrono::milliseconds span) {
        const Seen first = seen();
        std::this_thread::sleep_for(span);
        const Seen last = seen();
        const std::chrono::duration<double> took = last.at - first.at;
        return framesBetween(first.frame, last.frame) / took.count();
    }

    // Whether the count shown comes to run `extra` frames ahead of what 60
    // a second would have counted from now on. Shots far apart can miss
    // whole turns of the count, which only makes this take longer.
    bool outrunsThePace(int extra) {
        Seen last = seen();
        const auto begin = last.at;
        long counted = 0;
        return waitUntil([&] {
            const Seen now = seen();
            if (now.frame >= 0 && last.frame >= 0) counted += framesBetween(last.frame, now.frame);
            last = now;
            const std::chrono::duration<double> since = now.at - begin;
            return counted - kPacedRate * since.count() >= extra;
        });
    }

    // The count holds still between two shots `apart` apart; the count then.
    int stillFrame(std::chrono::milliseconds apart) {
        int still = -1;
        waitUntil([&] {
            const int before = frameShown();
            std::this_thread::sleep_for(apart);
            still = frameShown();
            return before >= 0 && still == before;
        });
        return still;
    }

    double averagePrinted() {
        const std::string text = printed();
        const std::string label = "Average fps : ";
        const size_t at = text.find(label);
        return at == std::string::npos ? 0.0 : std::stod(text.substr(at + label.size()));
    }
};

// The demo's picture, for a screenshot that shows something.
class GuiDemo : public GuiPlay {
protected:
    void SetUp() override {
        GuiPlay::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const fs::path demo = fs::path(QUELVAN_BINARY_DIR) / "roms";
        ASSERT_TRUE(fs::is_directory(demo)) << "no demo ROM set in " << demo;
        fs::copy(demo, fs::path(dir) / "roms", fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }

    // At scale 1, the window's rows from this many above its bottom on:
    // below the frame-rate counter (which moves on), whatever the menu
    // bar's height. The picture ends a few rows above the bottom.
    static bool samePicture(const Picture& a, const Picture& b) {
        if (a.rgb.empty() || a.width != b.width || a.height != b.height || a.height < kPictureHeight) return false;
        const size_t from = size_t(a.height - kPictureHeight + kCounterRows) * size_t(a.width) * 3;
        return std::equal(a.rgb.begin() + long(from), a.rgb.end(), b.rgb.begin() + long(from));
    }

    // Anything but black in the window's part below the menu bar.
    static bool drawn(const Picture& shot) {
        if (shot.rgb.empty() || shot.height < kPictureHeight) return false;
        const size_t from = size_t(shot.height - kPictureHeight) * size_t(shot.width) * 3;
        return std::any_of(shot.rgb.begin() + long(from), shot.rgb.end(), [](unsigned char c) { return c != 0; });
    }

    // Once the demo has drawn its picture.
    void waitForThePicture() {
        ASSERT_TRUE(waitUntil([&] { return drawn(screenshot(window, "drawn")); })) << "the picture stayed black";
    }

    // Once the picture holds still between two shots `apart` apart.
    void waitUntilStill(std::chrono::milliseconds apart) {
        ASSERT_TRUE(waitUntil([&] {
            const Picture before = screenshot(window, "still");
            std::this_thread::sleep_for(apart);
            return samePicture(before, screenshot(window, "still"));
        })) << "the picture never held still";
    }

    static constexpr int kCounterRows = 8;

    // The text panel of the page shown, inside its frame (the sea shows
    // beside it): what Button B changes. At scale 1 the picture is the
    // window's last rows, whatever the menu bar's height.
    static std::vector<unsigned char> textPanel(const Picture& shot) {
        if (shot.rgb.empty() || shot.height < kPictureHeight || shot.width < kPanelRight) return {};
        std::vector<unsigned char> panel;
        const int top = shot.height - kPictureHeight;
        for (int y = top + kPanelTop; y < top + kPanelBottom; ++y)
            panel.insert(panel.end(), shot.at(kPanelLeft, y), shot.at(kPanelRight, y));
        return panel;
    }

    // The panel once it holds still: the page drawn whole.
    std::vector<unsigned char> stillPanel() {
        std::vector<unsigned char> panel;
        waitUntil([&] {
            const std::vector<unsigned char> before = textPanel(screenshot(window, "panel"));
            std::this_thread::sleep_for(kStillSpan);
            panel = textPanel(screenshot(window, "panel"));
            return !panel.empty() && panel == before;
        });
        return panel;
    }

    // Alt and a menu's letter, then Esc: the popup opens and goes.
    void openAndLeave(const std::string& altLetter) {
        xdotool("key " + altLetter);
        ASSERT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << altLetter << " opened no menu";
        xdotool("key Escape");
        ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "Esc left the menu open";
    }

    static constexpr int kPanelLeft = 8, kPanelRight = 216, kPanelTop = 164, kPanelBottom = 248;
};

// A state file's frame number and its machine (the compressed body, which
// holds neither the thumbnail nor the time).
struct SavedMachine {
    uint64_t frame = 0;
    std::string body;
};

uint64_t littleEndian(const std::string& bytes, size_t at, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

SavedMachine savedMachine(const std::string& path) {
    constexpr size_t kFrameAt = 44, kThumbnailLengthAt = 52, kBodyLengthAt = 60, kHeader = 64;
    const std::string bytes = readFile(path);
    if (bytes.size() < kHeader) return {};
    const size_t body = kHeader + littleEndian(bytes, kThumbnailLengthAt, 4);
    const size_t length = littleEndian(bytes, kBodyLengthAt, 4);
    if (body + length > bytes.size()) return {};
    return {littleEndian(bytes, kFrameAt, 8), bytes.substr(body, length)};
}

// Whether the picture lies somewhere in the shot pixel for pixel, the
// frame-rate counter (which moves on) left out.
bool shotHolds(const Picture& shot, const RgbImage& picture) {
    const auto matchesAt = [&](int left, int top) {
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                if (x >= 160 && x <= 183 && y <= 7) continue;
                const unsigned char* on = shot.at(left + x, top + y);
                if (!std::equal(on, on + 3, picture.pixel(x, y))) return false;
            }
        return true;
    };
    for (int top = 0; top + picture.height <= shot.height; ++top)
        for (int left = 0; left + picture.width <= shot.width; ++left)
            if (matchesAt(left, top)) return true;
    return false;
}

}  // namespace

TEST_F(GuiCounting, TabHeldRunsUnpacedAndItsReleaseBringsTheSpeedBack) {
    ASSERT_NO_FATAL_FAILURE(startCounting());
    xdotool("windowfocus --sync " + window);
    xdotool("keydown Tab");
    // Held until it has shown its effect, however loaded the machine:
    // enough frames beyond the pace that the average printed at the end
    // cannot come near 60.
    const bool outran = outrunsThePace(kFramesBeyondThePace);
    xdotool("keyup Tab");
    EXPECT_TRUE(outran) << "Tab held did not raise the frame rate";
    double after = 0;
    EXPECT_TRUE(waitUntil([&] {
        after = shownFrameRate(kRateSpan);
        return after > 40.0 && after < 80.0;
    })) << "after Tab's release the picture shows "
        << after << " frames a second";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    // Paced all along, the average would be 60.
    EXPECT_GT(averagePrinted(), 150.0) << "Tab held did not raise the frame rate: " << printed();
}

TEST_F(GuiCounting, F6WhilePausedRunsExactlyOneFrameAndShowsIt) {
    ASSERT_NO_FATAL_FAILURE(startCounting());
    ASSERT_NO_FATAL_FAILURE(pause());
    const int paused = stillFrame(kStillSpan);
    ASSERT_GE(paused, 0) << "the program did not pause";
    for (int advanced = 1; advanced <= 3; ++advanced) {
        typeKeys(window, "F6");
        const int expected = (paused + advanced) % kCountModulo;
        waitUntil([&] { return frameShown() == expected; });
        std::this_thread::sleep_for(kStillSpan);  // and no further
        EXPECT_EQ(frameShown(), expected) << "after F6 number " << advanced;
    }
}

TEST_F(GuiDemo, F12SavesThePictureShownInThePicturesFolder) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    ASSERT_NO_FATAL_FAILURE(pause());
    ASSERT_NO_FATAL_FAILURE(waitUntilStill(kStillSpan));
    typeKeys(window, "F12");
    const std::string saved = errorLine("Screenshot saved to ");
    ASSERT_FALSE(saved.empty()) << readFile(dir + "/stderr.txt");
    const fs::path path(saved);
    EXPECT_EQ(path.parent_path(), fs::path(dir) / "pictures");  // the program's XDG_PICTURES_DIR
    const std::string name = path.filename().string();
    EXPECT_TRUE(name.size() == 27 && name.rfind("quelvan-", 0) == 0 && name[16] == '-' && name.substr(23) == ".png" &&
                std::all_of(name.begin() + 8, name.begin() + 23, [](char c) { return c == '-' || std::isdigit(c); }))
        << name;

    RgbImage file;
    ASSERT_EQ(readPng(saved, file), "");
    ASSERT_EQ(file.width, kPictureWidth);
    ASSERT_EQ(file.height, kPictureHeight);
    // The message naming the file is over the picture for a moment, and
    // never in the file: the file is the picture once the message has gone.
    // It shows for about two seconds; a shot that took longer than one to
    // come (a loaded machine) may have missed it.
    const auto asked = std::chrono::steady_clock::now();
    const Picture withMessage = screenshot(window, "with-message");
    if (std::chrono::steady_clock::now() - asked < kMessageShown) {
        EXPECT_FALSE(shotHolds(withMessage, file)) << "no message over the picture";
    }
    EXPECT_TRUE(waitUntil([&] { return shotHolds(screenshot(window, "shown"), file); }))
        << saved << " is not the picture the window shows";
}

// With both outputs pipes whose reader has gone (`quelvan --boot 2>&1 |
// true`), a line written after the boot, or F12's "Screenshot saved to",
// ended the program with SIGPIPE and the session with it.
TEST_F(GuiDemo, OutputsToPipesWhoseReaderHasGoneDoNotEndTheProgram) {
    ASSERT_NO_FATAL_FAILURE(start(Input::devNull, Outputs::brokenPipes));
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    typeKeys(window, "F12");
    const fs::path pictures = fs::path(dir) / "pictures";  // the program's XDG_PICTURES_DIR
    EXPECT_TRUE(waitUntil([&] { return fs::is_directory(pictures) && !fs::is_empty(pictures); }))
        << "F12 saved no picture";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));  // the frame rate, written to the pipe
}

// Under a file size limit (`ulimit -f`), F12's picture once ended the
// program with SIGXFSZ and left the safe write's temporary in the folder.
TEST_F(GuiDemo, AScreenshotPastTheFileSizeLimitSaysWhyAndTheWindowGoesOn) {
    ASSERT_NO_FATAL_FAILURE(start(Input::devNull, Outputs::sizeLimited));
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    typeKeys(window, "F12");
    const std::string why = errorLine("Screenshot not saved: ");
    EXPECT_NE(why.find(dir + "/pictures/quelvan-"), std::string::npos) << why;
    EXPECT_NE(why.find(": File too large"), std::string::npos) << why;
    ASSERT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << "no alert came up";
    EXPECT_TRUE(fs::is_empty(fs::path(dir) / "pictures")) << "a temporary was left";
    xdotool("key Return");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "the alert stayed open";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

TEST_F(GuiPlay, AScreenshotThatCannotBeWrittenShowsWhy) {
    const std::string notAFolder = dir + "/pictures";  // the program's XDG_PICTURES_DIR
    std::ofstream(notAFolder) << "a file where the folder should be\n";
    ASSERT_NO_FATAL_FAILURE(start());
    typeKeys(window, "F12");
    const std::string why = errorLine("Screenshot not saved: ");
    EXPECT_NE(why.find(notAFolder), std::string::npos) << why;
    EXPECT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << "no alert came up";
}

namespace {

// The saves of the demo set's slots, in the test's data folder.
class GuiStates : public GuiDemo {
protected:
    std::string slotFile(int slot) {
        for (const auto& set : fs::directory_iterator(dir + "/data/quelvan/states"))
            return (set.path() / ("slot-" + std::to_string(slot) + ".state")).string();
        return {};
    }
    bool slotSaved(int slot) {
        std::error_code error;
        return fs::is_directory(dir + "/data/quelvan/states", error) && fs::is_regular_file(slotFile(slot), error);
    }
};

}  // namespace

// Left alt is Button B, and Alt with a menu's letter opens the menu: the
// press that began as Button B is taken back once the letter comes, so
// that three times Alt+F Esc and Alt+E Esc leave the page shown and the
// machine exactly as a run without any key (the headless runner's, to the
// frame the window saved).
TEST_F(GuiStates, MenusOpenedByAltAndTheirLetterLeaveTheMachineAsWithoutTheKeys) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    const std::vector<unsigned char> page = stillPanel();
    ASSERT_FALSE(page.empty());
    xdotool("windowfocus --sync " + window);
    for (const char* keys : {"alt+f", "alt+f", "alt+f", "alt+e"}) ASSERT_NO_FATAL_FAILURE(openAndLeave(keys));
    EXPECT_TRUE(stillPanel() == page) << "the page shown changed";

    // Paused by its letter: no key on the way can be the board's (a Down
    // sent as a popup opens may land in the window, and move the marker).
    xdotool("key alt+e");
    ASSERT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << "Alt+E opened no menu";
    xdotool("key p");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "P chose nothing";
    typeKeys(window, "F2");
    ASSERT_TRUE(waitUntil([&] { return slotSaved(0); })) << "F2 saved nothing";
    const SavedMachine saved = savedMachine(slotFile(0));
    ASSERT_GT(saved.frame, 0u);
    const std::string reference = dir + "/without-keys.state";
    const ProgramRun run =
        runProgram(QUELVAN_RUNNER,
                   {"--roms", dir, "--frames", std::to_string(saved.frame), "--unpaced", "--save-state", reference},
                   dir + "/runner.err");
    ASSERT_EQ(run.status, 0) << run.err;
    const SavedMachine without = savedMachine(reference);
    EXPECT_EQ(without.frame, saved.frame);
    EXPECT_TRUE(without.body == saved.body) << "the machine at frame " << saved.frame << " is not the one without keys";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// Every item has a letter of its own: Alt+E then S opens Speed (a popup
// more on screen), where S used to pick Service mode (and reset the board,
// closing the menu).
TEST_F(GuiPlay, AltEThenSOpensSpeed) {
    ASSERT_NO_FATAL_FAILURE(start());
    xdotool("windowfocus --sync " + window);
    xdotool("key alt+e");
    ASSERT_TRUE(waitUntil([&] { return popups(window).size() == 1; })) << "Alt+E opened no menu";
    xdotool("key s");
    EXPECT_TRUE(waitUntil([&] { return popups(window).size() == 2; })) << "S did not open Speed";
    xdotool("key Escape Escape");
    EXPECT_TRUE(waitUntil([&] { return popups(window).empty(); }));
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// Debug mode waits at the console monitor's prompt inside a frame. A save
// asked for meanwhile used to wait for that frame on the window's thread:
// no repaint, no menus, no keys until the prompt was left. Now the window
// goes on (F11 still takes it to full screen and back) and the save is done
// once the prompt lets the frame end.
TEST_F(GuiStates, ASaveWhileTheMonitorWaitsLeavesTheWindowWorking) {
    launch({"--boot", "--scale", "1"}, Input::pipe);
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "e", 1));  // Emulation > Debug, by its letter
    ASSERT_TRUE(waitUntil([&] { return printed().find("Z80 Debugger by") != std::string::npos; }))
        << "the monitor never ran: " << printed();

    typeKeys(window, "F2");  // save the selected slot, 0
    typeKeys(window, "F11");
    EXPECT_TRUE(waitUntil([&] { return windowSize(window).width == 640; })) << "the window no longer takes keys";
    typeKeys(window, "Escape");
    EXPECT_TRUE(waitUntil([&] { return windowSize(window).width == kPictureWidth; }));
    EXPECT_FALSE(slotSaved(0)) << "saved while the frame was still held at the prompt";

    typeToMonitor("Q 0");  // leave the monitor: the frame ends, debug mode off
    EXPECT_TRUE(waitUntil([&] { return slotSaved(0); })) << "the save was lost";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// F2 saves, F1 loads, F4 selects the next slot, also in full screen where
// no menu is there to reach; each says so over the picture.
TEST_F(GuiStates, QuickStatesWorkInFullScreen) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    typeKeys(window, "F11");
    ASSERT_TRUE(waitUntil([&] { return windowSize(window).width == 640; })) << "no full screen";
    typeKeys(window, "F4");  // slot 1
    typeKeys(window, "F2");
    EXPECT_TRUE(waitUntil([&] { return slotSaved(1); })) << "F2 saved nothing in slot 1";
    EXPECT_FALSE(slotSaved(0));
    const auto saved = fs::last_write_time(slotFile(1));
    typeKeys(window, "F1");
    typeKeys(window, "F2");  // saved again after the load: a new file, the old one its backup
    EXPECT_TRUE(waitUntil([&] { return fs::exists(slotFile(1) + ".bak"); })) << "no second save";
    EXPECT_GE(fs::last_write_time(slotFile(1)), saved);
    EXPECT_EQ(windowSize(window).width, 640) << "full screen was left";
    kill(program, SIGTERM);
    exitStatus();
}

// F1 on an empty slot is told over the picture: no alert takes the keys,
// so the F2 after it saves at once.
TEST_F(GuiStates, F1OnAnEmptySlotBringsNoAlert) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForThePicture());
    typeKeys(window, "F1");
    typeKeys(window, "F2");
    EXPECT_TRUE(waitUntil([&] { return slotSaved(0); })) << "F2 after F1 saved nothing";
    EXPECT_TRUE(popups(window).empty()) << "an alert came up";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// With Emulation > Pause in background chosen, the count stops while another
// program has the focus and goes on once the window has it back.
TEST_F(GuiCounting, PauseInBackgroundStopsWhileTheWindowHasNoFocus) {
    ASSERT_NO_FATAL_FAILURE(startCounting());
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Down Down Return", 1));  // Emulation > Pause in background
    ASSERT_TRUE(takeFocusAway(display));
    int still = -1;
    EXPECT_TRUE(waitUntil([&] {
        const int before = frameShown();
        std::this_thread::sleep_for(kStillSpan);
        still = frameShown();
        return before >= 0 && still == before;
    })) << "the count went on without the focus";
    xdotool("windowfocus --sync " + window);
    EXPECT_TRUE(waitUntil([&] { return frameShown() != still; })) << "the count did not go on with the focus back";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// The program's own windows are no background: with Pause in background
// chosen, File > Rom info and Emulation > Debugger (each taking the focus)
// leave the count going, and Break in the debugger stops the machine at
// once. Another program taking the focus from the debugger still pauses.
TEST_F(GuiCounting, TheDebuggerTakingTheFocusIsNoBackground) {
    ASSERT_NO_FATAL_FAILURE(startCounting());
    const auto choose = [&](const char* letter) {
        xdotool("windowfocus --sync " + window);
        xdotool("key alt+e");
        ASSERT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << "Alt+E opened no menu";
        xdotool(std::string("key ") + letter);
    };
    ASSERT_NO_FATAL_FAILURE(choose("a"));  // Pause in background
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); }));

    // File > Rom info, a dialog of the program's, in front.
    xdotool("key alt+f");
    ASSERT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << "Alt+F opened no menu";
    xdotool("key m");
    std::string info;
    ASSERT_TRUE(waitUntil([&] {
        const std::string found = xdotool("search --onlyvisible --name '^Rom info$'");
        info = found.substr(0, found.find('\n'));
        return !info.empty() && xdotool("getwindowfocus").find(info) == 0;
    })) << "Rom info did not open in front";
    xdotool("windowmove " + info + " " + std::to_string(kBesideTheWindow) + " 0");  // off the picture
    const int beside = frameShown();
    EXPECT_TRUE(waitUntil([&] { return frameShown() != beside; })) << "the count stopped with Rom info in front";
    xdotool("key Escape");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "Rom info stayed open";

    ASSERT_NO_FATAL_FAILURE(choose("d"));  // Debugger
    std::string debugger;
    ASSERT_TRUE(waitUntil([&] {
        const std::string found = xdotool("search --onlyvisible --name '^Quelvan debugger'");
        debugger = found.substr(0, found.find('\n'));
        return !debugger.empty();
    })) << "the debugger window did not open";
    ASSERT_TRUE(waitUntil([&] { return xdotool("getwindowfocus").find(debugger) == 0; }))
        << "the debugger did not take the focus";
    const int shown = frameShown();
    EXPECT_TRUE(waitUntil([&] { return frameShown() != shown; })) << "the count stopped with the debugger in front";

    typeKeys(debugger, "shift+F5");  // Break
    const auto debuggerSays = [&] { return xdotool("getwindowname " + debugger); };
    EXPECT_TRUE(waitUntil([&] {
        const std::string name = debuggerSays();
        return name.find(" - ") != std::string::npos && name.find("Running") == std::string::npos;
    })) << "Break did not stop the machine: "
        << debuggerSays();
    EXPECT_GE(stillFrame(kStillSpan), 0) << "the count went on after Break";
    typeKeys(debugger, "F5");  // Continue
    const int held = frameShown();
    EXPECT_TRUE(waitUntil([&] { return frameShown() != held; })) << "Continue did not run the machine on";

    ASSERT_TRUE(takeFocusAway(display));
    const int away = stillFrame(kStillSpan);
    EXPECT_GE(away, 0) << "the count went on with another program in front";
    xdotool("windowfocus --sync " + debugger);
    EXPECT_TRUE(waitUntil([&] { return frameShown() != away; })) << "the count did not go on with the debugger back";
    kill(program, SIGTERM);
    exitStatus();
}
