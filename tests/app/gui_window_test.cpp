// The window as a user meets it on a virtual X server: the size each scale
// gives, the picture scaled crisply and equal to the headless render,
// resizing, full screen on F11 and off on Esc, --boot, the command line's
// refusals, the settings remembered between runs, and a close request that
// comes while the About box is open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "close_request.h"
#include "gui_support.h"
#include "test_roms.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictureWidth = 224;
constexpr int kPictureHeight = 256;

struct Placement {
    int left = 0, top = 0, scale = 0;
};

// The picture's place in a screenshot: the box around every pixel of a
// colour the render has, other than black (the menu bar has none of them).
// Scale 0 when the box is not a whole multiple of the picture.
Placement findPicture(const Picture& shot, const Picture& render) {
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < render.height; ++y)
        for (int x = 0; x < render.width; ++x) {
            const unsigned char* p = render.at(x, y);
            if (p[0] | p[1] | p[2]) colours.insert({p[0], p[1], p[2]});
        }
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            if (!colours.count({p[0], p[1], p[2]})) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    const int width = right - left + 1, height = bottom - top + 1;
    if (right < 0 || width % render.width != 0 || height != width / render.width * render.height) return {};
    return {left, top, width / render.width};
}

// Every emulated pixel a uniform block of the scale's size, of the render's
// colour.
int pixelsUnlikeTheRender(const Picture& shot, const Picture& render, const Placement& at) {
    int unlike = 0;
    for (int y = 0; y < render.height * at.scale; ++y)
        for (int x = 0; x < render.width * at.scale; ++x)
            unlike += !std::equal(shot.at(at.left + x, at.top + y), shot.at(at.left + x, at.top + y) + 3,
                                  render.at(x / at.scale, y / at.scale));
    return unlike;
}

class GuiScreen : public GuiWindow {
protected:
    explicit GuiScreen(const char* screen = "1920x1200x24") : GuiWindow(screen) {}

    void SetUp() override {
        GuiWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The render of the same set by the headless runner, at any frame
        // once the program has set its colours: the picture never changes.
        ASSERT_NO_FATAL_FAILURE(renderTheSet(render));
    }

    // What the headless runner shows of the set in dir after five frames,
    // with the key script `keys` (none when empty).
    void renderTheSet(Picture& picture, const std::string& keys = {}, const std::string& convertOptions = {}) {
        const std::string png = dir + "/render.png", ppm = dir + "/render.ppm", script = dir + "/keys.txt";
        std::string command = std::string(QUELVAN_RUNNER) + " --roms " + dir + " --frames 5 --unpaced --png " + png;
        if (!keys.empty()) {
            std::ofstream(script) << keys;
            command += " --keys " + script;
        }
        command += " >/dev/null && convert " + png + " " + convertOptions + " -depth 8 ppm:" + ppm;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(readPpm(ppm, picture));
    }

    // Waits for the picture to show at the scale; the last placement seen.
    Placement pictureAt(const std::string& window, int scale, const std::string& name) {
        Placement at;
        waitUntil([&] {
            shot = screenshot(window, name);
            at = findPicture(shot, render);
            return at.scale == scale;
        });
        return at;
    }

    // Waits for the picture at the scale, and a repaint after that if the
    // first one seen was not yet the whole picture; `placed` is where.
    void expectCrispPicture(const std::string& window, int scale, const std::string& name) {
        Placement& at = placed;
        at = pictureAt(window, scale, name);
        ASSERT_EQ(at.scale, scale) << "see " << dir << "/" << name << ".png";
        int unlike = pixelsUnlikeTheRender(shot, render, at);
        waitUntil([&] {
            if (unlike == 0) return true;
            at = pictureAt(window, scale, name);
            unlike = at.scale == scale ? pixelsUnlikeTheRender(shot, render, at) : -1;
            return unlike == 0;
        });
        EXPECT_EQ(unlike, 0) << "see " << dir << "/" << name << ".png";
        // Centred across; below the menu bar, centred in what is left.
        EXPECT_LE(std::abs(shot.width - render.width * scale - 2 * at.left), 1) << name;
    }

