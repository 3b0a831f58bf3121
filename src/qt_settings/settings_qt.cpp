// Settings in an INI file through QSettings, which writes the whole file to
// a temporary one beside it, syncs it and renames it over the old one
// (QSaveFile). QSaveFile follows a link to the file it leads to, as the
// safe-write helper does (files/safe_file.h), so the one rule for links
// holds here too.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "files/regular_file.h"
#include "files/user_folders.h"
#include "host/settings.h"

namespace {

constexpr char kFolderName[] = "quelvan";
constexpr char kFileName[] = "quelvan.ini";
// A few dozen short lines; a file far larger is no settings file of ours,
// and QSettings would hold all of it in memory for the whole run.
constexpr int64_t kMaxSettingsSize = 64 * 1024;

std::string settingsPath() { return platform::configHome() + "/" + kFolderName + "/" + kFileName; }

struct Store {
    std::string path = settingsPath();
    std::unique_ptr<QSettings> settings;
    std::string unusable;  // why the file is neither read nor written
};

// Why the file may not be handed to QSettings, which opens and reads it
// whole, at the start and again at a sync when it changed: anything but a
// regular file (a FIFO would block it, /dev/zero never end), behind a link
// or not, and anything larger than a settings file can be. A file not yet
// there is fine.
std::string refusal(const std::string& path) {
    platform::RegularFile file(path);
    if (!file.ok()) return file.error() == ENOENT ? "" : file.problem();
    if (file.size() > kMaxSettingsSize) return "larger than " + std::to_string(kMaxSettingsSize) + " bytes";
    return {};
}

Store& store() {
    static Store* opened = [] {
        auto* s = new Store;
        s->unusable = refusal(s->path);
        if (!s->unusable.empty()) {
            std::fprintf(stderr, "quelvan: %s: %s; the settings are neither read nor saved\n", s->path.c_str(),
                         s->unusable.c_str());
            return s;
        }
        s->settings = std::make_unique<QSettings>(QString::fromStdString(s->path), QSettings::IniFormat);
        if (s->settings->status() == QSettings::AccessError) s->unusable = std::strerror(EACCES);
        return s;
    }();
    return *opened;
}

std::mutex storeMutex;

// A value as the user wrote it, as near as QSettings lets us know: it reads
// `a, b` written without quotes as a list of two, which is joined back; a
// value it reads as something else (`@Rect(1 2 3 4)`) is said by its type,
// for the reader to refuse.
std::string textOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value.toString().toStdString();
    case QMetaType::QStringList:
        return value.toStringList().join(QStringLiteral(", ")).toStdString();
    default:
        return std::string("@") + (value.typeName() ? value.typeName() : "Variant") + "(...)";
    }
}

}  // namespace

namespace platform {

std::optional<std::string> readSetting(const std::string& key) {
    std::lock_guard lock(storeMutex);
    Store& s = store();
    if (!s.unusable.empty()) return std::nullopt;
    if (!s.settings->contains(QString::fromStdString(key))) return std::nullopt;
    return textOf(s.settings->value(QString::fromStdString(key)));
}

quelvan::Result writeSetting(const std::string& key, const std::string& value) {
    std::lock_guard lock(storeMutex);
    Store& s = store();
    if (!s.unusable.empty()) return s.path + ": " + s.unusable + "; settings not saved";
    s.settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
    // Put in place of the file since the start, a FIFO or a huge file would
    // be read again by the sync.
    if (std::string why = refusal(s.path); !why.empty()) return s.path + ": " + why + "; settings not saved";
    s.settings->sync();
    if (s.settings->status() == QSettings::AccessError) return s.path + ": could not be written";
    return {};
}

}  // namespace platform
