/*
 * Runs the program under test on a private Xvfb display and drives it from outside with xdotool
 * and ImageMagick. SetUp fills a temporary folder and starts the server, launch must come before
 * the helpers that work on the program's windows, and TearDown ends both processes. Commands on
 * the display pass through run, whose callers judge them by the text or file they leave. Since a
 * window's opening or closing is not announced, the steps poll with waitUntil.
 */
#include "gui_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_roms.h"

namespace fs = std::filesystem;

namespace {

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

bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command with DISPLAY set; returns its standard output. A tool stuck
// on the display is stopped, so the step fails instead of the whole run.
std::string run(const std::string& display, const std::string& command) {
    // The shell parses the command, so arguments with special characters must come quoted. The
    // exit status is dropped: a tool that fails or is stopped shows as output that is empty or cut
    // short.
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

}  // namespace

// Tries the condition before looking at the clock, so it runs at least once whatever the limit.
// The limit does not cut a slow call short.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollPause);
    }
}

bool readPpm(const std::string& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture.width >> picture.height >> maxval;
    // Takes the one whitespace byte that ends the header. Skipping with >> could swallow first
    // pixels whose bytes look like blanks.
    in.get();
    if (magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0) return false;
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return bool(in);
}

// A file that cannot be opened reads as empty text, so callers can poll for output before it
// exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent returns at once with the child's id, or -1 when fork failed; the rest runs in the
// child and leaves the test's own environment alone.
pid_t startProcess(const std::vector<std::string>& args, const std::string& out, const std::string& err, int keepFd,
                   Input input, const std::string& home, Outputs outputs) {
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
    // Drops what the child inherited: a stray copy of a pipe's write end would keep its reader
    // from seeing the end. keepFd must keep its number, which startServer has already put into
    // Xvfb's arguments.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    if (input == Input::closed) close(0);
    // The copy on 0 outlives exec, although launch opens the pipe with O_CLOEXEC.
    if (input == Input::pipe && (keepFd < 0 || dup2(keepFd, 0) != 0)) _exit(127);
    // Both outputs share one pipe, and closing ends[0] takes away its last reader.
    if (outputs == Outputs::brokenPipes) {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], 1) != 1 || dup2(ends[1], 2) != 2) _exit(127);
        close(ends[0]);
        close(ends[1]);
    }
    // An ignored signal stays ignored across exec, so without this reset the program could be
    // spared signals that would end it by default.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{rlim_t(kFileSizeLimit), rlim_t(kFileSizeLimit)};
    if (outputs == Outputs::sizeLimited && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached when execvp failed. Unlike exit, _exit runs no exit handlers and flushes no stdio
    // buffers copied from the test process.
    _exit(127);
}

bool keepTemporaryFolders() {
    const char* keep = std::getenv("QUELVAN_KEEP_GUI_TMP");
    return keep && *keep && std::string(keep) != "0";
}

TemporaryFolder::TemporaryFolder(const char* tag) : path(makeTempDir(tag)) {}

