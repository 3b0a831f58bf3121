// A project made from the kit's template by tools/new-program builds with
// one `make` (SDCC and the kit's tools) into a set the runner boots,
// showing the template's picture (template.png here), with the symbol
// file beside the set; new-program refuses what would go wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/png_image.h"
#include "kit_fixtures.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string kNewProgram = std::string(QUELVAN_SOURCE_DIR) + "/tools/new-program";

ProgramRun newProgram(const fs::path& folder, const std::vector<std::string>& args) {
    // Set in the test process itself, over any value from outside, and still set after the return.
    setenv("QUELVAN_BUILD", QUELVAN_BINARY_DIR, 1);
    return runProgram(kNewProgram, args, (folder / "new-program.stderr").string());
}

// Each step works on what the one before left: new-program makes the project, make builds the zip
// in it, the runner boots the zip and saves a picture. The status checks are fatal, so a failure
// is reported at the step that caused it, with that program's error text.
TEST(Template, AProjectMadeFromItBuildsAndBootsToItsPicture) {
    const fs::path folder = kit::scratchFolder("template");
    const fs::path project = folder / "hello";
    const ProgramRun made = newProgram(folder, {"hello", project.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramRun built = runProgram("/usr/bin/make", {"-C", project.string()}, (folder / "make.stderr").string());
    ASSERT_EQ(built.status, 0) << built.err;
    for (const char* file : {"build/hello.zip", "build/hello.noi", "build/roms/symbols.noi", "build/roms/QV04-5S.ROM"})
        EXPECT_TRUE(fs::is_regular_file(project / file)) << file;

    const fs::path shot = folder / "template.png";
    // A fixed number of frames, not a time, decides when the picture is taken. The frame-rate
    // digits depend on the speed of the host and would make it differ from the golden one, so they
    // are hidden.
    const ProgramRun run = runProgram(QUELVAN_RUNNER,
                                      {"--roms", (project / "build" / "hello.zip").string(), "--frames", "60",
                                       "--unpaced", "--hide-frame-rate", "--png", shot.string()},
                                      (folder / "run.stderr").string());
    ASSERT_EQ(run.status, 0) << run.err;
    RgbImage want, got;
    const std::string golden = std::string(SDK_GOLDEN_DIR) + "/template.png";
    // readPng returns the reason for a failure, and an empty string on success.
    ASSERT_EQ(readPng(golden, want), "") << golden;
    ASSERT_EQ(readPng(shot.string(), got), "") << shot;
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    // Compared inside EXPECT_TRUE so that a failure names the two files instead of listing pixel
    // values.
    EXPECT_TRUE(got.rgb == want.rgb) << "the picture differs: " << shot << " against " << golden;

    // A second make finds nothing to do.
    const ProgramRun again =
        runProgram("/usr/bin/make", {"-q", "-C", project.string()}, (folder / "make2.stderr").string());
    // With -q make runs no recipe and tells by its exit status whether the target is up to date: 0
    // if it is, 1 if something would be rebuilt.
    EXPECT_EQ(again.status, 0) << "make -q: the set is not up to date after make";
}

TEST(Template, NewProgramRefusesABadNameOrAFolderThatExists) {
    const fs::path folder = kit::scratchFolder("template-refused");
    fs::create_directories(folder / "taken");
    kit::writeText(folder / "taken" / "main.c", "kept\n");
    struct Case {
        std::vector<std::string> args;
        // 1 for a name or folder that is refused, 2 for missing arguments, which give the usage.
        int status;
        std::string message;
    };
    const std::string taken = (folder / "taken").string();
    // The first case has a good name and a folder that exists. The next three have a bad name but
    // an ordinary new folder (ab, xy, f), so the name must be the reason, and the check at the end
    // knows which folders to look for.
    const std::vector<Case> cases = {
        {{"taken", taken}, 1, "new-program: " + taken + ": already exists\n"},
        {{"a b", (folder / "ab").string()},
         1,
         "new-program: 'a b': a name is letters, digits, '-' and '_', not starting with '-'\n"},
        {{"x$y", (folder / "xy").string()},
         1,
         "new-program: 'x$y': a name is letters, digits, '-' and '_', not starting with '-'\n"},
        {{"-f", (folder / "f").string()},
         1,
         "new-program: '-f': a name is letters, digits, '-' and '_', not starting with '-'\n"},
        {{}, 2, "usage: new-program NAME [FOLDER]\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = newProgram(folder, c.args);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.message);
    }
    // The file put there beforehand must come through unchanged: a refusal may not touch the
    // folder it found.
    EXPECT_EQ(kit::bytesOf(folder / "taken" / "main.c"), (std::vector<uint8_t>{'k', 'e', 'p', 't', '\n'}));
    for (const char* name : {"ab", "xy", "f"}) EXPECT_FALSE(fs::exists(folder / name)) << name;
}

}  // namespace
