#include "loop/screenshot.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "loop/emulation_loop.h"
#include "core/frame_rotate.h"
#include "files/png_image.h"
#include "files/regular_file.h"
#include "files/user_folders.h"
#include "video/video.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPicturesVariable = "XDG_PICTURES_DIR";
constexpr int kMostCopies = 99;
// The file holds a handful of short lines; anything near this is not one.
constexpr size_t kMaxUserDirsSize = 64 * 1024;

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

// The whole of user-dirs.dirs, read as every file of the user's is: only
// a regular file, without waiting on a FIFO, and at most a bound's worth.
// A missing file is no failure: the pictures folder is then the default.
std::string readUserDirs(const std::string& path, std::string& text) {
    platform::RegularFile file(path);
    if (!file.ok()) return file.error() == ENOENT || file.error() == ENOTDIR ? "" : path + ": " + file.problem();
    const std::string tooLarge = path + ": larger than " + std::to_string(kMaxUserDirsSize) + " bytes";
    if (uint64_t(file.size()) > kMaxUserDirsSize) return tooLarge;
    std::string read(kMaxUserDirsSize + 1, '\0');  // one more tells a file that grew
    const ssize_t got = file.readUpTo(reinterpret_cast<uint8_t*>(read.data()), read.size());
    if (got < 0) return path + ": " + std::strerror(errno);
    if (size_t(got) > kMaxUserDirsSize) return tooLarge;
    read.resize(size_t(got));
    text = std::move(read);
    return {};
}

std::string userDirsEntry(const std::string& home, std::string& found) {
    const std::string config = platform::configHome();
    if (config.empty()) return {};
    std::string text;
    if (std::string why = readUserDirs(config + "/user-dirs.dirs", text); !why.empty()) return why;
    const std::string key = std::string(kPicturesVariable) + "=";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key, 0) == 0) found = userDirsValue(line, home);  // the last one counts, as in a shell
    return {};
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

std::string picturesFolder(std::string& folder) {
    const char* variable = std::getenv(kPicturesVariable);
    if (absolute(variable)) {
        folder = variable;
        return {};
    }
    const std::string home = platform::homeFolder();
    std::string entry;
    if (std::string why = userDirsEntry(home, entry); !why.empty())
        return why + "; the pictures folder it names cannot be known";
    folder = !entry.empty() ? entry : home.empty() ? "" : home + "/Pictures";
    return {};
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
    std::string folder;
    if (std::string why = picturesFolder(folder); !why.empty()) return why;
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