    std::string settings() { return readFile(dir + "/config/quelvan/quelvan.ini"); }

    Picture render, shot;
    Placement placed;
};

// The menu bar is as tall as the fonts installed make it (18 rows with
// DejaVu alone, 20 with the fonts a browser brings in; a narrow window's
// bar has a smaller font), so it is measured: the picture starts right
// below the bar and the window is the bar and the picture, not a row or
// column more.
TEST_F(GuiScreen, EachScaleGivesItsWindowAndACrispPictureWithoutAClick) {
    const struct { int scale, width; } cases[] = {{1, 224}, {3, 672}};
    for (const auto& c : cases) {
        SCOPED_TRACE("--scale " + std::to_string(c.scale));
        launch({"--boot", "--scale", std::to_string(c.scale)});
        const std::string window = findWindow();
        ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
        const WindowSize size = windowSize(window);
        EXPECT_EQ(size.width, c.width);
        ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, c.scale, "scale-" + std::to_string(c.scale)));
        EXPECT_GT(placed.top, 0) << "no menu bar above the picture";
        EXPECT_EQ(placed.left, 0);
        EXPECT_EQ(size.height, placed.top + kPictureHeight * c.scale);
        ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    }
}

TEST_F(GuiScreen, ResizingKeepsAWholeScaleAndTheNextRunStartsAtIt) {
    launch({"--boot", "--scale", "2"});
    std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    expectCrispPicture(window, 2, "scale-2");

    xdotool("windowmove " + window + " 0 0");
    xdotool("windowsize " + window + " 1000 1100");  // 4 across, 4 down
    expectCrispPicture(window, 4, "resized-4");
    xdotool("windowsize " + window + " 1000 700");  // 4 across, only 2 down
    expectCrispPicture(window, 2, "resized-2");
    xdotool("windowsize " + window + " 800 1000");  // 3 across, 3 down
    expectCrispPicture(window, 3, "resized-3");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(settings().find("scale=3"), std::string::npos) << settings();

    launch({"--boot"});
    window = findWindow();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(windowSize(window).width, 672);
    expectCrispPicture(window, 3, "remembered-3");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// Emulation > Window size by its letters: the window takes the chosen
// scale's size, and a scale the 1200-row screen has no room for comes
// down to the largest that fits (4), as --scale does.
TEST_F(GuiScreen, WindowSizeByKeysResizesToTheScaleThatFits) {
    launch({"--boot", "--scale", "1"});
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    expectCrispPicture(window, 1, "size-start");
    const struct {
        const char* key;
        int scale;
    } cases[] = {{"3", 3}, {"8", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Window size ") + c.key);
        ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "w", 1, false));
        // Emulation's popup and the submenu's beside it.
        ASSERT_TRUE(waitUntil([&] { return popups(window).size() == 2; })) << "Window size did not open";
        xdotool(std::string("key ") + c.key);
        ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); }));
        ASSERT_TRUE(waitUntil([&] { return windowSize(window).width == kPictureWidth * c.scale; }))
            << "width " << windowSize(window).width;
        ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, c.scale, std::string("size-") + c.key));
    }
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(settings().find("scale=4"), std::string::npos) << settings();
}

