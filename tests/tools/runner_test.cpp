// The runner as a user meets it: its exit status and what it says.
#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "files/png_image.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// Far more than any case here needs: a hang shows as a failure, not as a
// stuck test run.
constexpr int kHangSeconds = 60;
// Paced, this many frames would take weeks: a run that ends at once has
// refused its options before running any frame.
const std::string kEndlessFrames = "100000000";

const std::string kScratch = TEST_SCRATCH_DIR;

// Waits for what a step causes, checking often, with a limit far beyond
// what any machine needs; false when it never came.
bool waitUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ctest runs the tests side by side: each keeps its standard error apart.
ProgramRun runner(const std::vector<std::string>& args, ProgramSetup setup = {}) {
    fs::create_directories(kScratch);
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    setup.timeoutSeconds = kHangSeconds;
    return runProgram(QUELVAN_RUNNER, args, kScratch + "/" + test + ".stderr", setup);
}

// A fresh folder of the scratch area for one test.
std::string scratchFolder(const std::string& name) {
    const std::string dir = kScratch + "/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// What lstat says of a path, so a refused target can be shown untouched.
std::string describe(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "absent";
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev) + " " + std::to_string(st.st_ino);
}

TEST(Runner, AMissingRomSetFailsAndSaysWhere) {
    const std::string dir = scratchFolder("empty");
    const ProgramRun run = runner({"--roms", dir, "--frames", "1", "--unpaced"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(dir + "/roms/"), std::string::npos) << run.err;
}

TEST(Runner, BadArgumentsAreRefused) {
    const std::string dir = scratchFolder("bad-arguments");
    const std::string script = dir + "/bad.keys";
    std::ofstream(script) << "12 +nokey\n";
    const std::string fifo = dir + "/keys.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string huge = dir + "/huge.keys";
    std::ofstream(huge) << std::string(size_t{1} << 20, '\n') << "1 +space\n";
    constexpr int kUsage = 2;
    const struct {
        std::vector<std::string> args;
        const char* says;
        int status = 1;
    } cases[] = {
        {{"--frames", "0"}, "--frames wants a count from 1 to 100000000"},
        {{"--frames", "ten"}, "--frames wants a count from 1 to 100000000"},
        {{"--frames", "100000001"}, "--frames wants a count from 1 to 100000000"},
        {{"--bogus"}, "usage", kUsage},
        {{"--keys"}, "usage", kUsage},
        {{"--png", ""}, "--png wants a file name"},
        {{"--record", ""}, "--record wants a file name"},
        {{"--save-state", ""}, "--save-state wants a file name"},
        {{"--play", ""}, "--play wants a file name"},
        {{"--load-state", ""}, "--load-state wants a file name"},
        {{"--keys", ""}, "--keys wants a file name"},
        {{"--symbols", ""}, "--symbols wants a file name"},
        {{"--keys", script}, "line 1"},
        {{"--keys", script + ".missing"}, "cannot read: No such file or directory"},
        {{"--keys", dir}, "cannot read: not a regular file"},
        {{"--keys", "/dev/zero"}, "cannot read: not a regular file"},
        {{"--keys", fifo}, "cannot read: not a regular file"},
        {{"--keys", huge}, "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runner(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args.back() << " said: " << run.err;
    }
}

// A --png that names no file which could be replaced is refused before any
// frame runs, and the path is left as it was (the node of /dev/full, not
// just its contents, once went missing).
TEST(Runner, APngTargetThatCannotBeWrittenIsRefusedFirstAndKept) {
    const std::string dir = scratchFolder("png-targets");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/full", (dir + "/link").c_str()), 0);
    const bool haveNode = mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const struct {
        std::string target;
        const char* says;
    } cases[] = {
        {dir + "/fifo", "a FIFO, not a regular file"},
        {dir + "/link", "a link to a device"},
        {dir, "a folder, not a regular file"},
        {dir + "/no such folder/picture.png", "No such file or directory"},
        {dir + "/full", "a device, not a regular file"},
        // Standard output is /dev/null here: the link leads to its node.
        {"/dev/stdout", "a link to a device"},
    };
    for (const auto& c : cases) {
        if (!haveNode && c.target == dir + "/full") continue;
        const std::string before = describe(c.target);
        const ProgramRun run = runner({"--roms", QUELVAN_BINARY_DIR, "--frames", kEndlessFrames, "--png", c.target});
        EXPECT_EQ(run.status, 1) << c.target;
        EXPECT_EQ(run.err.find("quelvan-run: cannot write " + c.target + ": "), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.target << " said: " << run.err;
        EXPECT_EQ(describe(c.target), before) << c.target;
    }
}

// Two outputs naming one file, however it is spelled or reached, are
// refused before any frame runs, and the file is left as it was.
TEST(Runner, TwoOutputsNamingOneFileAreRefusedFirst) {
    const std::string dir = scratchFolder("shared-outputs");
    const std::string movie = dir + "/run.qvm", old = dir + "/old.qvm";
    std::ofstream(old) << "an old movie";
    ASSERT_EQ(symlink("run.qvm", (dir + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("old.qvm", (dir + "/link").c_str()), 0);
    ASSERT_EQ(link(old.c_str(), (dir + "/hard").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        const char* says;
        std::string kept;  // the file that must be left as it was
    } cases[] = {
        {{"--record", movie, "--png", movie}, "--record and --png name the same file: ", movie},
        {{"--record", movie, "--save-state", dir + "/./run.qvm"},
         "--record and --save-state name the same file: ",
         movie},
        {{"--png", movie, "--save-state", dir + "/dangling"}, "--png and --save-state name the same file: ", movie},
        {{"--record", old, "--png", dir + "/link"}, "--record and --png name the same file: ", old},
        {{"--save-state", old, "--record", dir + "/hard"}, "--record and --save-state name the same file: ", old},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--roms", QUELVAN_BINARY_DIR, "--frames", kEndlessFrames};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string before =
            describe(c.kept) + " " + std::to_string(fs::exists(c.kept) ? fs::file_size(c.kept) : 0);
        const ProgramRun run = runner(args);
        EXPECT_EQ(run.status, 1) << c.args[1] << " " << c.args[3];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args[3] << " said: " << run.err;
        EXPECT_EQ(describe(c.kept) + " " + std::to_string(fs::exists(c.kept) ? fs::file_size(c.kept) : 0), before);
    }
    // Different files are no clash.
    EXPECT_EQ(runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced", "--record", movie, "--png",
                      dir + "/run.png", "--save-state", dir + "/run.state"})
                  .status,
              0);
}

TEST(Runner, APngReplacesAnOldFile) {
    const std::string picture = scratchFolder("png-replace") + "/old.png";
    std::ofstream(picture) << "an old picture";
    const ProgramRun run = runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced", "--png", picture});
    ASSERT_EQ(run.status, 0) << run.err;
    RgbImage image;
    EXPECT_EQ(readPng(picture, image), "");
    EXPECT_EQ(image.width, 224);
    EXPECT_EQ(fs::directory_iterator(fs::path(picture).parent_path())->path(), picture) << "a temporary was left";
}

// A write that fails (here a file size limit, as a full disk would) leaves
// the old picture whole and no temporary beside it.
TEST(Runner, APngThatCannotBeWrittenKeepsTheOldFile) {
    const std::string dir = scratchFolder("png-fails");
    const std::string picture = dir + "/old.png";
    const std::string old = "an old picture";
    std::ofstream(picture) << old;
    ProgramSetup limited;
    limited.fileSizeLimit = 1024;  // room for a message, not for the picture
    const ProgramRun run =
        runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced", "--png", picture}, limited);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + picture + ": File too large"), std::string::npos) << run.err;
    std::ifstream in(picture);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, old);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"old.png"}) << "a temporary was left";
}

// Under a file size limit (`ulimit -f`) with SIGXFSZ at its default, as a
// shell starts a program: a write past the limit once ended the run with
// signal 25 (exit 153), no message, and the safe write's temporary left
// beside the target. Each output now fails as a full disk fails it. The
// run starts from a state so that the movie, which holds that state, is
// larger than the limit too.
TEST(Runner, AnOutputPastTheFileSizeLimitFailsAndSaysSoLeavingNoTemporary) {
    const std::string dir = scratchFolder("file-size-limit");
    const std::string start = dir + "/start.state";
    ASSERT_EQ(runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced", "--save-state", start}).status, 0);
    struct Case {
        const char* option;
        const char* name;
        const char* says;  // before the path
    };
    const Case cases[] = {
        {"--png", "old.png", "cannot write "},
        {"--save-state", "old.state", "cannot save the state: "},
        // A recording is written as it goes: its start, which holds the
        // state, fails before the first frame.
        {"--record", "new.qvm", "cannot record: "},
    };
    ProgramSetup limited;
    limited.fileSizeLimit = 1024;  // room for a message, not for the output
    for (const Case& c : cases) {
        const std::string folder = scratchFolder(std::string("file-size-limit/") + c.name);
        const std::string target = folder + "/" + c.name;
        const bool old = std::string(c.name).starts_with("old");
        if (old) std::ofstream(target) << "an old file";
        const ProgramRun run = runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced", "--load-state",
                                       start, c.option, target},
                                      limited);
        EXPECT_EQ(run.status, 1) << c.option << ": " << run.err;
        EXPECT_NE(run.err.find(c.says + target + ": File too large"), std::string::npos) << c.option << ": " << run.err;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path(), target) << c.option << ": a temporary was left";
        if (old) {
            std::ifstream in(target);
            std::string kept;
            std::getline(in, kept);
            EXPECT_EQ(kept, "an old file") << c.option;
        }
    }
}

