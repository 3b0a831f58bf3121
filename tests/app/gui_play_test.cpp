// The play controls through the real window on a virtual X server: Tab held
// raises the frame rate and its release brings the chosen speed back, F6
// while paused runs exactly one frame, F12 saves the picture the window
// shows in the pictures folder, and a screenshot that cannot be written
// says why. The frame-counting test program shows which frame the picture
// is; the demo's picture is what F12 must save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "files/png_image.h"
#include "gui_support.h"
#include "test_roms.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictureWidth = 224;
constexpr int kPictureHeight = 256;

class GuiPlay : public GuiWindow {
protected:
    // At scale 1 the window's pixels are the picture's.
    void start() {
        launch({"--boot", "--scale", "1"});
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
    static constexpr int kCountModulo = 4096;

    void SetUp() override {
        GuiPlay::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(writeTestRomSet(dir, TestProgram::FrameCounting));
    }

    // The middle of the window is the picture's.
    int frameShown() {
        const Picture shot = screenshot(window, "counting");
        if (shot.rgb.empty()) return -1;
        return shownFrameCount(shot.at(shot.width / 2, shot.height / 2));
    }

    void startCounting() {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(waitUntil([&] { return frameShown() > 0; })) << "no frame counted after the boot";
    }

    // Frames a second the picture shows over about `span`, from two shots.
    double shownFrameRate(std::chrono::milliseconds span) {
        const auto begin = std::chrono::steady_clock::now();
        const int first = frameShown();
        std::this_thread::sleep_for(span);
        const int last = frameShown();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        return ((last - first + kCountModulo) % kCountModulo) / took.count();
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
        fs::copy(demo, fs::path(dir) / "roms", fs::copy_options::overwrite_existing);
    }
};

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
    std::this_thread::sleep_for(std::chrono::seconds(2));
    xdotool("keyup Tab");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double after = shownFrameRate(std::chrono::milliseconds(1500));
    EXPECT_GT(after, 40.0) << "after Tab's release";
    EXPECT_LT(after, 80.0) << "after Tab's release";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    // Paced all along, the average would be 60.
    EXPECT_GT(averagePrinted(), 150.0) << "Tab held did not raise the frame rate: " << printed();
    keepOrRemoveTheFolder();
}

TEST_F(GuiCounting, F6WhilePausedRunsExactlyOneFrameAndShowsIt) {
    ASSERT_NO_FATAL_FAILURE(startCounting());
    ASSERT_NO_FATAL_FAILURE(pause());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int paused = frameShown();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(frameShown(), paused) << "the program did not pause";
    for (int advanced = 1; advanced <= 3; ++advanced) {
        typeKeys(window, "F6");
        const int expected = (paused + advanced) % kCountModulo;
        waitUntil([&] { return frameShown() == expected; }, std::chrono::seconds(3));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // and no further
        EXPECT_EQ(frameShown(), expected) << "after F6 number " << advanced;
    }
    keepOrRemoveTheFolder();
}

TEST_F(GuiDemo, F12SavesThePictureShownInThePicturesFolder) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(pause());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
    EXPECT_TRUE(shotHolds(screenshot(window, "shown"), file)) << saved << " is not the picture the window shows";
    keepOrRemoveTheFolder();
}

TEST_F(GuiPlay, AScreenshotThatCannotBeWrittenShowsWhy) {
    const std::string notAFolder = dir + "/pictures";  // the program's XDG_PICTURES_DIR
    std::ofstream(notAFolder) << "a file where the folder should be\n";
    ASSERT_NO_FATAL_FAILURE(start());
    typeKeys(window, "F12");
    const std::string why = errorLine("Screenshot not saved: ");
    EXPECT_NE(why.find(notAFolder), std::string::npos) << why;
    EXPECT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << "no alert came up";
    keepOrRemoveTheFolder();
}