// Turned (a monitor on its side, turned as the libretro core turns it: a
// quarter counter-clockwise), the window shows the runner's picture turned
// a quarter, at a whole scale, from the command line and from the menu, and
// the choice is kept; Upright puts it back.
TEST_F(GuiScreen, TurnedShowsTheRunnersPictureTurnedAQuarterAndIsKept) {
    Picture upright = render;
    ASSERT_NO_FATAL_FAILURE(renderTheSet(render, {}, "-rotate -90"));
    ASSERT_EQ(render.width, kPictureHeight);
    launch({"--boot", "--scale", "2", "--turned"});
    std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    EXPECT_EQ(windowSize(window).width, 2 * kPictureHeight);
    ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, 2, "turned-2"));
    EXPECT_NE(settings().find("turned=1"), std::string::npos) << settings();
    // Emulation > Picture > Upright by its letters.
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "i", 1, false));
    ASSERT_TRUE(waitUntil([&] { return popups(window).size() == 2; })) << "Picture did not open";
    xdotool("key u");
    ASSERT_TRUE(waitUntil([&] { return windowSize(window).width == 2 * kPictureWidth; }));
    std::swap(render, upright);
    ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, 2, "upright-2"));
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "i", 1, false));
    ASSERT_TRUE(waitUntil([&] { return popups(window).size() == 2; })) << "Picture did not open";
    xdotool("key t");
    ASSERT_TRUE(waitUntil([&] { return windowSize(window).width == 2 * kPictureHeight; }));
    std::swap(render, upright);
    ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, 2, "turned-by-menu"));
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));

    launch({"--boot", "--fullscreen"});  // kept, and in full screen too
    window = findWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitUntil([&] { return windowSize(window).width == 1920; })) << "no full screen";
    ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, 5, "turned-full"));  // 1200 rows: 5 x 224
    typeKeys(window, "Escape");
    ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, 2, "turned-left"));
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// A 1080-row screen, where a whole multiple leaves wide black bands.
class GuiFullHd : public GuiScreen {
protected:
    GuiFullHd() : GuiScreen("1920x1080x24") {}
};

constexpr int kFitHeight = 1080, kFitWidth = 945;  // 224 x 256 filling 1080 rows
constexpr int kFitStep = 5;                        // the next whole multiple up

// Pixels of the shot (the picture at `left`, 0) unlike the reference where
// the reference is flat (its 3x3 neighbourhood one colour): there sharp
// bilinear must give the reference's colour, give or take rounding.
// `flat` counts the pixels compared.
int unlikeWhereFlat(const Picture& shot, const Picture& reference, int left, int& flat) {
    constexpr int kRounding = 2;
    int unlike = 0;
    flat = 0;
    for (int y = 1; y + 1 < reference.height; ++y)
        for (int x = 1; x + 1 < reference.width; ++x) {
            const unsigned char* want = reference.at(x, y);
            bool same = true;
            for (int dy = -1; dy <= 1 && same; ++dy)
                for (int dx = -1; dx <= 1 && same; ++dx)
                    same = std::equal(want, want + 3, reference.at(x + dx, y + dy));
            if (!same) continue;
            ++flat;
            const unsigned char* got = shot.at(left + x, y);
            for (int c = 0; c < 3; ++c) unlike += std::abs(int(got[c]) - int(want[c])) > kRounding;
        }
    return unlike;
}