// Started with 0, 1 or 2 closed, the next descriptor opened would take that
// number; with 0 the monitor waited on its own wake-up pipe for good.
TEST(Runner, ClosedStandardStreamsDoNotHangOrFailADebugRun) {
    for (const int fd : {0, 1, 2}) {
        ProgramSetup closed;
        closed.closed = {fd};
        const ProgramRun run = runner({"--roms", QUELVAN_BINARY_DIR, "--debug", "--frames", "5", "--unpaced"}, closed);
        EXPECT_EQ(run.status, 0) << "descriptor " << fd << " closed: " << run.err;
    }
}

TEST(Runner, AResultLineThatCannotBeWrittenFails) {
    ProgramSetup fullDisk;
    fullDisk.outFile = "/dev/full";
    const ProgramRun run = runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced"}, fullDisk);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write to standard output: No space left on device"), std::string::npos) << run.err;
}

// A warning lost on a full standard error is a failure too.
TEST(Runner, AWarningThatCannotBeWrittenFails) {
    const std::string script = scratchFolder("lost-warning") + "/late.keys";
    std::ofstream(script) << "10 +space\n";
    ProgramSetup setup;
    setup.timeoutSeconds = kHangSeconds;
    const std::vector<std::string> args{"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced", "--keys", script};
    EXPECT_EQ(runProgram(QUELVAN_RUNNER, args, "/dev/full", setup).status, 1);
    EXPECT_EQ(runProgram(QUELVAN_RUNNER, {"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced"}, "/dev/full",
                         setup)
                  .status,
              0)
        << "nothing to say, nothing lost";
}

