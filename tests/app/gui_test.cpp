// The real window on a virtual X server: the program is started beside a
// test ROM set, File > Boot is chosen through the menu bar, the picture must
// stop being black, and File > Quit must print the average frame rate and
// end the program with status 0. Started with standard input closed, Debug
// must not hang the window. Skipped where Xvfb, xdotool or ImageMagick's
// import are missing.
//
// Every step waits for what it caused (a popup shown, a popup gone, a line
// printed) rather than for a fixed time, so a loaded machine only makes the
// test slower.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_roms.h"

namespace fs = std::filesystem;

namespace {

// Far beyond what any step takes on a loaded machine; only a hang meets it.
constexpr auto kWaitLimit = std::chrono::seconds(30);
constexpr auto kPollPause = std::chrono::milliseconds(50);
// A click on File that opened nothing (the window not yet taking input) is
// tried again after this long.
constexpr auto kClickRetry = std::chrono::seconds(5);
constexpr int kClickTries = int(kWaitLimit / kClickRetry);
constexpr int kToolSeconds = 20;
// Display numbers tried for the test's own server. Xvfb's -displayfd alone
// takes the lowest free number, which a server just ended leaves free, and
// a late client of that one (another test run's screenshot, say) would then
// reach ours; a number away from the low ones, drawn from the process id,
// keeps runs side by side apart.
constexpr int kFirstDisplay = 200;
constexpr int kDisplays = 800;
constexpr int kDisplayTries = 20;

// Polls until done() holds or the limit passes; whether it came to hold.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollPause);
    }
}

bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

enum class Input { devNull, closed };

// home, when given, stands in for the user's home and XDG folders, so the
// program's settings never reach the real user's.
pid_t start(const std::vector<std::string>& args, const std::string& out, const std::string& err, int keepFd = -1,
            Input input = Input::devNull, const std::string& home = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!home.empty()) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_PICTURES_DIR", (home + "/pictures").c_str(), 1);
    }
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    if (input == Input::closed) close(0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Runs a command with DISPLAY set; returns its standard output. A tool stuck
// on the display is stopped, so the step fails instead of the whole run.
std::string run(const std::string& display, const std::string& command) {
    const std::string line =
        "DISPLAY=" + display + " timeout " + std::to_string(kToolSeconds) + " " + command + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// ImageMagick's binary PPM (P6, maxval 255).
bool readPpm(const fs::path& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture.width >> picture.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0) return false;
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return bool(in);
}

// Share of non-black pixels in the emulated picture's area (below the menu
// bar, clear of the frame counter's row).
double litShare(const Picture& picture) {
    int lit = 0, all = 0;
    for (int y = 50; y < std::min(picture.height, 250); ++y)
        for (int x = 0; x < std::min(picture.width, 224); ++x) {
            const unsigned char* p = &picture.rgb[(size_t(y) * size_t(picture.width) + size_t(x)) * 3];
            lit += (p[0] | p[1] | p[2]) > 16;
            ++all;
        }
    return all ? double(lit) / all : 0.0;
}

bool exited(pid_t pid, int& status) {
    return waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
}

class GuiWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        dir = makeTempDir("gui");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(writeTestRomSet(dir));
        fs::copy_file(QUELVAN_PROGRAM, fs::path(dir) / "quelvan");
        fs::permissions(fs::path(dir) / "quelvan", fs::perms::owner_all, fs::perm_options::add);

        for (int i = 0; i < kDisplayTries && display.empty(); ++i)
            display = startServer(kFirstDisplay + (getpid() + i * 37) % kDisplays);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << readFile(fs::path(dir) / "xvfb.err");
    }

    // Xvfb on :number; the display once it takes connections, or empty when
    // it ended at once (the number is in use).
    std::string startServer(int number) {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const std::string name = ":" + std::to_string(number);
        xvfb = start({"Xvfb", name, "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten",
                      "tcp"},
                     dir + "/xvfb.out", dir + "/xvfb.err", fds[1]);
        close(fds[1]);
        char ready[16] = {};
        const ssize_t got = read(fds[0], ready, sizeof ready - 1);
        close(fds[0]);
        if (got > 0) return name;
        waitpid(xvfb, nullptr, 0);
        xvfb = -1;
        return {};
    }

    void TearDown() override {
        if (program > 0 && waitpid(program, nullptr, WNOHANG) == 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }

    // The main window once it is on screen.
    std::string findWindow() {
        std::string id;
        waitUntil([&] {
            id = run(display, "xdotool search --onlyvisible --name '^Quelvan v0.80$'");
            return !id.empty();
        });
        return id.substr(0, id.find('\n'));
    }

    // The program's windows on screen other than the main one: its popups.
    std::set<std::string> popups(const std::string& window) {
        std::set<std::string> ids;
        std::istringstream lines(run(display, "xdotool search --onlyvisible --pid " + std::to_string(program)));
        for (std::string id; std::getline(lines, id);)
            if (id != window) ids.insert(id);
        return ids;
    }

    // Opens File and picks an item by keyboard: Down from the top, Up from the
    // bottom; menusRight moves that many menus to the right first, where the
    // popup opens with its first item chosen. Each key goes out only once the
    // popup it is meant for is on screen (Qt sends an open popup every key of
    // the program's windows), and the call returns once the popup is gone.
    void chooseFromFile(const std::string& window, const std::string& keys, int menusRight = 0) {
        ASSERT_TRUE(popups(window).empty()) << "a popup is still open";
        bool opened = false;
        for (int click = 0; click < kClickTries && !opened; ++click) {
            run(display, "xdotool mousemove --window " + window + " 12 9 click 1");
            opened = waitUntil([&] { return !popups(window).empty(); }, kClickRetry);
        }
        ASSERT_TRUE(opened) << "File's popup did not open";
        for (int i = 0; i < menusRight; ++i) {
            const std::set<std::string> left = popups(window);
            run(display, "xdotool key Right");
            ASSERT_TRUE(waitUntil([&] {
                const std::set<std::string> now = popups(window);
                return !now.empty() && now != left;
            })) << "the popup of the menu right of it did not open";
        }
        run(display, "xdotool key " + keys);
        ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "the popup stayed open after " << keys;
    }

    std::string printed() { return readFile(fs::path(dir) / "stdout.txt"); }

    // File > Quit must end the program with status 0.
    void quitEndsTheProgram(const std::string& window) {
        ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Up Return"));  // Quit, the last item
        int status = -1;
        ASSERT_TRUE(exited(program, status)) << "the program did not end after Quit";
        program = -1;
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    void keepOrRemoveTheFolder() {
        if (HasFailure())
            std::printf("screenshots and output kept in %s\n", dir.c_str());
        else
            fs::remove_all(dir);
    }

    // Also kept as a PNG for a look.
    Picture screenshot(const std::string& window, const std::string& name) {
        Picture picture;
        const std::string ppm = dir + "/" + name + ".ppm";
        run(display, "import -window " + window + " -depth 8 ppm:" + ppm);
        run(display, "convert " + ppm + " " + dir + "/" + name + ".png");
        EXPECT_TRUE(readPpm(ppm, picture)) << name;
        return picture;
    }

    std::string dir, display;
    pid_t xvfb = -1, program = -1;
};

}  // namespace

