// The safe-write helper: what it replaces, what it refuses untouched, and
// that a failure at any step keeps the old file and leaves no temporary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/run_unprivileged.h"
#include "files/safe_file.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kStuckSeconds = 30;  // a refused FIFO must not hold a call

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
}

// A fresh temporary folder, removed at the end of the test.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quelvan_safe_XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path = pattern;
        chmod(path.c_str(), 0755);  // the unprivileged child must get in
    }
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

mode_t modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

const std::vector<uint8_t> kNewBytes{'n', 'e', 'w', 0, 0xFF, '\n'};
const std::string kNewText(kNewBytes.begin(), kNewBytes.end());

// What lstat says of a path, so a refused target can be shown untouched.
std::string describe(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "absent";
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev) + " " +
                       std::to_string(st.st_size) + " " + std::to_string(st.st_ino);
    if (S_ISLNK(st.st_mode)) text += " -> " + fs::read_symlink(path).string();
    return text;
}

TEST(SafeFile, RefusedTargetsAreLeftAsTheyWere) {
    // make returns the target it made in the folder, or "" when it cannot
    // be made here.
    struct Case {
        const char* name;
        std::function<std::string(const Folder& folder)> make;
        const char* reason;
    };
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
        {"a dangling link", [&](const Folder& f) { return made(f, symlink("nowhere", (f / "target").c_str())); },
         "leads to no file"},
        {"a name ending in /", [](const Folder& f) { return f.path + "/"; }, "folder"},
    };
    alarm(kStuckSeconds);
    for (const Case& c : cases) {
        Folder folder;
        const std::string path = c.make(folder);
        if (path.empty()) {
            std::printf("skipped %s: cannot be made here (%s)\n", c.name, std::strerror(errno));
            continue;
        }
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
    EXPECT_NE(platform::checkWritableTarget(""), "");
    EXPECT_NE(platform::writeFileAtomically("", kNewBytes), "");
}

TEST(SafeFile, WritesANewFileAndReplacesAnOldOne) {
    Folder folder;
    const std::string fresh = folder / "fresh.bin";
    EXPECT_EQ(platform::checkWritableTarget(fresh), "");
    ASSERT_EQ(platform::writeFileAtomically(fresh, kNewBytes), "");
    EXPECT_EQ(readText(fresh), kNewText);
    EXPECT_EQ(modeOf(fresh), 0644u);

    const std::string old = folder / "old.bin";
    writeText(old, "old contents, longer than the new ones");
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
    ASSERT_EQ(symlink("real.bin", (folder / "link.bin").c_str()), 0);
    EXPECT_EQ(platform::checkWritableTarget(folder / "link.bin"), "");
    ASSERT_EQ(platform::writeFileAtomically(folder / "link.bin", kNewBytes), "");
    EXPECT_TRUE(fs::is_symlink(folder / "link.bin"));
    EXPECT_EQ(readText(folder / "real.bin"), kNewText);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"link.bin", "real.bin"}));
}

TEST(SafeFile, AWriteThatFailsMidwayKeepsTheOldFile) {
    Folder folder;
    const std::string path = folder / "state.bin";
    writeText(path, "old");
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
    chmod(locked.c_str(), 0555);
    const auto problems = runUnprivileged([&] {
        std::string found;
        if (platform::checkWritableTarget(path).find("Permission denied") == std::string::npos)
            found += "the check let it pass; ";
        const std::string why = platform::writeFileAtomically(path, kNewBytes);
        if (why.find("Permission denied") == std::string::npos) found += "the write said: '" + why + "'";
        return found;
    });
    if (!problems) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
    EXPECT_EQ(*problems, "");
    EXPECT_EQ(readText(path), "old");
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(std::set<std::string>{"picture.png"}, namesIn(locked));
}

}  // namespace
