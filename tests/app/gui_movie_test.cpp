// Input movies through the real window on a virtual X server: a few
// seconds recorded with a key held into the file the save dialog names,
// stopped, then played back through the open dialog frame by frame while
// paused; the title carries REC and PLAY marks as it goes and the movie's
// end, and the picture at the end is the one the recording ended on. A
// window killed while it records leaves a movie that plays back.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "gui_support.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictureHeight = 256;
// The frame-rate counter's rows at the picture's top move on by themselves.
constexpr int kCounterRows = 8;
// The on-screen messages ("Paused", "State 1 saved") sit in the picture's
// top corner over the counter's rows for a couple of seconds; the window
// draws them over the picture, so its screenshots hold them.
constexpr int kMessageRows = 32;
// Recorded with the key held: a few seconds' frames.
constexpr long kFramesToRecord = 150;
// The movie items by the letters the window gives them in File (chosen
// in app/menus.cpp, each item's its own within its menu): counting
// Down presses would depend on which items above are enabled at the time.
constexpr const char* kRecordInput = "e";      // Record input...
constexpr const char* kStopRecording = "t";    // Stop recording
constexpr const char* kPlayInput = "a";        // Play input...
constexpr const char* kSaveStateToFile = "w";  // Save state to file...

class GuiMovie : public GuiWindow {
protected:
    void SetUp() override {
        GuiWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const fs::path demo = fs::path(QUELVAN_BINARY_DIR) / "roms";
        ASSERT_TRUE(fs::is_directory(demo)) << "no demo ROM set in " << demo;
        // Recursive as well: a directory copied with overwrite_existing alone
        // copies nothing.
        fs::copy(demo, fs::path(dir) / "roms", fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }

    std::string title() {
        std::string name = xdotool("getwindowname " + window);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        return name;
    }
    // The number after `mark` in the title once it shows one (-1 if never).
    long titleNumber(const std::string& mark) {
        long found = -1;
        const std::regex pattern(mark + " ([0-9]{6})");
        waitUntil([&] {
            std::smatch match;
            const std::string now = title();
            if (!std::regex_search(now, match, pattern)) return false;
            found = std::stol(match[1]);
            return true;
        });
        return found;
    }
    // The titles of the windows open besides the main one, for a failure.
    std::string popupNames() {
        std::string names;
        int shot = 0;
        for (const std::string& id : popups(window)) {
            names += "'" + xdotool("getwindowname " + id) + "' ";
            screenshot(id, "popup-" + std::to_string(shot++));
        }
        return names;
    }
    // The program's window of this title once it is on screen.
    std::string waitForWindow(const std::string& name) {
        std::string id;
        waitUntil([&] {
            id = xdotool("search --onlyvisible --pid " + std::to_string(program) + " --name '^" + name + "$'");
            return !id.empty();
        });
        return id.substr(0, id.find('\n'));
    }
    // A File item that opens a dialog: once the dialog (titled `name`) is
    // up and has the keyboard.
    std::string chooseForDialog(const char* keys, const std::string& name) {
        chooseFromFile(window, keys, 0, false);
        const std::string dialog = waitForWindow(name);
        EXPECT_FALSE(dialog.empty()) << "no dialog " << name;
        EXPECT_TRUE(waitUntil([&] { return keyboardIn(name); })) << "the dialog " << name << " never took the keyboard";
        return dialog;
    }
    // A File item that opens a file dialog: the path typed into its name
    // field and accepted.
    void answerFileDialog(const char* keys, const std::string& name, const std::string& path) {
        ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, keys, 0, false));
        ASSERT_TRUE(GuiWindow::answerFileDialog(window, name, path)) << "the file dialog stayed open: " << popupNames();
    }
    // Below the frame-rate counter, whatever the menu bar's height.
    static bool samePicture(const Picture& a, const Picture& b) {
        if (a.rgb.empty() || a.width != b.width || a.height != b.height || a.height < kPictureHeight) return false;
        const size_t from =
            size_t(a.height - kPictureHeight + std::max(kCounterRows, kMessageRows)) * size_t(a.width) * 3;
        return std::equal(a.rgb.begin() + long(from), a.rgb.end(), b.rgb.begin() + long(from));
    }
    // Once two shots a while apart agree: a paused picture has been drawn.
    Picture stillPicture(const std::string& name) {
        Picture last;
        waitUntil([&] {
            const Picture before = screenshot(window, name);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            last = screenshot(window, name);
            return samePicture(before, last);
        });
        return last;
    }
    void pause() { ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Return", 1)); }  // Emulation > Pause

    // Record input..., From now, into `movie`: once its mark is in the title.
    void startRecording(const std::string& movie) {
        const std::string question = chooseForDialog(kRecordInput, "Record input");
        ASSERT_FALSE(question.empty());
        xdotool("key Return");  // From now
        ASSERT_TRUE(waitUntil([&] { return popups(window).count(question) == 0; })) << popupNames();
        ASSERT_TRUE(GuiWindow::answerFileDialog(window, "Save As", movie))
            << "the recording's file dialog did not take the path: " << popupNames();
        ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << popupNames();
        ASSERT_GE(titleNumber("REC"), 0) << title();
    }

    std::string window;
};

