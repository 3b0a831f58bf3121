// The real window program on a virtual X server of its own, for the window
// tests: the server and the program beside a test ROM set, with the user's
// home and XDG folders inside the test's folder; driving it through xdotool;
// looking at it through ImageMagick's import. A test is skipped where Xvfb,
// xdotool or import are missing. Its folder (with a copy of the program)
// goes when it ends, whatever the outcome, unless QUELVAN_KEEP_GUI_TMP=1.
//
// Every step waits for what it caused (a popup shown, a popup gone, a line
// printed, a frame counted) rather than for a fixed time, so a loaded
// machine only makes a test slower; sizes that depend on the fonts (the
// menu bar's) are measured, never assumed.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Far beyond what any step takes on a loaded machine; only a hang meets it.
constexpr auto kWaitLimit = std::chrono::seconds(30);

// Polls until done() holds or the limit passes; whether it came to hold.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// ImageMagick's binary PPM (P6, maxval 255).
bool readPpm(const std::string& path, Picture& picture);

std::string readFile(const std::string& path);

// Standard input on /dev/null, closed, or a pipe the test writes to
// (GuiWindow::typeToMonitor), which stays open and silent meanwhile.
enum class Input { devNull, closed, pipe };
// The outputs in their files, or both pipes whose reader has gone (every
// write there meets a broken pipe), or in their files with every file the
// program writes held to kFileSizeLimit bytes (`ulimit -f`).
enum class Outputs { files, brokenPipes, sizeLimited };
// Room for the program's lines, not for a picture.
constexpr long kFileSizeLimit = 4096;

// Forks and execs args with standard input on /dev/null (or closed) and the
// outputs in the two files; every other descriptor but keepFd is closed.
// home, when given, stands in for the user's home and XDG folders, so the
// program's files never reach the real user's. SIGPIPE and SIGXFSZ start
// at their defaults, as from a shell.
pid_t startProcess(const std::vector<std::string>& args, const std::string& out, const std::string& err,
                   int keepFd = -1, Input input = Input::devNull, const std::string& home = {},
                   Outputs outputs = Outputs::files);

// Whether the test's temporary folders are to stay for a look
// (QUELVAN_KEEP_GUI_TMP=1); otherwise they go whatever the outcome, the
// copy of the program in each with them.
bool keepTemporaryFolders();

// A fresh folder under the system's temporary one, removed with this object
// unless keepTemporaryFolders().
class TemporaryFolder {
public:
    explicit TemporaryFolder(const char* tag);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string path;
};

// Waits for the process to end; false if it did not within the limit.
bool exited(pid_t pid, int& status);

struct WindowSize {
    int width = 0, height = 0;
};

class GuiWindow : public ::testing::Test {
protected:
    // The virtual screen's size, as Xvfb takes it.
    explicit GuiWindow(std::string screen = "640x480x24") : screen_(std::move(screen)) {}

    void SetUp() override;
    void TearDown() override;

    // The program copied into dir, with these options; dir is its home.
    void launch(const std::vector<std::string>& options = {}, Input input = Input::devNull,
                Outputs outputs = Outputs::files);
    // The main window's id once it is on screen; empty if it never is.
    std::string findWindow();
    WindowSize windowSize(const std::string& window);
    // An xdotool command line on the display; its output.
    std::string xdotool(const std::string& arguments);
    // Whether the window that has the keyboard is titled `name`: a dialog is
    // on screen before it has the keyboard, and keys typed in between go to
    // the window below.
    bool keyboardIn(const std::string& name);
    // Types `path` into the file dialog titled `name` once it has the
    // keyboard, and accepts it: Return until the dialog is gone, since its
    // completer, when it shows, takes a Return for itself. False if the
    // dialog never came or never went.
    bool answerFileDialog(const std::string& window, const std::string& name, const std::string& path);
    // Any command line on the display (setxkbmap, say); its output.
    std::string onDisplay(const std::string& command);
    // The program's windows on screen other than the main one: its popups
    // and boxes.
    std::set<std::string> popups(const std::string& window);
    // Opens File and picks an item by keyboard: Down from the top, Up from
    // the bottom; menusRight moves that many menus to the right first, where
    // the popup opens with its first item chosen. Returns once the popup is
    // gone (or, with waitForClose false, once the keys went out).
    void chooseFromFile(const std::string& window, const std::string& keys, int menusRight = 0,
                        bool waitForClose = true);
    // A line written to the program's standard input (launched with
    // Input::pipe): what the console monitor reads.
    void typeToMonitor(const std::string& line);
    // Keys typed into the main window, which gets the focus first.
    void typeKeys(const std::string& window, const std::string& keys);
    // Also kept as a PNG for a look.
    Picture screenshot(const std::string& window, const std::string& name);
    std::string printed();
    // File > Quit must end the program with status 0.
    void quitEndsTheProgram(const std::string& window);
    // The program's exit status once it ends (128 + the signal when one
    // ended it), or -1 if it did not.
    int exitStatus();

    std::string dir, display;
    pid_t xvfb = -1, program = -1;
    // The program's windows besides the main one that are no popup (an
    // open debugger window), which popups() leaves out.
    std::set<std::string> otherWindows;

private:
    std::string startServer(int number);
    // Unless keepTemporaryFolders(), whatever the outcome.
    void removeTheFolder();

    std::string screen_;
    int serverPipe_ = -1;
    int monitorInput_ = -1;  // the pipe's end the test writes to
};
