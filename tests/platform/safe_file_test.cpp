// The safe-write helper: what it replaces, what it refuses untouched, and
// that a failure at any step keeps the old file and leaves no temporary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/run_unprivileged.h"
#include "files/safe_file.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kStuckSeconds = 30;  // a refused FIFO must not hold a call

// Lists one level only, so what lies inside a subfolder is not seen. A set compares the same
// whatever order the directory yields its entries in.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
}

// A fresh temporary folder, removed at the end of the test.
struct Folder {
    // mkdtemp writes the chosen name over the X's in place, which is why the pattern is a writable
    // string and is copied to path only afterwards. It creates the folder with mode 0700, hence
    // the chmod.
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quelvan_safe_XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path = pattern;
        chmod(path.c_str(), 0755);  // the unprivileged child must get in
    }
    // A test may end early with a subfolder still at 0555, and files cannot be deleted from a
    // folder its owner may not write to. So the owner's rights are added back, first on the
    // folder, then on its direct entries, before remove_all. Errors are swallowed because a
    // destructor has no test result to give.
    ~Folder() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::directory_iterator(path, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                            ignored);
        fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::set<std::string> names() const { return namesIn(path); }
    std::string path;
};

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Follows links, so a link gives the mode of its target. The mask drops the file-type bits,
// leaving a value that compares directly with 0644 or 0640.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The zero byte in the middle would cut short a write that treated the data as a C string, and
// 0xFF is not valid UTF-8 text. kNewText is built from this vector, so it has to stay below it.
const std::vector<uint8_t> kNewBytes{'n', 'e', 'w', 0, 0xFF, '\n'};
const std::string kNewText(kNewBytes.begin(), kNewBytes.end());

// What lstat says of a path, so a refused target can be shown untouched.
std::string describe(const std::string& path) {
    // lstat looks at the link itself, where stat would describe its target. The inode number is
    // part of the text because a file renamed over the target could match in type, mode and size
    // and still be another file.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "absent";
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev) + " " +
                       std::to_string(st.st_size) + " " + std::to_string(st.st_ino);
    if (S_ISLNK(st.st_mode)) text += " -> " + fs::read_symlink(path).string();
    return text;
}

// Each case gets a folder of its own and is put to both the check and the write. Both must name
// the reason, and afterwards the target's lstat details and the folder's list of names must be
// unchanged, so a temporary left by a refused write fails the test too.
TEST(SafeFile, RefusedTargetsAreLeftAsTheyWere) {
    // make returns the target it made in the folder, or "" when it cannot
    // be made here.
    struct Case {
        const char* name;
        std::function<std::string(const Folder& folder)> make;
        const char* reason;
    };
    // Takes the result of a system call, where 0 is success. Cases needing two calls join them
    // with ||: if mkfifo gives 0, symlink runs, and 0 || 0 is 0, so the path is returned; a -1
    // from either makes the whole 1 and the case is skipped.
    const auto made = [](const Folder& folder, int result) { return result == 0 ? folder / "target" : ""; };
    const Case cases[] = {
        {"a folder", [&](const Folder& f) { return made(f, mkdir((f / "target").c_str(), 0755)); }, "a folder"},
        {"a FIFO", [&](const Folder& f) { return made(f, mkfifo((f / "target").c_str(), 0644)); }, "a FIFO"},
        // The node of /dev/full, which fails every write as a full disk would.
        {"a device",
         [&](const Folder& f) { return made(f, mknod((f / "target").c_str(), S_IFCHR | 0666, makedev(1, 7))); },
         "a device"},
        {"a link to a device", [&](const Folder& f) { return made(f, symlink("/dev/full", (f / "target").c_str())); },
         "a link to a device"},
        {"a link to a FIFO",
         [&](const Folder& f) {
             return made(f, mkfifo((f / "fifo").c_str(), 0644) || symlink("fifo", (f / "target").c_str()));
         },
         "a link to a FIFO"},
        {"a link to a folder", [&](const Folder& f) { return made(f, symlink(".", (f / "target").c_str())); },
         "a link to a folder"},
        {"a dangling link into a missing folder",
         [&](const Folder& f) { return made(f, symlink("missing/file", (f / "target").c_str())); },
         "in a folder that does not exist"},
        {"a loop of links",
         [&](const Folder& f) {
             return made(f, symlink("other", (f / "target").c_str()) || symlink("target", (f / "other").c_str()));
         },
         "a loop of links"},
        {"a name ending in /", [](const Folder& f) { return f.path + "/"; }, "folder"},
    };
    // Opening a FIFO for writing blocks until a reader comes, and none does here. SIGALRM then
    // ends the whole test program instead of leaving it hanging. The one alarm covers the whole
    // loop, not each case, and is cancelled after it.
    alarm(kStuckSeconds);
    for (const Case& c : cases) {
        Folder folder;
        const std::string path = c.make(folder);
        // Making a device node normally needs root, so that case is usually skipped for an
        // ordinary user. errno still holds the reason from the call that failed.
        if (path.empty()) {
            std::printf("skipped %s: cannot be made here (%s)\n", c.name, std::strerror(errno));
            continue;
        }
        // The state is taken before the check as well as the write, so the comparisons below also
        // show that the check alone changes nothing.
        const std::string before = describe(path);
        const auto namesBefore = folder.names();
        const std::string checked = platform::checkWritableTarget(path);
        const std::string written = platform::writeFileAtomically(path, kNewBytes);
        EXPECT_NE(checked.find(c.reason), std::string::npos) << c.name << ": " << checked;
        EXPECT_NE(written.find(c.reason), std::string::npos) << c.name << ": " << written;
        EXPECT_EQ(describe(path), before) << c.name;
        EXPECT_EQ(folder.names(), namesBefore) << c.name;
    }
    alarm(0);
    // The empty path is tried outside the table because there an empty string from make means that
    // the case is to be skipped.
    EXPECT_NE(platform::checkWritableTarget(""), "");
    EXPECT_NE(platform::writeFileAtomically("", kNewBytes), "");
}