// A reader that has gone (`quelvan-run | true`) once killed the run with
// SIGPIPE, status and message lost; now the write fails like any other.
TEST(Runner, OutputToAPipeWhoseReaderHasGoneFailsAndSaysSo) {
    const std::string script = scratchFolder("broken-pipe") + "/late.keys";
    std::ofstream(script) << "10 +space\n";
    const std::vector<std::string> quiet{"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced"};
    std::vector<std::string> warning = quiet;
    warning.insert(warning.end(), {"--keys", script});
    ProgramSetup setup;
    setup.timeoutSeconds = kHangSeconds;
    const struct {
        int fd;
        std::vector<std::string> args;
        int status;
        std::string said;  // on standard error, when that is not the pipe
    } cases[] = {
        {1, quiet, 1, "quelvan-run: cannot write to standard output: Broken pipe"},
        {2, warning, 1, ""},  // the warning was lost
        {2, quiet, 0, ""},    // nothing to say, nothing lost
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("descriptor " + std::to_string(c.fd) + ", " + std::to_string(c.args.size()) + " arguments");
        setup.brokenPipes = {c.fd};
        const std::string err = kScratch + "/broken-pipe.stderr";
        const ProgramRun run = runProgram(QUELVAN_RUNNER, c.args, c.fd == 2 ? "/dev/null" : err, setup);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// Running fewer frames than a script covers is allowed (a look at an early
// picture) but not silent.
TEST(Runner, KeyChangesAfterTheLastFrameAreWarnedAbout) {
    const std::string script = scratchFolder("late-keys") + "/late.keys";
    std::ofstream(script) << "1 +space\n3 -space\n10 +1\n12 -1\n";
    const ProgramRun run = runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "5", "--unpaced", "--keys", script});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: key script " + script +
                           ": 2 key changes from frame 10 on come after the last frame (4) and are not applied"),
              std::string::npos)
        << run.err;
    const ProgramRun covered = runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "13", "--unpaced", "--keys", script});
    EXPECT_EQ(covered.status, 0) << covered.err;
    EXPECT_EQ(covered.err.find("warning"), std::string::npos) << covered.err;
}