TemporaryFolder::~TemporaryFolder() {
    if (path.empty()) return;
    if (keepTemporaryFolders()) {
        std::printf("kept %s\n", path.c_str());
        return;
    }
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// On true the child is reaped and its status filled in, so the same pid must not be waited for
// again.
bool exited(pid_t pid, int& status) {
    return waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
}

// A missing tool skips the test, a failed step fails it. Both return from here at once, so a
// derived SetUp must check for either before it goes on.
void GuiWindow::SetUp() {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    dir = makeTempDir("gui");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(writeTestRomSet(dir));
    fs::copy_file(QUELVAN_PROGRAM, fs::path(dir) / "quelvan");
    fs::permissions(fs::path(dir) / "quelvan", fs::perms::owner_all, fs::perm_options::add);

    // With process id 12345 the first try is 200 + 12345 % 800 = 545, the second 582. 37 shares no
    // factor with 800, so the tries are all different numbers.
    for (int i = 0; i < kDisplayTries && display.empty(); ++i)
        display = startServer(kFirstDisplay + (getpid() + i * 37) % kDisplays);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << readFile(dir + "/xvfb.err");
}

// Xvfb on :number; the display once it takes connections, or empty when it
// ended at once (the number is in use). The pipe it names its display on
// stays open as long as it runs: it writes the number again whenever it
// resets (as when its last client leaves, hence -noreset too), and ends if
// it cannot.
std::string GuiWindow::startServer(int number) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::string name = ":" + std::to_string(number);
    xvfb = startProcess({"Xvfb", name, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen_, "-nolisten",
                         "tcp", "-noreset"},
                        dir + "/xvfb.out", dir + "/xvfb.err", fds[1]);
    // Leaves the write end to Xvfb alone: if it ends without naming a display, read returns 0 and
    // the loop stops instead of blocking.
    close(fds[1]);
    std::string ready;
    char c = 0;
    while (ready.find('\n') == std::string::npos && read(fds[0], &c, 1) == 1) ready += c;
    if (!ready.empty()) {
        serverPipe_ = fds[0];
        return name;
    }
    close(fds[0]);
    // Reaps the server that gave up; the reset of xvfb then keeps TearDown from signalling that
    // id.
    waitpid(xvfb, nullptr, 0);
    xvfb = -1;
    return {};
}