// Emulation > Scaling > Fit (sharp), kept: full screen fills the 1080 rows,
// the picture where it is flat the render at the next whole multiple
// scaled down; Integer again is the crisp whole multiple.
TEST_F(GuiFullHd, FitFillsTheFullScreensHeightAndIntegerStaysExact) {
    Picture reference;
    ASSERT_NO_FATAL_FAILURE(renderTheSet(reference, {},
                                         "-filter point -resize " + std::to_string(kFitStep * 100) +
                                             "% -filter triangle -resize " + std::to_string(kFitWidth) + "x" +
                                             std::to_string(kFitHeight) + "!"));
    launch({"--boot", "--scale", "2"});
    std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    expectCrispPicture(window, 2, "integer-window");
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "g", 1, false));
    ASSERT_TRUE(waitUntil([&] { return popups(window).size() == 2; })) << "Scaling did not open";
    xdotool("key f");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return settings().find("scaling=1") != std::string::npos; })) << settings();
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));

    launch({"--boot", "--fullscreen"});
    window = findWindow();
    ASSERT_FALSE(window.empty());
    int unlike = -1, flat = 0;
    waitUntil([&] {
        shot = screenshot(window, "fit-full");
        if (shot.width != 1920 || shot.height != kFitHeight) return false;
        unlike = unlikeWhereFlat(shot, reference, (shot.width - kFitWidth) / 2, flat);
        return unlike == 0;
    });
    EXPECT_EQ(unlike, 0) << "see " << dir << "/fit-full.png";
    EXPECT_GT(flat, kFitWidth * kFitHeight / 4) << "the render has too few flat areas to compare";
    // Its first and last rows are the picture's (no band above or below).
    for (const int row : {0, kFitHeight - 1})
        EXPECT_TRUE(std::equal(shot.at(shot.width / 2, row), shot.at(shot.width / 2, row) + 3,
                               reference.at(kFitWidth / 2, row)))
            << "row " << row;
    typeKeys(window, "Escape");
    expectCrispPicture(window, 2, "fit-left");
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "g", 1, false));
    ASSERT_TRUE(waitUntil([&] { return popups(window).size() == 2; })) << "Scaling did not open";
    xdotool("key i");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); }));
    typeKeys(window, "F11");
    expectCrispPicture(window, 4, "integer-full");  // 1080 / 256
    kill(program, SIGTERM);                         // no menu bar to quit through
    exitStatus();
    EXPECT_NE(settings().find("scaling=0"), std::string::npos) << settings();
}

TEST_F(GuiScreen, F11GoesFullScreenEscLeavesAndFullScreenIsRemembered) {
    launch({"--boot", "--scale", "1"});
    std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    expectCrispPicture(window, 1, "window");

    typeKeys(window, "F11");
    expectCrispPicture(window, 4, "full-screen");  // 1200 / 256
    EXPECT_EQ(windowSize(window).width, 1920);
    EXPECT_EQ(pictureAt(window, 4, "full-screen").top, (1200 - 4 * kPictureHeight) / 2) << "the menu bar did not hide";

    typeKeys(window, "Escape");
    expectCrispPicture(window, 1, "left");
    EXPECT_EQ(windowSize(window).width, 224);

    typeKeys(window, "F11");
    expectCrispPicture(window, 4, "full-screen-again");
    kill(program, SIGTERM);  // no menu bar to quit through
    exitStatus();
    EXPECT_NE(settings().find("fullscreen=1"), std::string::npos) << settings();

    launch({"--boot"});
    window = findWindow();
    ASSERT_FALSE(window.empty());
    expectCrispPicture(window, 4, "remembered-full-screen");
    typeKeys(window, "F11");
    expectCrispPicture(window, 1, "remembered-window");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(settings().find("fullscreen=0"), std::string::npos) << settings();
}

// Each round trip through full screen gave the window the menu bar's extra
// rows once more.
TEST_F(GuiScreen, FullScreenRoundTripsKeepTheWindowsSize) {
    launch({"--boot", "--scale", "3"});
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    expectCrispPicture(window, 3, "before");
    const WindowSize before = windowSize(window);
    for (int trip = 0; trip < 4; ++trip) {
        SCOPED_TRACE("round trip " + std::to_string(trip));
        typeKeys(window, "F11");
        ASSERT_TRUE(waitUntil([&] { return windowSize(window).width == 1920; })) << "no full screen";
        typeKeys(window, "Escape");
        ASSERT_TRUE(waitUntil([&] { return windowSize(window).width == before.width; })) << "full screen stayed";
        expectCrispPicture(window, 3, "after");
        EXPECT_EQ(windowSize(window).height, before.height);
    }
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(settings().find("scale=3"), std::string::npos) << settings();
}

