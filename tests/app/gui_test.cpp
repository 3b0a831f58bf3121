// The real window on a virtual X server: the program is started beside a
// test ROM set, File > Boot is chosen through the menu bar, the picture must
// stop being black, and File > Quit must print the average frame rate and
// end the program with status 0. Started with standard input closed, Debug
// must not hang the window. File > Rom info opens its dialog over the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "gui_support.h"

namespace {

// Share of non-black pixels in the emulated picture's area (below the menu
// bar, clear of the frame counter's row).
double litShare(const Picture& picture) {
    int lit = 0, all = 0;
    for (int y = 50; y < std::min(picture.height, 250); ++y)
        for (int x = 0; x < std::min(picture.width, 224); ++x) {
            const unsigned char* p = picture.at(x, y);
            lit += (p[0] | p[1] | p[2]) > 16;
            ++all;
        }
    return all ? double(lit) / all : 0.0;
}

}  // namespace

TEST_F(GuiWindow, BootThroughTheMenuShowsThePictureAndQuitPrintsTheAverage) {
    launch();
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");

    // Before Boot the picture is black but for the line that says what to do.
    const double hint = litShare(screenshot(window, "before-boot"));
    EXPECT_LT(hint, 0.1) << "the picture is not black before Boot";
    EXPECT_GT(hint, 0.0) << "no word of what to do before Boot";

    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Return"));  // Boot
    double lit = 0;
    waitUntil([&] { return (lit = litShare(screenshot(window, "after-boot"))) > 0.9; });
    EXPECT_GT(lit, 0.9) << "the picture stayed black after Boot; see " << dir << "/after-boot.png";

    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(printed().find("Average fps : "), std::string::npos) << printed();
}

// With descriptor 0 closed the display connection took it, and the monitor
// read the display's bytes as commands: menus never opened again and Quit
// could not be reached. Now the monitor meets the end of an empty input,
// prints its banner once, and the window goes on taking commands.
TEST_F(GuiWindow, DebugWithStandardInputClosedKeepsTheMenusWorking) {
    launch({}, Input::closed);
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Return"));  // Boot
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "e", 1));         // Emulation > Debug, by its letter
    EXPECT_TRUE(waitUntil([&] { return printed().find("Z80 Debugger by") != std::string::npos; }))
        << "the monitor never ran: " << printed();
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

namespace {

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
    bool holds(int px, int py) const { return px > x && px < x + width && py > y && py < y + height; }
};

Geometry geometryFrom(const std::string& shell) {
    Geometry geometry;
    std::istringstream lines(shell);
    for (std::string line; std::getline(lines, line);) {
        const std::string key = line.substr(0, line.find('='));
        const int value = std::atoi(line.c_str() + key.size() + 1);
        if (key == "X") geometry.x = value;
        if (key == "Y") geometry.y = value;
        if (key == "WIDTH") geometry.width = value;
        if (key == "HEIGHT") geometry.height = value;
    }
    return geometry;
}

}  // namespace

// File > Rom info opens its dialog over the main window; Ok closes it and
// the window goes on.
TEST_F(GuiWindow, RomInfoOpensADialogOverTheWindow) {
    launch();
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(dir + "/stderr.txt");
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Return"));             // Boot
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Up Up Return", 0, false));  // Rom info, above Quit
    std::string dialog;
    ASSERT_TRUE(waitUntil([&] {
        dialog = xdotool("search --onlyvisible --name '^Rom info$'");
        return !dialog.empty();
    })) << "no Rom info dialog";
    dialog = dialog.substr(0, dialog.find('\n'));
    screenshot(dialog, "rom-info");
    const Geometry main = geometryFrom(xdotool("getwindowgeometry --shell " + window));
    const Geometry box = geometryFrom(xdotool("getwindowgeometry --shell " + dialog));
    EXPECT_TRUE(main.holds(box.x + box.width / 2, box.y + box.height / 2))
        << "the dialog at " << box.x << "," << box.y << " is not over the window at " << main.x << "," << main.y;
    xdotool("key Return");  // Ok, which has the focus
    EXPECT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "Ok did not close the dialog";
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
}

// A set that does not load, booted from the command line, said why twice:
// two identical alerts one after the other, and the reason twice on
// standard error. The load's own alert is enough.
TEST_F(GuiWindow, ABrokenSetWithBootSaysWhyOnce) {
    std::filesystem::remove(dir + "/roms/QV04-5S.ROM");
    launch({"--boot"});
    std::string alert;
    ASSERT_TRUE(waitUntil([&] {
        alert = xdotool("search --onlyvisible --name '^FATAL ERROR!!!$'");
        return !alert.empty();
    })) << "no alert; stderr: "
        << readFile(dir + "/stderr.txt");
    xdotool("windowfocus --sync " + alert.substr(0, alert.find('\n')) + " key Return");
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty());
    // Handled after the boot the program posted itself, so a second alert
    // would be up by then.
    typeKeys(window, "F11");
    EXPECT_TRUE(waitUntil([&] { return windowSize(window).width == 640; })) << "the window took no keys";
    EXPECT_TRUE(popups(window).empty()) << "a second alert came up";
    const std::string said = readFile(dir + "/stderr.txt");
    size_t lines = 0;
    for (size_t at = said.find("QV04-5S.ROM"); at != std::string::npos; at = said.find("QV04-5S.ROM", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << said;
    kill(program, SIGTERM);
    exitStatus();
}
