#include "loop/state_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "core/state_file.h"
#include "files/regular_file.h"
#include "files/safe_file.h"
#include "files/user_folders.h"

namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr const char* kBackupSuffix = kStateBackupSuffix;
constexpr std::string_view kStagingSuffix = ".new";

std::string failure(const std::string& path, const char* doing, int error) {
    return path + ": " + doing + std::strerror(error);
}

constexpr size_t kCopyChunk = 64 * 1024;

// Copies what `from` holds into `to`, a chunk at a time: the old file may
// be any size when the slot is a link to a file of the user's.
bool copyInto(platform::RegularFile& from, std::FILE* to) {
    std::vector<uint8_t> chunk(kCopyChunk);
    for (;;) {
        const ssize_t got = from.readUpTo(chunk.data(), chunk.size());
        if (got < 0) return false;
        if (got > 0 && std::fwrite(chunk.data(), 1, size_t(got), to) != size_t(got)) return false;
        if (size_t(got) < chunk.size()) return true;
    }
}

bool sameFile(int fd, const std::string& path) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Keeps what `path` (or the file its link leads to) holds now as path.bak,
// a copy written through the safe-write helper, so that the backup is a
// file of its own whatever the slot is.
std::string keepBackup(const std::string& path) {
    const std::string backup = path + kBackupSuffix;
    platform::RegularFile old(path);
    if (!old.ok() && old.error() == ENOENT) return {};  // nothing to keep
    if (!old.ok()) return path + ": cannot keep the previous state: " + old.problem();
    // A backup name that leads to the slot's own file would be replaced by
    // the new state too, and the old one be lost.
    if (sameFile(old.descriptor(), backup))
        return backup + ": cannot keep the previous state: it is the same file as " + path;
    if (std::string why = platform::writeFileAtomically(backup, [&](std::FILE* to) { return copyInto(old, to); });
        !why.empty())
        return backup + ": cannot keep the previous state: " + why;
    return {};
}

// Earlier versions kept the backup through a hard link staged as
// <slot>.bak.<pid>.new, which a killed save, or a rename between two names
// of one file, left behind. Those of processes that are gone are removed.
void removeOldStagingNames(const std::string& path) {
    const fs::path slot(path);
    const std::string prefix = slot.filename().string() + kBackupSuffix + ".";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(slot.parent_path().empty() ? "." : slot.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size() + kStagingSuffix.size() ||
            !name.ends_with(kStagingSuffix))
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - kStagingSuffix.size());
        int pid = 0;
        const auto [end, bad] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (bad != std::errc() || end != digits.data() + digits.size() || pid <= 0 || !platform::processIsGone(pid))
            continue;
        const fs::file_status status = entry.symlink_status(error);
        if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(entry.path(), error);
    }
}

}  // namespace

// The new state goes in through the safe-write helper. The backup is taken
// once the new bytes are written and before they replace the old file, so a
// backup that cannot be kept fails the save with the old slot untouched.
quelvan::Result writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    removeOldStagingNames(path);
    std::string backupFailure;
    const std::string why = platform::writeFileAtomically(path, [&](std::FILE* file) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
        backupFailure = keepBackup(path);
        return backupFailure.empty();
    });
    if (!backupFailure.empty()) return backupFailure;
    if (!why.empty()) return path + ": " + why;
    return {};
}

quelvan::Result readStateFile(const std::string& path, std::vector<uint8_t>& bytes) {
    platform::RegularFile file(path);
    if (!file.ok()) {
        if (file.error() == ENOENT) return "nothing saved at " + path;
        return file.error() != 0 ? failure(path, "", file.error()) : path + ": " + file.problem();
    }
    if (uint64_t(file.size()) > kMaxStateFileSize)
        return path + ": " + std::to_string(file.size()) + " bytes, more than a state can be";
    // One byte more than the limit tells a file that grew while we read it.
    std::vector<uint8_t> data(kMaxStateFileSize + 1);
    const ssize_t got = file.readUpTo(data.data(), data.size());
    if (got < 0) return failure(path, "", errno);
    if (size_t(got) > kMaxStateFileSize) return path + ": more bytes than a state can be";
    data.resize(size_t(got));
    bytes = std::move(data);
    return {};
}