// The lines of a file the runner wrote.
std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A copy of the demo set in a scratch folder, `change` applied to it.
std::string changedDemoSet(const std::string& name, void (*change)(const std::string& roms)) {
    const std::string base = scratchFolder(name);
    fs::copy(std::string(QUELVAN_BINARY_DIR) + "/roms", base + "/roms");
    change(base + "/roms/");
    return base;
}

// The Rom info table: the source, a header, fifteen rows, the identity and
// the verdict.
constexpr size_t kRomInfoLines = 1 + 1 + 15 + 2;

struct RomInfoCase {
    const char* label;
    std::string roms;
    std::string source;   // the first line starts so
    const char* row;      // the row of QV12-2NB.ROM ends so
    const char* verdict;  // what the last line says of the set
    std::string reason;   // why it did not load; empty when it did
};

TEST(Runner, RomInfoPrintsTheTableAndSaysWhetherTheSetLoaded) {
    const std::string demo = QUELVAN_BINARY_DIR;
    const std::string changed = changedDemoSet("changed", [](const std::string& roms) {
        std::fstream file(roms + "QV14-1R.ROM", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file.put('\x5a');
    });
    const std::string shortened = changedDemoSet("shortened", [](const std::string& roms) {
        std::filesystem::resize_file(roms + "QV12-2NB.ROM", 32768);
    });
    const std::string noArchive = kScratch + "/none.zip";
    const RomInfoCase cases[] = {
        {"demo set", demo, "Source: directory ", "  ok", "our demo set", ""},
        {"demo archive", demo + "/demo-roms.zip", "Source: archive ", "  ok", "our demo set", ""},
        {"one byte changed", changed, "Source: directory ", "  ok", "unknown set", ""},
        {"a file too short", shortened, "Source: directory ", "  32768 bytes, expected 65536", "not loaded",
         shortened + "/roms/QV12-2NB.ROM: 32768 bytes, expected 65536"},
        {"no such archive", noArchive, "Source: " + noArchive + " (not found)", "  not read", "not loaded",
         noArchive + ": No such file or directory"},
    };
    std::string demoIdentity;
    for (const RomInfoCase& c : cases) {
        const std::string out = kScratch + "/rom-info.stdout";
        ProgramSetup setup;
        setup.outFile = out;
        const ProgramRun run = runner({"--roms", c.roms, "--rom-info"}, setup);
        EXPECT_EQ(run.status, c.reason.empty() ? 0 : 1) << c.label << ": " << run.err;
        const std::vector<std::string> lines = linesOf(out);
        ASSERT_EQ(lines.size(), kRomInfoLines) << c.label;
        EXPECT_EQ(lines[0].rfind(c.source, 0), 0u) << c.label << ": " << lines[0];
        const std::string& row = lines[2 + 9];
        EXPECT_EQ(row.rfind("roms/QV12-2NB.ROM ", 0), 0u) << c.label << ": " << row;
        EXPECT_TRUE(row.ends_with(c.row)) << c.label << ": " << row;
        const std::string verdict = std::string("Verdict: ") + c.verdict;
        EXPECT_EQ(lines.back(), c.reason.empty() ? verdict : verdict + " (" + c.reason + ")") << c.label;
        EXPECT_EQ(run.err, c.reason.empty() ? "" : "quelvan-run: " + c.reason + "\n") << c.label;
        const std::string& identity = lines[kRomInfoLines - 2];
        if (demoIdentity.empty()) demoIdentity = identity;
        const bool ours = c.verdict == std::string("our demo set");
        if (c.reason.empty()) {
            EXPECT_EQ(identity == demoIdentity, ours) << c.label << ": " << identity;
        }
    }
}

// The demo set loads; the state does not, or cannot be written: exit 1
// with the file and the reason, a target that cannot be written before any
// frame runs.
TEST(Runner, StatesThatCannotBeLoadedOrSavedFailWithTheReason) {
    const std::string seeds = STATE_SEEDS_DIR;
    const std::string missing = std::string(TEST_SCRATCH_DIR) + "/no-such-folder/out.state";
    const std::string folder = scratchFolder("state-targets");
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--load-state", missing}, "cannot load the state: nothing saved at " + missing},
        {{"--load-state", seeds + "/crc-mismatch"}, "cannot load the state: " + seeds + "/crc-mismatch: CRC mismatch"},
        {{"--load-state", seeds + "/newer-version"}, "made by format version 2; this program reads 1 to 1"},
        {{"--load-state", seeds}, "not a regular file"},
        {{"--save-state", missing}, "cannot write " + missing + ": folder " + missing.substr(0, missing.rfind('/'))},
        {{"--save-state", folder}, "cannot write " + folder + ": a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = runner(args);
        EXPECT_EQ(run.status, 1) << c.args[1];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args[1] << " said: " << run.err;
    }
}

// `--save-state` naming a link (the user's notes behind it, or nothing
// yet) writes the file the link leads to; the link stays, and the backup
// beside it is a real copy of the notes.
TEST(Runner, ASaveStateThroughALinkWritesTheFileItLeadsTo) {
    for (const bool dangling : {false, true}) {
        const std::string dir = scratchFolder("state-link");
        const std::string slot = dir + "/slot.state", notes = dir + "/notes.txt";
        if (!dangling) std::ofstream(notes) << "the user's notes";
        ASSERT_EQ(symlink("notes.txt", slot.c_str()), 0);
        const ProgramRun run =
            runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "2", "--unpaced", "--save-state", slot});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fs::read_symlink(slot), "notes.txt");
        const ProgramRun load = runner({"--roms", QUELVAN_BINARY_DIR, "--frames", "1", "--load-state", notes});
        EXPECT_EQ(load.status, 0) << "notes.txt holds no state: " << load.err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        if (dangling) {
            EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "slot.state"}));
            continue;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "slot.state", "slot.state.bak"}));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(slot + ".bak")));
        std::ifstream backup(slot + ".bak");
        std::string kept;
        std::getline(backup, kept);
        EXPECT_EQ(kept, "the user's notes");
    }
}

}  // namespace