TEST_F(GuiMovie, ARecordingPlaysBackToThePictureItEndedOn) {
    launch({"--boot", "--scale", "1"});
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");

    const std::string movie = dir + "/run.qvm";
    ASSERT_NO_FATAL_FAILURE(startRecording(movie));
    xdotool("windowfocus --sync " + window);
    xdotool("keydown Right");
    EXPECT_TRUE(waitUntil([&] { return titleNumber("REC") >= kFramesToRecord; })) << title();
    xdotool("keyup Right");
    ASSERT_NO_FATAL_FAILURE(pause());
    const Picture ended = stillPicture("recording-end");

    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, kStopRecording));
    ASSERT_TRUE(waitUntil([&] {
        return readFile(dir + "/stderr.txt").find("Movie saved to " + movie) != std::string::npos;
    })) << readFile(dir + "/stderr.txt");
    EXPECT_EQ(title().find("REC"), std::string::npos) << title();

    ASSERT_NO_FATAL_FAILURE(answerFileDialog(kPlayInput, "Open", movie));
    ASSERT_EQ(titleNumber("PLAY"), 0) << title();
    const std::string playing = title();
    std::smatch length;
    ASSERT_TRUE(std::regex_search(playing, length, std::regex("/ ([0-9]{6})"))) << playing;
    const long frames = std::stol(length[1]);
    EXPECT_GE(frames, kFramesToRecord);
    // While paused, F6 runs one frame a press: exactly the movie's frames.
    xdotool("windowfocus --sync " + window);
    xdotool("key --delay 20 --repeat " + std::to_string(frames) + " F6");
    EXPECT_EQ(titleNumber("PLAY END"), frames) << title();
    const Picture played = stillPicture("playback-end");
    EXPECT_TRUE(samePicture(ended, played)) << "the playback did not end on the recording's picture";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// The window killed while it records leaves the movie of its whole
// blocks, which the runner plays back to its end.
TEST_F(GuiMovie, AWindowKilledWhileRecordingLeavesAMovieThatPlaysBack) {
    launch({"--boot", "--scale", "1"});
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");
    const std::string movie = dir + "/killed.qvm";
    ASSERT_NO_FATAL_FAILURE(startRecording(movie));
    EXPECT_TRUE(waitUntil([&] { return titleNumber("REC") >= kFramesToRecord; })) << title();
    ASSERT_EQ(kill(program, SIGKILL), 0);
    int status = -1;
    ASSERT_TRUE(waitUntil([&] { return (status = exitStatus()) >= 0; }));
    EXPECT_EQ(status, 128 + SIGKILL);

    const ProgramRun played =
        runProgram(QUELVAN_RUNNER, {"--roms", dir, "--unpaced", "--play", movie}, dir + "/played.txt");
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.err.find("is a recording that did not end; it plays its "), std::string::npos) << played.err;
}

// File > Save state to file... writes the file the dialog names, which the
// headless runner loads (and refuses once a byte of it is damaged: it did
// read what the window wrote).
TEST_F(GuiMovie, AStateSavedToAFileLoadsInTheRunner) {
    launch({"--boot", "--scale", "1"});
    window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");
    const std::string state = dir + "/mine.state";
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(kSaveStateToFile, "Save state to file", state));
    ASSERT_TRUE(waitUntil([&] { return fs::is_regular_file(state) && fs::file_size(state) > 0; }))
        << readFile(dir + "/stderr.txt");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));

    const ProgramRun loaded =
        runProgram(QUELVAN_RUNNER, {"--roms", dir, "--unpaced", "--frames", "5", "--load-state", state},
                   dir + "/loaded.txt");
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    std::string bytes = readFile(state);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x40);
    const std::string damaged = dir + "/damaged.state";
    std::ofstream(damaged, std::ios::binary) << bytes;
    const ProgramRun refused =
        runProgram(QUELVAN_RUNNER, {"--roms", dir, "--unpaced", "--frames", "5", "--load-state", damaged},
                   dir + "/refused.txt");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("CRC mismatch"), std::string::npos) << refused.err;
}

}  // namespace