// Leaving a full screen the program started in keeps the scale remembered
// from the window, not the full screen's.
TEST_F(GuiScreen, LeavingAStartInFullScreenKeepsTheRememberedScale) {
    fs::create_directories(dir + "/config/quelvan");
    std::ofstream(dir + "/config/quelvan/quelvan.ini") << "[window]\nscale=2\n";
    launch({"--boot", "--fullscreen"});
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    expectCrispPicture(window, 4, "full-screen");
    typeKeys(window, "Escape");
    expectCrispPicture(window, 2, "window");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(settings().find("scale=2"), std::string::npos) << settings();
}

TEST_F(GuiScreen, AGarbageSettingsFileMeansDefaultsAndTheNextSaveIsGood) {
    fs::create_directories(dir + "/config/quelvan");
    std::ofstream(dir + "/config/quelvan/quelvan.ini") << "\x01\xff[window\nscale=banana\n\0\0fullscreen=7=\n";
    launch({"--boot"});
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    expectCrispPicture(window, 3, "fitted");  // the largest within 85 % of 1200
    xdotool("windowmove " + window + " 0 0");
    xdotool("windowsize " + window + " 1000 1100");
    expectCrispPicture(window, 4, "resized");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(settings().find("[window]\nscale=4\n"), std::string::npos) << settings();
}

// Parts of the picture that change once it is shown reach the screen
// exactly, every emulated pixel still a uniform block: with Space held,
// three tiles of the tiles-on-a-button program turn black (two of them in
// opposite corners, in bands and columns of their own), and the window at
// scale 3 comes to show the runner's render of the same.
class GuiChangedTiles : public GuiScreen {
protected:
    void SetUp() override {
        GuiWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(writeTestRomSet(dir, TestProgram::TilesOnAButton));
        ASSERT_NO_FATAL_FAILURE(renderTheSet(render));
        ASSERT_NO_FATAL_FAILURE(renderTheSet(changed, "1 +space\n"));
    }

    Picture changed;
};

TEST_F(GuiChangedTiles, TilesChangedWhileShownReachTheScreenExactly) {
    launch({"--boot", "--scale", "3"});
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");
    ASSERT_NO_FATAL_FAILURE(expectCrispPicture(window, 3, "before"));
    ASSERT_NE(pixelsUnlikeTheRender(shot, changed, placed), 0) << "the tiles changed before Space";
    xdotool("windowfocus --sync " + window);
    xdotool("keydown space");
    render = changed;
    expectCrispPicture(window, 3, "after");
    xdotool("keyup space");
}

// A 1920x1080 screen has room for scale 4 at most (1042 rows and the bar).
class GuiSmallScreen : public GuiWindow {
protected:
    GuiSmallScreen() : GuiWindow("1920x1080x24") {}
};

// A scale given or stored that the screen has no room for opened a window
// larger than the screen, and was stored, so that every later start was too.
TEST_F(GuiSmallScreen, AScaleTooLargeForTheScreenIsBroughtDownGivenOrStored) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* stored;
    } cases[] = {{"given", {"--boot", "--scale", "8"}, ""}, {"stored", {"--boot"}, "[window]\nscale=7\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(dir + "/config/quelvan");
        std::ofstream(dir + "/config/quelvan/quelvan.ini") << c.stored;
        launch(c.options);
        const std::string window = findWindow();
        ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
        const WindowSize size = windowSize(window);
        EXPECT_EQ(size.width, 4 * kPictureWidth);
        EXPECT_LE(size.height, 1080);
        ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
        EXPECT_EQ(readFile(dir + "/config/quelvan/quelvan.ini").find("scale=8"), std::string::npos)
            << "a scale the window never had was stored";
    }
}

class GuiAbout : public GuiWindow {
protected:
    // About... > ...Quelvan; the box's window once it is on screen.
    std::string openAbout(const std::string& window) {
        chooseFromFile(window, "Return", 3, false);
        std::string box;
        waitUntil([&] {
            box = xdotool("search --onlyvisible --name '^About Tarnix$'");
            return !box.empty();
        });
        return box.substr(0, box.find('\n'));
    }
};