TEST(SafeFile, WritesANewFileAndReplacesAnOldOne) {
    Folder folder;
    const std::string fresh = folder / "fresh.bin";
    // An empty message means that the target may be written. The file does not exist yet, so the
    // check must accept a missing name in an existing folder.
    EXPECT_EQ(platform::checkWritableTarget(fresh), "");
    ASSERT_EQ(platform::writeFileAtomically(fresh, kNewBytes), "");
    EXPECT_EQ(readText(fresh), kNewText);
    EXPECT_EQ(modeOf(fresh), 0644u);

    const std::string old = folder / "old.bin";
    // These 38 characters are longer than the 6 new bytes, so a write over the old file without
    // truncating it would leave a tail that readText shows.
    writeText(old, "old contents, longer than the new ones");
    // 0640 differs from the 0644 a new file gets above, so a replacement that merely used the
    // default mode would be noticed.
    chmod(old.c_str(), 0640);
    EXPECT_EQ(platform::checkWritableTarget(old), "");
    ASSERT_EQ(platform::writeFileAtomically(old, kNewBytes), "");
    EXPECT_EQ(readText(old), kNewText);
    EXPECT_EQ(modeOf(old), 0640u) << "the replaced file keeps its mode";
    EXPECT_EQ(folder.names(), (std::set<std::string>{"fresh.bin", "old.bin"})) << "a temporary was left";
}

TEST(SafeFile, ALinkToARegularFileReplacesTheFileAndKeepsTheLink) {
    Folder folder;
    writeText(folder / "real.bin", "old");
    // The link holds a bare name, which is resolved from the link's own folder and not from the
    // directory the test runs in.
    ASSERT_EQ(symlink("real.bin", (folder / "link.bin").c_str()), 0);
    EXPECT_EQ(platform::checkWritableTarget(folder / "link.bin"), "");
    ASSERT_EQ(platform::writeFileAtomically(folder / "link.bin", kNewBytes), "");
    EXPECT_TRUE(fs::is_symlink(folder / "link.bin"));
    EXPECT_EQ(readText(folder / "real.bin"), kNewText);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"link.bin", "real.bin"}));
}

// A link is followed wherever it leads, relative to its own folder: the
// file there is replaced, or created when the link dangles, and every link
// stays as it was.
TEST(SafeFile, ALinkHasTheFileItLeadsToWrittenAndStaysALink) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name in the folder, what it holds
        bool oldFileThere;
        std::string written;  // the file that must get the bytes
    };
    // In the fourth case link leads to sub/middle, which holds ../real. Taken from sub, that is
    // real in the test's folder; taken from the folder of the first link it would land outside the
    // test's folder altogether. So each step has to be resolved from the folder of the link just
    // read.
    const Case cases[] = {
        {"to a regular file", {{"link", "real"}}, true, "real"},
        {"dangling", {{"link", "real"}}, false, "real"},
        {"through another link", {{"link", "middle"}, {"middle", "real"}}, true, "real"},
        {"dangling through another link", {{"link", "sub/middle"}, {"sub/middle", "../real"}}, false, "real"},
        {"into a folder of its own", {{"link", "sub/real"}}, false, "sub/real"},
    };
    for (const Case& c : cases) {
        Folder folder;
        fs::create_directory(folder / "sub");
        for (const auto& [name, holds] : c.links) ASSERT_EQ(symlink(holds.c_str(), (folder / name).c_str()), 0);
        if (c.oldFileThere) writeText(folder / c.written, "old");
        EXPECT_EQ(platform::checkWritableTarget(folder / "link"), "") << c.name;
        ASSERT_EQ(platform::writeFileAtomically(folder / "link", kNewBytes), "") << c.name;
        EXPECT_EQ(readText(folder / c.written), kNewText) << c.name;
        for (const auto& [name, holds] : c.links) EXPECT_EQ(fs::read_symlink(folder / name), holds) << c.name;
        // Cuts a path to the part that names() can list: sub/middle becomes sub, while real has no
        // slash, so find gives npos and the whole name stays. The fourth case therefore expects
        // sub, real and link, the repeated sub merging in the set.
        const auto top = [](const std::string& name) { return name.substr(0, name.find('/')); };
        std::set<std::string> expected{"sub", top(c.written)};
        for (const auto& link : c.links) expected.insert(top(link.first));
        EXPECT_EQ(folder.names(), expected) << c.name << ": a temporary was left";
    }
}