void GuiWindow::TearDown() {
    // waitpid gives 0 while the program still runs; if it has already ended, this call reaps it
    // and no kill is needed. The program goes before its display, the server before the pipe it
    // may still write to, and the folder last.
    if (program > 0 && waitpid(program, nullptr, WNOHANG) == 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    if (serverPipe_ >= 0) close(serverPipe_);
    if (monitorInput_ >= 0) close(monitorInput_);
    removeTheFolder();
}

// Whatever the outcome: a failing test left its folder, with an 8 MB copy
// of the program, on every run.
void GuiWindow::removeTheFolder() {
    if (dir.empty()) return;
    if (keepTemporaryFolders()) {
        std::printf("screenshots and output kept in %s\n", dir.c_str());
        return;
    }
    if (HasFailure()) std::printf("QUELVAN_KEEP_GUI_TMP=1 keeps the screenshots and output for a look\n");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// The read end goes to the child as keepFd and is closed here; the write end stays in
// monitorInput_ for typeToMonitor. Without a pipe both are -1. program is overwritten, so an
// earlier one must have been reaped first.
void GuiWindow::launch(const std::vector<std::string>& options, Input input, Outputs outputs) {
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<std::string> args{dir + "/quelvan"};
    args.insert(args.end(), options.begin(), options.end());
    int ends[2] = {-1, -1};
    if (input == Input::pipe) {
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    }
    program = startProcess(args, dir + "/stdout.txt", dir + "/stderr.txt", ends[0], input, dir, outputs);
    if (ends[0] >= 0) close(ends[0]);
    if (monitorInput_ >= 0) close(monitorInput_);
    monitorInput_ = ends[1];
}

// Needs a launch with Input::pipe; after another kind monitorInput_ is -1 and the write fails the
// test.
void GuiWindow::typeToMonitor(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(monitorInput_, text.data(), text.size()), ssize_t(text.size()));
}

std::string GuiWindow::xdotool(const std::string& arguments) { return run(display, "xdotool " + arguments); }

bool GuiWindow::keyboardIn(const std::string& name) { return xdotool("getwindowfocus getwindowname") == name + "\n"; }

// The path is typed between single quotes, so it must not hold one itself. Return is pressed while
// the dialog still has the focus, so that a repeat does not land in another window.
bool GuiWindow::answerFileDialog(const std::string& window, const std::string& name, const std::string& path) {
    if (!waitUntil([&] { return keyboardIn(name); })) return false;
    std::string dialog = xdotool("getwindowfocus");
    dialog = dialog.substr(0, dialog.find('\n'));
    xdotool("type --delay 0 '" + path + "'");
    for (int press = 0; press < kClickTries; ++press) {
        if (xdotool("getwindowfocus") == dialog + "\n") xdotool("key Return");
        if (waitUntil([&] { return popups(window).count(dialog) == 0; }, kClickRetry)) return true;
    }
    return false;
}

std::string GuiWindow::findWindow() {
    std::string id;
    waitUntil([&] {
        id = xdotool("search --onlyvisible --name '^Quelvan v0.80( - .*)?$'");
        return !id.empty();
    });
    return id.substr(0, id.find('\n'));
}

WindowSize GuiWindow::windowSize(const std::string& window) {
    WindowSize size;
    std::istringstream lines(xdotool("getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) size.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) size.height = std::atoi(line.c_str() + 7);
    }
    return size;
}

std::string GuiWindow::onDisplay(const std::string& command) { return run(display, command); }

// Dialogs and alerts count as well as menus: any visible window of the program's process except
// the given one and those in otherWindows.
std::set<std::string> GuiWindow::popups(const std::string& window) {
    std::set<std::string> ids;
    std::istringstream lines(xdotool("search --onlyvisible --pid " + std::to_string(program)));
    for (std::string id; std::getline(lines, id);)
        if (id != window && !otherWindows.count(id)) ids.insert(id);
    return ids;
}

// Each key goes out only once the popup it is meant for is on screen (Qt
// sends an open popup every key of the program's windows).
void GuiWindow::chooseFromFile(const std::string& window, const std::string& keys, int menusRight, bool waitForClose) {
    ASSERT_TRUE(popups(window).empty()) << "a popup is still open";
    bool opened = false;
    for (int click = 0; click < kClickTries && !opened; ++click) {
        xdotool("mousemove --window " + window + " 12 9 click 1");
        opened = waitUntil([&] { return !popups(window).empty(); }, kClickRetry);
    }
    ASSERT_TRUE(opened) << "File's popup did not open";
    for (int i = 0; i < menusRight; ++i) {
        // Between two menus there may be no popup for a moment: {A} and {} both keep waiting, {B}
        // ends the wait.
        const std::set<std::string> left = popups(window);
        xdotool("key Right");
        ASSERT_TRUE(waitUntil([&] {
            const std::set<std::string> now = popups(window);
            return !now.empty() && now != left;
        })) << "the popup of the menu right of it did not open";
    }
    xdotool("key " + keys);
    if (!waitForClose) return;
    ASSERT_TRUE(waitUntil([&] { return popups(window).empty(); })) << "the popup stayed open after " << keys;
}

void GuiWindow::typeKeys(const std::string& window, const std::string& keys) {
    xdotool("windowfocus --sync " + window);
    xdotool("key " + keys);
}

// readPpm takes 8-bit samples only, hence -depth 8; the returned picture comes from the PPM, not
// the PNG. An unreadable shot fails the test without ending it.
Picture GuiWindow::screenshot(const std::string& window, const std::string& name) {
    Picture picture;
    const std::string ppm = dir + "/" + name + ".ppm";
    run(display, "import -window " + window + " -depth 8 ppm:" + ppm);
    run(display, "convert " + ppm + " " + dir + "/" + name + ".png");
    EXPECT_TRUE(readPpm(ppm, picture)) << name;
    return picture;
}

std::string GuiWindow::printed() { return readFile(dir + "/stdout.txt"); }

void GuiWindow::quitEndsTheProgram(const std::string& window) {
    ASSERT_NO_FATAL_FAILURE(chooseFromFile(window, "Up Return"));  // Quit, the last item
    EXPECT_EQ(exitStatus(), 0) << "the program did not end well after Quit";
}

// An end by signal gives 128 plus its number, so SIGTERM (15) gives 143. On a timeout the result
// is -1 and program keeps its id, which leaves the kill to TearDown.
int GuiWindow::exitStatus() {
    int status = -1;
    if (!exited(program, status)) return -1;
    program = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
