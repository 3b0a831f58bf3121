#include "files/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "files/regular_file.h"

namespace {

bool absolute(const char* path) { return path && path[0] == '/'; }

constexpr const char* kPicturesVariable = "XDG_PICTURES_DIR";
// The file holds a handful of short lines; anything near this is not one.
constexpr size_t kMaxUserDirsSize = 64 * 1024;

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

std::string underHome(const char* variable, const char* belowHome) {
    if (const char* set = std::getenv(variable); absolute(set)) return set;
    const std::string home = platform::homeFolder();
    return home.empty() ? "" : home + belowHome;
}

}  // namespace

namespace platform {

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); absolute(home)) return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && absolute(user->pw_dir) ? user->pw_dir : "";
}

std::string configHome() { return underHome("XDG_CONFIG_HOME", "/.config"); }

std::string dataHome() { return underHome("XDG_DATA_HOME", "/.local/share"); }

quelvan::Result picturesFolder(std::string& folder) {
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

}  // namespace platform