// A pid that no process has: a child's, once it has been waited for.
pid_t pidOfAnEndedProcess() {
    // The child leaves through _exit so that it neither runs the test program's exit handlers nor
    // flushes its buffered output a second time. Until waitpid collects it, it remains as a zombie
    // whose pid still counts as existing.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Temporaries carry the writer's pid; those of a process that ended
// without cleaning up (killed mid-write) go at the next write of that name,
// and nothing else does.
TEST(SafeFile, TemporariesOfEndedProcessesAreRemovedAtTheNextWrite) {
    Folder folder;
    const std::string gone = std::to_string(pidOfAnEndedProcess());
    // The parent stands in for another writer that is still running; this process's own pid would
    // not do, as the write below uses it for its temporary.
    const std::string alive = std::to_string(getppid());
    // The full pattern is a dot, the target's name, the pid and six letters or digits. Each name
    // in kept departs from it in one respect, so loosening any part of the match would delete one
    // of them.
    const std::string stale = ".state.bin." + gone + ".a1B2c3";
    const std::set<std::string> kept{
        ".state.bin." + alive + ".a1B2c3",  // its writer may still be at work
        ".state.bin.Ab12Cd",                // no pid to go by
        ".other.bin." + gone + ".a1B2c3",   // another file's
        ".state.bin." + gone + ".a1B2c3d",  // not a name we make
        ".state.bin." + gone + ".a1-2c3",   // nor this
        "state.bin." + gone + ".a1B2c3",    // nor this
    };
    writeText(folder / stale, "half a state");
    for (const std::string& name : kept) writeText(folder / name, "not ours to remove");
    std::string whileWriting;
    ASSERT_EQ(platform::writeFileAtomically(folder / "state.bin",
                                            [&](std::FILE* file) {
                                                // The callback runs while the temporary exists and
                                                // before it takes the target's name, so this is the
                                                // one moment its name can be seen. The names in kept
                                                // are left out, and the result must begin with this
                                                // process's own prefix.
                                                for (const std::string& name : folder.names())
                                                    if (!kept.count(name)) whileWriting += name;
                                                return std::fputs("new", file) >= 0;
                                            }),
              "");
    EXPECT_EQ(whileWriting.find(".state.bin." + std::to_string(getpid()) + "."), 0u)
        << "the temporary does not name its writer: " << whileWriting;
    std::set<std::string> expected = kept;
    expected.insert("state.bin");
    EXPECT_EQ(folder.names(), expected);
}

TEST(SafeFile, AWriteThatFailsMidwayKeepsTheOldFile) {
    Folder folder;
    const std::string path = folder / "state.bin";
    writeText(path, "old");
    // The flush puts the half-written text into the temporary, so there is a partial file to clean
    // up. errno is set last because the calls before it may change it, and its text must appear in
    // the message returned.
    const std::string why = platform::writeFileAtomically(path, [](std::FILE* file) {
        std::fputs("half of the new", file);
        std::fflush(file);
        errno = ENOSPC;  // as a full disk would answer
        return false;
    });
    EXPECT_NE(why.find(std::strerror(ENOSPC)), std::string::npos) << why;
    EXPECT_EQ(readText(path), "old");
    EXPECT_EQ(folder.names(), std::set<std::string>{"state.bin"}) << "a temporary was left";
}

TEST(SafeFile, AnUnwritableFolderFailsAndKeepsTheOldFile) {
    Folder folder;
    const std::string locked = folder / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    const std::string path = locked + "/picture.png";
    writeText(path, "old");
    chmod(path.c_str(), 0666);  // the file itself may be written: only the folder stops a replacement
    // Replacing a file by rename changes the folder's entries, so it is the folder's write
    // permission that counts. 0555 still lets the child enter and read it.
    chmod(locked.c_str(), 0555);
    // Root is not held back by permission bits, so the calls must run as another user. Problems
    // are gathered as text and handed back for this test to check, an empty string meaning none.
    const auto problems = runUnprivileged([&] {
        std::string found;
        if (platform::checkWritableTarget(path).message.find("Permission denied") == std::string::npos)
            found += "the check let it pass; ";
        const std::string why = platform::writeFileAtomically(path, kNewBytes);
        if (why.find("Permission denied") == std::string::npos) found += "the write said: '" + why + "'";
        return found;
    });
    // The skip returns with the folder still at 0555; the destructor of Folder gives the owner
    // write permission again before deleting it.
    if (!problems) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
    EXPECT_EQ(*problems, "");
    EXPECT_EQ(readText(path), "old");
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(std::set<std::string>{"picture.png"}, namesIn(locked));
}

}  // namespace
