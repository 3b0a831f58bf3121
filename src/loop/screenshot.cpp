#include "loop/screenshot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "loop/emulation_loop.h"
#include "core/frame_rotate.h"
#include "files/png_image.h"
#include "files/user_folders.h"
#include "video/video.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPicturesVariable = "XDG_PICTURES_DIR";
constexpr int kMostCopies = 99;

bool absolute(const char* path) { return path && path[0] == '/'; }

// A user-dirs.dirs value: "$HOME/..." or "/...", in double quotes.
std::string userDirsValue(const std::string& line, const std::string& home) {
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) return {};
    std::string value = line.substr(open + 1, close - open - 1);
    if (value.rfind("$HOME", 0) == 0) value = home.empty() ? "" : home + value.substr(5);
    return value.empty() || value[0] != '/' ? "" : value;
}

std::string userDirsEntry(const std::string& home) {
    const std::string config = platform::configHome();
    if (config.empty()) return {};
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = std::string(kPicturesVariable) + "=";
    std::string line, found;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) found = userDirsValue(line, home);  // the last one counts, as in a shell
    return found;
}

// The shown picture, upright.
std::vector<uint16_t> takePicture() {
    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    quelvan::atFrameBoundary([&] {
        tn_rotateFrame(render_offscreen, picture.data(), kPictureWidth);
        return std::string();
    });
    return picture;
}

}  // namespace

std::string picturesFolder() {
    const char* variable = std::getenv(kPicturesVariable);
    if (absolute(variable)) return variable;
    const std::string home = platform::homeFolder();
    if (std::string entry = userDirsEntry(home); !entry.empty()) return entry;
    return home.empty() ? "" : home + "/Pictures";
}

std::string screenshotName(std::time_t when, int copy) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("quelvan-") + stamp;
    if (copy > 1) name += "-" + std::to_string(copy);
    return name + ".png";
}

std::string saveScreenshot(std::string& path) {
    const std::string folder = picturesFolder();
    if (folder.empty()) return "no pictures folder: neither XDG_PICTURES_DIR nor a home folder is set";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return folder + ": cannot create the pictures folder: " + error.message();

    const std::vector<uint16_t> picture = takePicture();
    const RgbImage image = rgbFromRgb15(picture.data(), kPictureWidth, kPictureHeight);
    const std::time_t now = std::time(nullptr);
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        path = folder + "/" + screenshotName(now, copy);
        if (fs::exists(fs::symlink_status(path, error))) continue;
        const std::string why = writePng(path, image);  // through the safe-write helper
        return why.empty() ? why : path + ": " + why;
    }
    return path + ": too many pictures within one second";
}