namespace {

const std::string kKeys = std::string(QUELVAN_SOURCE_DIR) + "/tests/golden/keys.keys";

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
    return v;
}

// What of a state file says which machine it holds: the frame number and
// the compressed body (docs/save-states.md); not the time or the thumbnail.
std::vector<uint8_t> machineOf(const std::string& statePath) {
    const std::vector<uint8_t> bytes = fileBytes(statePath);
    if (bytes.size() < 68) return {};
    const size_t thumbnail = u32At(bytes, 52);
    std::vector<uint8_t> machine(bytes.begin() + 44, bytes.begin() + 52);
    machine.insert(machine.end(), bytes.begin() + std::ptrdiff_t(64 + thumbnail), bytes.end() - 4);
    return machine;
}

// The picture with the frame-rate digits masked: they show how fast this
// host ran the frames.
std::vector<uint8_t> pictureOf(const std::string& pngPath) {
    RgbImage image;
    EXPECT_EQ(readPng(pngPath, image), "") << pngPath;
    for (int y = 0; y <= 7; ++y)
        for (int x = 160; x <= 183 && x < image.width; ++x)
            std::fill_n(image.rgb.begin() + std::ptrdiff_t((size_t(y) * size_t(image.width) + size_t(x)) * 3), 3, 0);
    return image.rgb;
}

