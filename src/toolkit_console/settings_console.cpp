// Settings without a file: tests and tools never touch the user's folders.
#include <map>
#include <mutex>

#include "host/settings.h"
#include "toolkit_console/console_backend.h"

namespace {
std::mutex settingsMutex;
std::map<std::string, std::string> settings;
}  // namespace

namespace platform {

std::optional<std::string> readSetting(const std::string& key) {
    std::lock_guard lock(settingsMutex);
    const auto found = settings.find(key);
    if (found == settings.end()) return std::nullopt;
    return found->second;
}

quelvan::Result writeSetting(const std::string& key, const std::string& value) {
    std::lock_guard lock(settingsMutex);
    settings[key] = value;
    return {};
}

}  // namespace platform

namespace platform::console {
void clearSettings() {
    std::lock_guard lock(settingsMutex);
    settings.clear();
}
}  // namespace platform::console
