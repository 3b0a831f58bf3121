// Where screenshots go and what they are called: the pictures folder found
// as xdg-user-dir finds it, and the name from the local time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "files/user_folders.h"
#include "loop/screenshot.h"

namespace {

namespace fs = std::filesystem;

struct FolderCase {
    const char* name;
    const char* variable;  // XDG_PICTURES_DIR, or null for unset
    const char* userDirs;  // the user-dirs.dirs text, or null for no file
    const char* expected;  // below the test's home, or absolute
};

const FolderCase kFolderCases[] = {
    {"TheVariableFirst", "/srv/shots", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/srv/shots"},
    {"ThenUserDirsUnderHome", nullptr, "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
    {"ThenUserDirsAbsolute", nullptr, "XDG_PICTURES_DIR=\"/media/photos\"\n", "/media/photos"},
    {"ARelativeVariableCountsAsUnset", "shots", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
    {"ACommentedEntryCountsForNothing", nullptr, "# XDG_PICTURES_DIR=\"$HOME/Old\"\n", "Pictures"},
    {"ElsePicturesInHome", nullptr, nullptr, "Pictures"},
};

class PicturesFolder : public testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quelvan-pictures-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        unsetenv("XDG_PICTURES_DIR");
    }
    void TearDown() override {
        unsetenv("XDG_PICTURES_DIR");
        fs::remove_all(home);
    }
    std::string home;
};

TEST_P(PicturesFolder, IsFoundInTheXdgOrder) {
    const FolderCase& c = GetParam();
    if (c.variable) setenv("XDG_PICTURES_DIR", c.variable, 1);
    if (c.userDirs) {
        fs::create_directories(home + "/config");
        std::ofstream(home + "/config/user-dirs.dirs") << c.userDirs;
    }
    const std::string expected = c.expected[0] == '/' ? c.expected : home + "/" + c.expected;
    std::string folder;
    EXPECT_EQ(platform::picturesFolder(folder), "");
    EXPECT_EQ(folder, expected);
}

INSTANTIATE_TEST_SUITE_P(Xdg, PicturesFolder, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// A user-dirs.dirs behind a link (a dotfile manager's) is read as the file
// itself would be.
TEST_F(PicturesFolder, AUserDirsFileBehindALinkIsRead) {
    fs::create_directories(home + "/config");
    std::ofstream(home + "/dotfiles") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    fs::create_symlink(home + "/dotfiles", home + "/config/user-dirs.dirs");
    std::string folder;
    EXPECT_EQ(platform::picturesFolder(folder), "");
    EXPECT_EQ(folder, home + "/Bilder");
}

// A user-dirs.dirs that is no small regular file is refused at once with
// its path and the reason, so that F12 says why instead of holding the
// window on a FIFO or filling the memory from /dev/zero.
TEST_F(PicturesFolder, AUserDirsFileThatCannotBeReadSaysWhy) {
    constexpr unsigned kStuckSeconds = 30;  // a FIFO must not hold the call
    const std::string file = home + "/config/user-dirs.dirs";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "not a regular file"},
        {"a folder", [&] { fs::create_directory(file); }, "not a regular file"},
        {"a sparse 3 GiB file",
         [&] {
             std::ofstream(file).close();
             fs::resize_file(file, 3ull << 30);
         },
         "larger than 65536 bytes"},
    };
    alarm(kStuckSeconds);
    for (const Case& c : cases) {
        fs::remove_all(home + "/config");
        fs::create_directories(home + "/config");
        c.make();
        std::string folder = "untouched";
        const std::string why = platform::picturesFolder(folder);
        EXPECT_EQ(why.find(file + ": "), 0u) << c.name << ": " << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(folder, "untouched") << c.name;
    }
    alarm(0);
}

TEST(ScreenshotName, IsTheLocalTimeToTheSecond) {
    const char* zone = std::getenv("TZ");
    const std::string kept = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t when = 1797933905;  // 2026-12-22 10:05:05 UTC
    EXPECT_EQ(screenshotName(when), "quelvan-20261222-100505.png");
    EXPECT_EQ(screenshotName(when, 2), "quelvan-20261222-100505-2.png");
    if (zone)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