std::vector<std::string> withDemo(std::vector<std::string> args) {
    args.insert(args.begin(), {"--roms", QUELVAN_BINARY_DIR, "--unpaced"});
    return args;
}

// A copy of the movie with the F805 bit 3 of six frames up to `last`
// turned over, signed again so that only the playback can notice.
void tamper(const std::string& from, const std::string& to, int last) {
    std::vector<uint8_t> file = fileBytes(from);
    const size_t state = u32At(file, 56), plainSize = u32At(file, 60), packedSize = u32At(file, 64);
    std::vector<uint8_t> plain(plainSize);
    uLongf size = plainSize;
    ASSERT_EQ(uncompress(plain.data(), &size, file.data() + 68 + state, packedSize), Z_OK);
    int frame = 0;
    for (size_t at = 0; at < plain.size();) {
        const uint8_t tag = plain[at];
        if (tag == 'F' && ++frame > last - 6 && frame <= last) plain[at + 3] ^= 0x08;
        at += tag == 'F' ? 4 : tag == 'R' ? 1 : 5;
    }
    uLongf packed = compressBound(uLong(plain.size()));
    std::vector<uint8_t> zipped(packed);
    ASSERT_EQ(compress2(zipped.data(), &packed, plain.data(), uLong(plain.size()), 9), Z_OK);
    file.resize(68 + state);
    for (int i = 0; i < 4; ++i) file[64 + size_t(i)] = uint8_t(packed >> (8 * i));
    file.insert(file.end(), zipped.begin(), zipped.begin() + std::ptrdiff_t(packed));
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), file.data(), uInt(file.size())));
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(crc >> (8 * i)));
    std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

}  // namespace

// A key script recorded, from reset or from a state, plays back to the same
// picture and the same machine, without the script.
TEST(Runner, AKeyScriptBecomesAMovieThatPlaysBackToTheSamePictureAndMachine) {
    const std::string dir = scratchFolder("movies");
    ASSERT_EQ(runner(withDemo({"--frames", "90", "--keys", kKeys, "--save-state", dir + "/start.state"})).status, 0);
    for (const std::vector<std::string>& start : {std::vector<std::string>{}, {"--load-state", dir + "/start.state"}}) {
        SCOPED_TRACE(start.empty() ? "from reset" : "from a state");
        std::vector<std::string> record{"--frames",     "400",
                                        "--keys",       kKeys,
                                        "--record",     dir + "/run.qvm",
                                        "--png",        dir + "/recorded.png",
                                        "--save-state", dir + "/recorded.state"};
        record.insert(record.end(), start.begin(), start.end());
        const ProgramRun recorded = runner(withDemo(record));
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        const ProgramRun played = runner(withDemo(
            {"--play", dir + "/run.qvm", "--png", dir + "/played.png", "--save-state", dir + "/played.state"}));
        ASSERT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(pictureOf(dir + "/played.png"), pictureOf(dir + "/recorded.png"));
        EXPECT_EQ(machineOf(dir + "/played.state"), machineOf(dir + "/recorded.state"));
        EXPECT_FALSE(machineOf(dir + "/played.state").empty());
    }
}

