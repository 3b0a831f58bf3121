// Stopping the emulation thread while the console monitor waits for a line
// that never comes. Runs in a child process of its own, since the monitor
// remembers for good when its input has ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "loop/emulation_loop.h"
#include "test_roms.h"
#include "toolkit/message.h"
#include "window_fixture.h"

namespace {

// Exit codes of the child, one per way it can go wrong.
enum Outcome { kStopped = 0, kNoPrompt = 2, kThreadLeft = 3, kNotRestarted = 4 };

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Up to 30 s: a sanitizer build on a loaded machine is slow to start.
bool waitForPrompts(const std::string& path, size_t prompts) {
    for (int i = 0; i < 3000; ++i) {
        std::fflush(stdout);
        const std::string text = readAll(path);
        size_t seen = 0;
        for (size_t at = text.find("Z80 Debugger"); at != std::string::npos; at = text.find("Z80 Debugger", at + 1))
            ++seen;
        if (seen >= prompts) return true;
        usleep(10'000);
    }
    return false;
}

}  // namespace

using MonitorWaitDeathTest = WindowTest;

TEST_F(MonitorWaitDeathTest, StopsEndTheMonitorsWaitForInput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string outputDir = makeTempDir("monitor");
    const std::string output = outputDir + "/stdout.txt";
    EXPECT_EXIT(
        {
            // The child runs the whole test anew: its directories are its own.
            const auto finish = [&](Outcome outcome) {
                std::filesystem::remove_all(outputDir);
                std::filesystem::remove_all(romDir);
                std::_Exit(outcome);
            };
            alarm(60);  // a stop that hangs ends the child instead of the run
            int silent[2];
            if (pipe(silent) != 0) std::_Exit(1);
            dup2(silent[0], 0);  // an input that stays open and says nothing
            if (!std::freopen(output.c_str(), "w", stdout)) std::_Exit(1);
            post(kCmdDebug);
            post(kCmdBoot);
            if (!waitForPrompts(output, 1)) finish(kNoPrompt);
            const thread_id waiting = cpuThreadId();
            post(kCmdReset);  // must return although the monitor waits
            if (exists(waiting)) finish(kThreadLeft);
            if (!isRunning(cpuThreadId()) || !waitForPrompts(output, 2)) finish(kNotRestarted);
            post(kCmdFreeRom);
            post(B_QUIT_REQUESTED);
            finish(kStopped);
        },
        ::testing::ExitedWithCode(kStopped), "");
    std::filesystem::remove_all(outputDir);
}
