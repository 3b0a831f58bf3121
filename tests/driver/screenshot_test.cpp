// Where screenshots go and what they are called: the pictures folder found
// as xdg-user-dir finds it, and the name from the local time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    EXPECT_EQ(picturesFolder(), expected);
}

INSTANTIATE_TEST_SUITE_P(Xdg, PicturesFolder, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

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