TEST(Runner, APlaybackThatDepartsFromItsMovieFailsNamingTheFrame) {
    const std::string dir = scratchFolder("desync");
    ASSERT_EQ(runner(withDemo({"--frames", "300", "--keys", kKeys, "--record", dir + "/run.qvm"})).status, 0);
    tamper(dir + "/run.qvm", dir + "/tampered.qvm", 150);
    const ProgramRun played = runner(
        withDemo({"--play", dir + "/tampered.qvm", "--save-state", dir + "/end.state", "--png", dir + "/end.png"}));
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.err.find(dir + "/tampered.qvm: desynchronised at frame 180"), std::string::npos) << played.err;
    // The run ends at the departure, and what it ended on is written.
    const std::vector<uint8_t> end = machineOf(dir + "/end.state");
    ASSERT_GE(end.size(), 8u);
    EXPECT_EQ(u32At(end, 0), 180u) << "the run went on past the departure";
    EXPECT_FALSE(pictureOf(dir + "/end.png").empty());
    EXPECT_EQ(runner(withDemo({"--play", dir + "/run.qvm"})).status, 0) << "the untouched movie failed";
}

// A movie that cannot be written costs only itself: the picture and the
// state are written all the same, and the exit status says one failed. A
// file size limit that only the movie (from a state, the largest output)
// passes makes its write fail as a full disk would.
TEST(Runner, AMovieThatCannotBeWrittenLeavesTheOtherOutputsWritten) {
    const std::string dir = scratchFolder("movie-fails");
    ASSERT_EQ(runner(withDemo({"--frames", "90", "--keys", kKeys, "--save-state", dir + "/start.state"})).status, 0);
    const std::string movie = dir + "/run.qvm", picture = dir + "/run.png", state = dir + "/run.state";
    const std::vector<std::string> args =
        withDemo({"--frames", "6000", "--keys", kKeys, "--load-state", dir + "/start.state", "--record", movie, "--png",
                  picture, "--save-state", state});
    ASSERT_EQ(runner(args).status, 0);
    const uintmax_t movieSize = fs::file_size(movie);
    const uintmax_t others = std::max(fs::file_size(picture), fs::file_size(state));
    ASSERT_GT(movieSize, others + 256) << "the movie is not the largest output";
    const std::vector<uint8_t> pictureWritten = pictureOf(picture), machineWritten = machineOf(state);
    for (const std::string& path : {movie, picture, state}) fs::remove(path);

    ProgramSetup limited;
    limited.fileSizeLimit = long((movieSize + others) / 2);
    const ProgramRun failed = runner(args, limited);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("quelvan-run: cannot write the movie: " + movie + ": File too large"), std::string::npos)
        << failed.err;
    EXPECT_EQ(pictureOf(picture), pictureWritten);
    EXPECT_EQ(machineOf(state), machineWritten);
}

// The frames a played movie that was cut short holds, as the runner's
// warning says (-1 when it says nothing of it).
long cutMovieFrames(const std::string& said) {
    const std::string before = "it plays its ";
    const size_t at = said.find(before);
    return at == std::string::npos ? -1 : std::stol(said.substr(at + before.size()));
}

