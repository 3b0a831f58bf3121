// The runner as a user meets it: its exit status and what it says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

// ctest runs the tests side by side: each keeps its standard error apart.
ProgramRun runner(const std::vector<std::string>& args) {
    std::filesystem::create_directories(TEST_SCRATCH_DIR);
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    return runProgram(QUELVAN_RUNNER, args, std::string(TEST_SCRATCH_DIR) + "/" + test + ".stderr");
}

TEST(Runner, AMissingRomSetFailsAndSaysWhere) {
    const std::string dir = std::string(TEST_SCRATCH_DIR) + "/empty";
    std::filesystem::create_directories(dir);
    const ProgramRun run = runner({"--roms", dir, "--frames", "1", "--unpaced"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(dir + "/roms/"), std::string::npos) << run.err;
}

TEST(Runner, BadArgumentsAreRefused) {
    const std::string script = std::string(TEST_SCRATCH_DIR) + "/bad.keys";
    std::filesystem::create_directories(TEST_SCRATCH_DIR);
    std::ofstream(script) << "12 +nokey\n";
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--bogus"}, "usage"},
        {{"--keys"}, "usage"},
        {{"--keys", script}, "line 1"},
        {{"--keys", script + ".missing"}, "cannot read"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runner(c.args);
        EXPECT_NE(run.status, 0) << c.args[0];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args[0] << " said: " << run.err;
    }
}

}  // namespace