namespace {

bool plainIdentity(const std::string& identity) {
    if (identity.size() != kSetIdentityLength) return false;
    for (char c : identity)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

std::string makeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) return failure(part, "cannot create: ", errno);
        if (slash == std::string::npos) break;
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) return failure(folder, "", errno);
    if (!S_ISDIR(info.st_mode)) return folder + ": not a folder";
    return {};
}

std::string statesRoot(std::string& folder) {
    const std::string home = platform::dataHome();
    if (home.empty()) return "no folder for the states: neither XDG_DATA_HOME nor a home folder is set";
    folder = home + "/quelvan/states";
    return {};
}

std::string slotFile(const std::string& setIdentity, int slot, std::string& folder, std::string& path) {
    if (slot < 0 || slot >= kStateSlots) return "there is no slot " + std::to_string(slot);
    if (!plainIdentity(setIdentity))
        return "the ROM set's identity \"" + setIdentity + "\" is not 16 letters or digits";
    if (std::string why = statesRoot(folder); !why.empty()) return why;
    folder += "/" + setIdentity;
    path = folder + "/slot-" + std::to_string(slot) + ".state";
    return {};
}

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A state's save time in local time, "22 Dec 14:05:07". A time that is
// no date (beyond the years the C library can count) does not make the
// state any less loadable: it reads as unknown.
std::string saveTimeText(int64_t savedAt) {
    const std::time_t when = std::time_t(savedAt);
    std::tm local;
    if (!::localtime_r(&when, &local)) return kUnknownSaveTime;
    char text[32];
    std::snprintf(text, sizeof text, "%d %s %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon], local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

quelvan::Result stateSlotPath(const std::string& setIdentity, int slot, std::string& path) {
    std::string folder, file;
    if (std::string why = slotFile(setIdentity, slot, folder, file); !why.empty()) return why;
    if (std::string why = makeFolders(folder); !why.empty()) return why;
    path = file;
    return {};
}

quelvan::Result stateFilesFolder(std::string& folder) {
    std::string root;
    if (std::string why = statesRoot(root); !why.empty()) return why;
    if (std::string why = makeFolders(root); !why.empty()) return why;
    folder = root;
    return {};
}

std::string stateSlotLabel(const std::string& setIdentity, int slot) { return stateSlotInfo(setIdentity, slot).label; }

StateSlotInfo stateSlotInfo(const std::string& setIdentity, int slot) {
    StateSlotInfo info;
    info.label = std::to_string(slot);
    std::string folder, path;
    std::vector<uint8_t> bytes;
    StateFileHeader header;
    if (!slotFile(setIdentity, slot, folder, path).empty() || !readStateFile(path, bytes).ok() ||
        !readStateFileHeader(bytes.data(), bytes.size(), header).ok())
        return info;
    if (header.setIdentity != setIdentity) {
        info.otherSet = true;
        info.label += "   another ROM set";
        return info;
    }
    info.saved = true;
    info.when = saveTimeText(header.savedAt);
    info.label += "   " + info.when;
    info.thumbnailPng = std::move(header.thumbnailPng);
    return info;
}

quelvan::Result restoreStateBackup(const std::string& path) {
    const std::string backup = path + kBackupSuffix;
    std::vector<uint8_t> bytes;
    if (std::string why = readStateFile(backup, bytes); !why.empty()) return {why};
    StateFileHeader header;
    if (std::string why = readStateFileHeader(bytes.data(), bytes.size(), header); !why.empty())
        return {backup + ": " + why};
    return {writeStateFile(path, bytes)};
}