// A recording killed by any signal keeps its whole blocks: the movie plays
// back, to the very machine an unbroken run of as many frames ends on.
TEST(Runner, ARecordingKilledMidwayPlaysBackToItsLastWholeBlock) {
    const std::string dir = scratchFolder("killed-recording");
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string movie = dir + "/killed.qvm";
        fs::remove(movie);
        const pid_t recording =
            startProgram(QUELVAN_RUNNER, withDemo({"--frames", kEndlessFrames, "--keys", kKeys, "--record", movie}),
                         dir + "/recording.stderr");
        ASSERT_GT(recording, 0);
        // The file takes its name with its first block; a second is on its way
        // once it has grown.
        uintmax_t first = 0;
        const bool grown = waitUntil([&] {
            std::error_code error;
            const uintmax_t size = fs::file_size(movie, error);
            if (error) return false;
            if (first == 0) first = size;
            return size > first;
        });
        kill(recording, signal);
        ASSERT_EQ(killedBy(recording), signal);
        ASSERT_TRUE(grown) << "the recording never wrote its movie";

        const ProgramRun played =
            runner(withDemo({"--play", movie, "--save-state", dir + "/played.state", "--png", dir + "/played.png"}));
        ASSERT_EQ(played.status, 0) << played.err;
        const long frames = cutMovieFrames(played.err);
        ASSERT_GE(frames, 60) << played.err;
        EXPECT_EQ(frames % 60, 0);
        ASSERT_EQ(runner(withDemo({"--frames", std::to_string(frames), "--keys", kKeys, "--save-state",
                                   dir + "/unbroken.state", "--png", dir + "/unbroken.png"}))
                      .status,
                  0);
        EXPECT_EQ(machineOf(dir + "/played.state"), machineOf(dir + "/unbroken.state"));
        EXPECT_EQ(pictureOf(dir + "/played.png"), pictureOf(dir + "/unbroken.png"));
    }
}

TEST(Runner, MovieAndRunAheadOptionsAreCheckedFirst) {
    const std::string dir = scratchFolder("movie-options");
    ASSERT_EQ(runner(withDemo({"--frames", "2", "--save-state", dir + "/a.state"})).status, 0);
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--run-ahead", "4"}, "--run-ahead wants a count of frames from 0 to 3"},
        {{"--run-ahead", "-1"}, "--run-ahead wants a count of frames from 0 to 3"},
        {{"--play", dir + "/a.qvm", "--record", dir + "/b.qvm"}, "--play and --record cannot be used together"},
        {{"--play", dir + "/a.qvm", "--load-state", dir + "/a.state"}, "--load-state cannot be used with it"},
        {{"--play", dir + "/none.qvm"}, "cannot play the movie: " + dir + "/none.qvm: No such file or directory"},
        {{"--play", dir + "/a.state"}, "cannot play the movie: " + dir + "/a.state: not a Quelvan movie"},
        {{"--play", dir}, "cannot play the movie: " + dir + ": "},
        {{"--record", dir}, "cannot write " + dir + ": a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--frames", kEndlessFrames};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = runner(withDemo(args));
        EXPECT_EQ(run.status, 1) << c.args[1];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args[1] << " said: " << run.err;
    }
}

// Headless run-ahead: with the input held, the last picture of a run with
// --run-ahead N is the one N frames later without it.
TEST(Runner, RunAheadShowsThePictureNFramesOn) {
    const std::string dir = scratchFolder("run-ahead");
    for (int n = 1; n <= 3; ++n) {
        const std::string ahead = dir + "/ahead" + std::to_string(n) + ".png";
        const std::string later = dir + "/later" + std::to_string(n) + ".png";
        ASSERT_EQ(runner(withDemo({"--frames", "200", "--run-ahead", std::to_string(n), "--png", ahead})).status, 0);
        ASSERT_EQ(runner(withDemo({"--frames", std::to_string(200 + n), "--png", later})).status, 0);
        EXPECT_EQ(pictureOf(ahead), pictureOf(later)) << n;
    }
}
