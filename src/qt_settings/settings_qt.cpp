// Settings in an INI file through QSettings, which writes the whole file to
// a temporary one beside it, syncs it and renames it over the old one.
#include <QSettings>
#include <QString>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#include "host/settings.h"
#include "files/user_folders.h"

namespace {

constexpr char kFolderName[] = "quelvan";
constexpr char kFileName[] = "quelvan.ini";

std::string settingsPath() { return platform::configHome() + "/" + kFolderName + "/" + kFileName; }

struct Store {
    std::string path = settingsPath();
    std::unique_ptr<QSettings> settings;
    std::string unusable;  // why the file is neither read nor written
};

Store& store() {
    static Store* opened = [] {
        auto* s = new Store;
        // Anything but a regular file (a FIFO, a device, a folder) is left
        // alone: QSettings would open it, and could block on it.
        struct stat info;
        if (lstat(s->path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            s->unusable = "not a regular file";
            return s;
        }
        s->settings = std::make_unique<QSettings>(QString::fromStdString(s->path), QSettings::IniFormat);
        if (s->settings->status() == QSettings::AccessError) s->unusable = std::strerror(EACCES);
        return s;
    }();
    return *opened;
}

std::mutex storeMutex;

}  // namespace

namespace platform {

std::optional<std::string> readSetting(const std::string& key) {
    std::lock_guard lock(storeMutex);
    Store& s = store();
    if (!s.unusable.empty()) return std::nullopt;
    const QVariant value = s.settings->value(QString::fromStdString(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

std::string writeSetting(const std::string& key, const std::string& value) {
    std::lock_guard lock(storeMutex);
    Store& s = store();
    if (!s.unusable.empty()) return s.path + ": " + s.unusable + "; settings not saved";
    s.settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
    s.settings->sync();
    if (s.settings->status() == QSettings::AccessError) return s.path + ": could not be written";
    return {};
}

}  // namespace platform