TEST_F(GuiWindow, BootThroughTheMenuShowsThePictureAndQuitPrintsTheAverage) {
    setenv("DISPLAY", display.c_str(), 1);
    program = start({dir + "/quelvan"}, dir + "/stdout.txt", dir + "/stderr.txt", -1, Input::devNull, dir);
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(fs::path(dir) / "stderr.txt");

    EXPECT_LT(litShare(screenshot(window, "before-boot")), 0.01) << "the picture is not black before Boot";

    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Return"));  // Boot
    double lit = 0;
    waitUntil([&] { return (lit = litShare(screenshot(window, "after-boot"))) > 0.9; });
    EXPECT_GT(lit, 0.9) << "the picture stayed black after Boot; see " << dir << "/after-boot.png";

    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    EXPECT_NE(printed().find("Average fps : "), std::string::npos) << printed();
    keepOrRemoveTheFolder();
}

// With descriptor 0 closed the display connection took it, and the monitor
// read the display's bytes as commands: menus never opened again and Quit
// could not be reached. Now the monitor meets the end of an empty input,
// prints its banner once, and the window goes on taking commands.
TEST_F(GuiWindow, DebugWithStandardInputClosedKeepsTheMenusWorking) {
    setenv("DISPLAY", display.c_str(), 1);
    program = start({dir + "/quelvan"}, dir + "/stdout.txt", dir + "/stderr.txt", -1, Input::closed, dir);
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(fs::path(dir) / "stderr.txt");
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Down Return"));      // Boot
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Up Up Return", 1));  // Emulation > Debug, above Speed
    EXPECT_TRUE(waitUntil([&] { return printed().find("Z80 Debugger by") != std::string::npos; }))
        << "the monitor never ran: " << printed();
    ASSERT_NO_FATAL_FAILURE(quitEndsTheProgram(window));
    keepOrRemoveTheFolder();
}
