#include "files/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool absolute(const char* path) { return path && path[0] == '/'; }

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

}  // namespace platform