TEST_F(GuiAbout, ACloseRequestWhileTheBoxIsOpenQuitsOnceItCloses) {
    launch();
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    ASSERT_FALSE(openAbout(window).empty()) << "no About box";

    ASSERT_TRUE(requestClose(display, window));
    EXPECT_FALSE(waitUntil([&] { return waitpid(program, nullptr, WNOHANG) != 0; }, std::chrono::seconds(1)))
        << "the program ended with the About box open";
    xdotool("key Return");  // Ok, which has the focus
    EXPECT_EQ(exitStatus(), 0) << "the close request was lost";
}

TEST_F(GuiAbout, OnceTheBoxClosesTheMainWindowHasTheKeysAgain) {
    launch({"--boot"});
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    ASSERT_FALSE(openAbout(window).empty()) << "no About box";
    xdotool("key Return");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "the About box stayed open";

    xdotool("key F11");  // sent to no window: it goes where the focus is
    EXPECT_TRUE(waitUntil([&] { return windowSize(window).width == 640; })) << "F11 did not reach the main window";
    kill(program, SIGTERM);
    exitStatus();
}

// Refused before any window opens: there is no display to open one on.
TEST(GuiCommandLine, BadOptionsEndWithStatusTwoAndTheUsageBeforeAnyWindow) {
    const TemporaryFolder folder("options");
    const std::string& dir = folder.path;
    ASSERT_FALSE(dir.empty());
    const std::vector<std::vector<std::string>> refused = {{"--scale", "0"}, {"--scale", "9"}, {"--scale", "2x"},
                                                           {"--scale"},      {"--roms"},       {"--bogus"},
                                                           {"boot"}};
    for (const auto& options : refused) {
        std::vector<std::string> args{QUELVAN_PROGRAM};
        args.insert(args.end(), options.begin(), options.end());
        SCOPED_TRACE(args.back());
        unsetenv("DISPLAY");
        const pid_t pid = startProcess(args, dir + "/out.txt", dir + "/err.txt", -1, Input::devNull, dir);
        int status = -1;
        ASSERT_TRUE(exited(pid, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_NE(readFile(dir + "/err.txt").find("usage: quelvan "), std::string::npos) << readFile(dir + "/err.txt");
        EXPECT_EQ(readFile(dir + "/out.txt"), "");
    }
}

// Without any display Qt would abort with a page about platform plugins.
TEST(GuiCommandLine, NoDisplayEndsWithStatusOneAndSaysSo) {
    const TemporaryFolder folder("no-display");
    const std::string& dir = folder.path;
    ASSERT_FALSE(dir.empty());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    const pid_t pid =
        startProcess({QUELVAN_PROGRAM, "--boot"}, dir + "/out.txt", dir + "/err.txt", -1, Input::devNull, dir);
    int status = -1;
    ASSERT_TRUE(exited(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(readFile(dir + "/err.txt").find("quelvan: no display to open the window on"), std::string::npos)
        << readFile(dir + "/err.txt");
}

}  // namespace

namespace {

// File > Open ROM set... by keys only: the dialog takes a typed path, the
// set boots, the title names it, and it is kept among the recent sets.
TEST_F(GuiWindow, OpenROMSetByTheDialogBootsTheSetAndKeepsItAmongTheRecentOnes) {
    const std::string zip = dir + "/picked.zip";
    fs::copy_file(fs::path(QUELVAN_BINARY_DIR) / "demo-roms.zip", zip);
    launch();
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Down Return", 0, false));  // Open ROM set...
    ASSERT_TRUE(answerFileDialog(window, "Open ROM set", zip)) << "the dialog did not take the path";
    EXPECT_TRUE(waitUntil([&] { return !xdotool("search --onlyvisible --name '^Quelvan v0.80 - demo set$'").empty(); }))
        << "the set did not boot: " << readFile(dir + "/stderr.txt");
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    const std::string settings = readFile(dir + "/config/quelvan/quelvan.ini");
    EXPECT_NE(settings.find(zip), std::string::npos) << settings;
}

// A broken set chosen in the dialog while a set runs: the alert lists every
// fault, and the set running goes on, its name still in the title.
TEST_F(GuiWindow, ABrokenSetOpenedByTheDialogLeavesTheRunningSetRunning) {
    const std::string broken = dir + "/broken";
    ASSERT_TRUE(writeTestRomSet(broken));
    fs::remove(broken + "/roms/QV05-6S.ROM");
    fs::resize_file(broken + "/roms/QV12-2NB.ROM", 100);
    launch({"--boot"});
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    std::string title;
    ASSERT_TRUE(waitUntil([&] {
        title = xdotool("getwindowname " + window);
        return title.find(" - ") != std::string::npos;
    })) << "the set did not boot";
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Down Return", 0, false));  // Open ROM set...
    ASSERT_TRUE(answerFileDialog(window, "Open ROM set", broken + "/roms/QV04-5S.ROM"))
        << "the dialog did not take the path";
    const std::string faults =
        "roms/QV05-6S.ROM: No such file or directory\nroms/QV12-2NB.ROM: 100 bytes, expected 65536";
    EXPECT_TRUE(waitUntil([&] { return readFile(dir + "/stderr.txt").find(faults) != std::string::npos; }))
        << readFile(dir + "/stderr.txt");
    std::string alert;
    ASSERT_TRUE(waitUntil([&] {
        alert = xdotool("search --onlyvisible --name '^Open ROM set$'");
        return !alert.empty() && xdotool("getwindowfocus getwindowname").find("Open ROM set") != std::string::npos;
    })) << "no alert";
    xdotool("key Return");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "the alert stayed";
    EXPECT_EQ(xdotool("getwindowname " + window), title);
    const Picture shot = screenshot(window, "after-the-alert");
    int lit = 0;
    for (int y = shot.height / 2; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) lit += (shot.at(x, y)[0] | shot.at(x, y)[1] | shot.at(x, y)[2]) != 0;
    EXPECT_GT(lit, shot.width * shot.height / 4) << "the picture went black";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

}  // namespace

namespace {

// Controller > Configure... by keys only, on a French layout set while the
// program runs: Alt and the row's letter waits for a key, the key typed as
// "a" (where a US keyboard has Q) is bound by its position, Enter takes the
// set, the window stores it and has the keys again.
TEST_F(GuiWindow, ConfigureBindsTheKeyPressedByItsPositionAndTheWindowGetsTheKeysBack) {
    launch();
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << readFile(dir + "/stderr.txt");
    onDisplay("setxkbmap fr");
    ASSERT_NE(onDisplay("setxkbmap -query").find("fr"), std::string::npos) << "setxkbmap could not set the layout";
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "c", 2, false));  // Controller > Configure...
    ASSERT_TRUE(waitUntil([&] { return !xdotool("search --onlyvisible --name '^Controller configuration$'").empty(); }))
        << "no dialog";
    ASSERT_TRUE(waitUntil([&] {
        return xdotool("getwindowfocus getwindowname").find("Controller configuration") != std::string::npos;
    })) << "the dialog did not get the keys";
    xdotool("key alt+t");  // Start's first key
    xdotool("key a");
    xdotool("key Return");
    const std::string settingsFile = dir + "/config/quelvan/quelvan.ini";
    EXPECT_TRUE(waitUntil([&] {
        return readFile(settingsFile).find("start=key:27 key:3D pad:start") != std::string::npos;
    })) << readFile(settingsFile);
    EXPECT_TRUE(waitUntil([&] { return xdotool("search --onlyvisible --name '^Controller configuration$'").empty(); }))
        << "the dialog stayed open";
    xdotool("key alt+c");
    EXPECT_TRUE(waitUntil([&] { return !popups(window).empty(); })) << "the window did not get the keys back";
    xdotool("key Escape");
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); }));
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

}  // namespace
