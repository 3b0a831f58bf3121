#include "loop/state_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/state_file.h"
#include "files/regular_file.h"
#include "files/safe_file.h"
#include "files/user_folders.h"

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr const char* kBackupSuffix = ".bak";

std::string failure(const std::string& path, const char* doing, int error) {
    return path + ": " + doing + std::strerror(error);
}

// Keeps the file now at `path` as path.bak: a hard link under a name of our
// own, renamed over the old backup, so that `path` is never missing.
std::string keepBackup(const std::string& path) {
    const std::string backup = path + kBackupSuffix;
    const std::string staging = backup + "." + std::to_string(::getpid()) + ".new";
    ::unlink(staging.c_str());  // a name only this process makes, left over from a crash
    if (::link(path.c_str(), staging.c_str()) == 0) {
        if (::rename(staging.c_str(), backup.c_str()) == 0) return {};
        const int error = errno;
        ::unlink(staging.c_str());
        return failure(backup, "cannot keep the previous state: ", error);
    }
    if (errno == ENOENT) return {};  // nothing to keep
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV)
        return failure(staging, "cannot keep the previous state: ", errno);
    // No hard links here: a copy it is, written as safely as the state.
    std::vector<uint8_t> old;
    if (std::string why = readStateFile(path, old); !why.empty()) return why;
    if (std::string why = platform::writeFileAtomically(backup, old); !why.empty())
        return backup + ": cannot keep the previous state: " + why;
    return {};
}

}  // namespace

// The new state goes in through the safe-write helper. The backup is taken
// once the new bytes are written and before they replace the old file, so a
// backup that cannot be kept fails the save with the old slot untouched.
std::string writeStateFile(const std::string& path, const std::vector<uint8_t>& bytes) {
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

std::string readStateFile(const std::string& path, std::vector<uint8_t>& bytes) {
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

std::string slotFile(const std::string& setIdentity, int slot, std::string& folder, std::string& path) {
    if (slot < 0 || slot >= kStateSlots) return "there is no slot " + std::to_string(slot);
    if (!plainIdentity(setIdentity))
        return "the ROM set's identity \"" + setIdentity + "\" is not 16 letters or digits";
    const std::string home = platform::dataHome();
    if (home.empty()) return "no folder for the states: neither XDG_DATA_HOME nor a home folder is set";
    folder = home + "/quelvan/states/" + setIdentity;
    path = folder + "/slot-" + std::to_string(slot) + ".state";
    return {};
}

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string stateSlotPath(const std::string& setIdentity, int slot, std::string& path) {
    std::string folder, file;
    if (std::string why = slotFile(setIdentity, slot, folder, file); !why.empty()) return why;
    if (std::string why = makeFolders(folder); !why.empty()) return why;
    path = file;
    return {};
}

std::string stateSlotLabel(const std::string& setIdentity, int slot) {
    const std::string digit = std::to_string(slot);
    std::string folder, path;
    std::vector<uint8_t> bytes;
    StateFileHeader header;
    if (!slotFile(setIdentity, slot, folder, path).empty() || !readStateFile(path, bytes).empty() ||
        !readStateFileHeader(bytes.data(), bytes.size(), header).empty())
        return digit;
    const std::time_t when = std::time_t(header.savedAt);
    std::tm local;
    if (!::localtime_r(&when, &local)) return digit;
    char text[48];
    std::snprintf(text, sizeof text, "%s   %d %s %02d:%02d", digit.c_str(), local.tm_mday, kMonths[local.tm_mon],
                  local.tm_hour, local.tm_min);
    return text;
}
