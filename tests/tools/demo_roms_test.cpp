// The demo ROM set is built the same, byte for byte, every time: the
// checksums compiled into the program, which let it tell our set, stay true.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds the set into `out` as the build does, with its checksums and archive.
void buildDemoSet(const fs::path& out) {
    fs::remove_all(out);
    const ProgramRun run =
        runProgram(QUELVAN_MAKE_DEMO_ROMS,
                   {"--program", QUELVAN_DEMO_PROGRAM, "--art", QUELVAN_DEMO_ART, "--out", (out / "roms").string(),
                    "--checksums", (out / "demo_rom_set.cpp").string(), "--archive", (out / "demo-roms.zip").string()},
                   (out.parent_path() / (out.filename().string() + ".stderr")).string());
    ASSERT_EQ(run.status, 0) << run.err;
}

TEST(DemoRomSet, BuildingItTwiceGivesTheSameBytes) {
    const fs::path scratch = fs::path(TEST_SCRATCH_DIR) / "demo-twice";
    fs::create_directories(scratch);
    buildDemoSet(scratch / "first");
    buildDemoSet(scratch / "second");
    std::vector<fs::path> made;
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "first"))
        if (entry.is_regular_file()) made.push_back(fs::relative(entry.path(), scratch / "first"));
    ASSERT_EQ(made.size(), 15u + 2u) << "fifteen ROM files, the checksums and the archive";
    for (const fs::path& file : made) {
        const std::vector<char> first = bytesOf(scratch / "first" / file);
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_TRUE(first == bytesOf(scratch / "second" / file)) << file << " differs between the two builds";
    }
    // What the program was compiled with is what the set is.
    EXPECT_TRUE(bytesOf(scratch / "first" / "demo_rom_set.cpp") == bytesOf(QUELVAN_DEMO_CHECKSUMS));
}

// Its messages on a standard error whose reader has gone: the exit status
// still says what happened (before, SIGPIPE ended it without one).
TEST(DemoRomSet, AMessageToABrokenPipeKeepsTheExitStatus) {
    ProgramSetup setup;
    setup.brokenPipes = {2};
    EXPECT_EQ(runProgram(QUELVAN_MAKE_DEMO_ROMS, {"--bogus"}, "/dev/null", setup).status, 2) << "the usage";
}

// Under a file size limit with SIGXFSZ at its default, the first image too
// large for it ended the program with signal 25 and no message.
TEST(DemoRomSet, AnImagePastTheFileSizeLimitFailsNamingIt) {
    const fs::path out = fs::path(TEST_SCRATCH_DIR) / "demo-limited";
    fs::remove_all(out);
    ProgramSetup limited;
    limited.fileSizeLimit = 1024;  // room for a message, not for a ROM image
    const ProgramRun run =
        runProgram(QUELVAN_MAKE_DEMO_ROMS,
                   {"--program", QUELVAN_DEMO_PROGRAM, "--art", QUELVAN_DEMO_ART, "--out", out.string()},
                   out.string() + ".stderr", limited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("make-demo-roms: " + out.string() + "/", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(": cannot write"), std::string::npos) << run.err;
}

}  // namespace
