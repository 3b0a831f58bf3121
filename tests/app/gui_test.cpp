// The real window on a virtual X server: the program is started beside a
// test ROM set, File > Boot is chosen through the menu bar, the picture must
// stop being black, and File > Quit must print the average frame rate and
// end the program with status 0. Skipped where Xvfb, xdotool or ImageMagick's
// import are missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_roms.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPollTries = 300;
constexpr useconds_t kPollPause = 100'000;

bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t start(const std::vector<std::string>& args, const std::string& out, const std::string& err, int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Runs a command with DISPLAY set; returns its standard output.
std::string run(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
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
    for (int i = 0; i < kPollTries; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        usleep(kPollPause);
    }
    return false;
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

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb = start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"},
                     dir + "/xvfb.out", dir + "/xvfb.err", fds[1]);
        close(fds[1]);
        char number[16] = {};
        const ssize_t got = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        ASSERT_GT(got, 0) << "Xvfb did not start";
        display = ":" + std::string(number, size_t(got)).substr(0, std::string(number).find('\n'));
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

    std::string findWindow() {
        for (int i = 0; i < kPollTries; ++i) {
            const std::string id = run(display, "xdotool search --name '^Quelvan v0.80$'");
            if (!id.empty()) return id.substr(0, id.find('\n'));
            usleep(kPollPause);
        }
        return {};
    }

    int visibleWindows() {
        const std::string ids = run(display, "xdotool search --onlyvisible --pid " + std::to_string(program));
        return int(std::count(ids.begin(), ids.end(), '\n'));
    }

    // Opens File and picks an item by keyboard: Down from the top, Up from the
    // bottom. The keys wait until the menu's popup is on screen, so that a
    // slow machine cannot send them to the main window instead.
    void chooseFromFile(const std::string& window, const char* keys) {
        const int before = visibleWindows();
        run(display, "xdotool mousemove --window " + window + " 12 9 click 1");
        for (int i = 0; i < kPollTries && visibleWindows() <= before; ++i) usleep(kPollPause / 4);
        usleep(kPollPause);
        run(display, std::string("xdotool key ") + keys);
        usleep(2 * kPollPause);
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
    // The window stores its settings; they go to the test's folder.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    program = start({dir + "/quelvan"}, dir + "/stdout.txt", dir + "/stderr.txt");
    const std::string window = findWindow();
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << readFile(fs::path(dir) / "stderr.txt");
    usleep(5 * kPollPause);

    EXPECT_LT(litShare(screenshot(window, "before-boot")), 0.01) << "the picture is not black before Boot";

    chooseFromFile(window, "Down Return");  // Boot
    double lit = 0;
    for (int i = 0; i < 30 && lit < 0.9; ++i) {
        usleep(kPollPause);
        lit = litShare(screenshot(window, "after-boot"));
    }
    EXPECT_GT(lit, 0.9) << "the picture stayed black after Boot; see " << dir << "/after-boot.png";

    chooseFromFile(window, "Up Return");  // Quit, the last item
    int status = -1;
    ASSERT_TRUE(exited(program, status)) << "the program did not end after Quit";
    program = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string printed = readFile(fs::path(dir) / "stdout.txt");
    EXPECT_NE(printed.find("Average fps : "), std::string::npos) << printed;
    if (HasFailure())
        std::printf("screenshots and output kept in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
}
