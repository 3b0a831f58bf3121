#include "files/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kModeBits = 07777;
// Room for the temporary's dot and suffix within a name's 255 bytes.
constexpr size_t kMaxLeafInTemporary = 200;
// What mkostemp puts in place of its XXXXXX: letters and digits.
constexpr size_t kUniqueLength = 6;
// As many links in a row as the kernel follows in one path.
constexpr int kMostLinks = 40;

// The file to replace: the path given, or where its link leads.
struct Target {
    std::string path;
    std::string folder;
    std::string leaf;
    bool exists = false;
    struct stat old {};
};

std::string errnoText() { return std::strerror(errno); }

std::string notRegular(mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "something";
    return std::string(kind) + ", not a regular file";
}

void splitPath(Target& target) {
    const size_t slash = target.path.rfind('/');
    target.leaf = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
    target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
}

// Where the link at `path` leads, a relative target taken from the link's
// own folder as the kernel takes it.
std::string linkTarget(const std::string& path, std::string& next) {
    std::string text(PATH_MAX, '\0');
    const ssize_t got = readlink(path.c_str(), text.data(), text.size());
    if (got < 0) return errnoText();
    if (size_t(got) == text.size()) return std::strerror(ENAMETOOLONG);
    text.resize(size_t(got));
    const size_t slash = path.rfind('/');
    next = text[0] == '/' || slash == std::string::npos ? text : path.substr(0, slash + 1) + text;
    return {};
}

// A dangling link makes a new file where it leads, as a shell's redirection
// would, but only in a folder that is there: nothing else is created.
std::string checkNewFileOfLink(Target& target) {
    splitPath(target);
    struct stat folder;
    if (stat(target.folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return "a link to " + target.path + ", in a folder that does not exist";
    return {};
}

// Finds the file to replace without opening anything, following links to
// it one by one; a reason when the path names nothing that may be replaced.
std::string resolve(const std::string& path, Target& target) {
    if (path.empty()) return "no file name given";
    if (path.back() == '/') return "the name of a folder, not of a file";
    target.path = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(target.path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errnoText();
            if (links > 0)
                if (std::string why = checkNewFileOfLink(target); !why.empty()) return why;
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == kMostLinks) return "a loop of links, or more than " + std::to_string(kMostLinks) + " in a row";
            std::string next;
            if (std::string why = linkTarget(target.path, next); !why.empty()) return why;
            target.path = std::move(next);
            continue;
        }
        if (!S_ISREG(st.st_mode)) return (links > 0 ? "a link to " : "") + notRegular(st.st_mode);
        target.exists = true;
        target.old = st;
        break;
    }
    if (target.exists && access(target.path.c_str(), W_OK) != 0) return errnoText();
    splitPath(target);
    return {};
}

// Gives the temporary the old file's owner and mode.
std::string takeOldOwnerAndMode(int fd, const Target& target) {
    // Only root or the owner's own group can give the old owner back; when
    // not, the new file is the writer's, as a fresh one would be.
    if (target.exists && fchown(fd, target.old.st_uid, target.old.st_gid) != 0) {
    }
    const mode_t mode = target.exists ? target.old.st_mode & kModeBits : kNewFileMode;
    return fchmod(fd, mode) == 0 ? std::string() : errnoText();
}

// Gives the temporary the old file's owner and mode, fills, flushes and
// syncs it; closes fd in every case.
std::string fill(int fd, const Target& target, const std::function<bool(std::FILE*)>& write) {
    if (std::string why = takeOldOwnerAndMode(fd, target); !why.empty()) {
        close(fd);
        return why;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const std::string why = errnoText();
        close(fd);
        return why;
    }
    errno = 0;
    std::string why;
    if (!write(file)) why = errno ? errnoText() : "the data could not be written";
    if (why.empty() && (std::fflush(file) != 0 || std::ferror(file))) why = errnoText();
    if (why.empty() && fsync(fileno(file)) != 0) why = errnoText();
    if (std::fclose(file) != 0 && why.empty()) why = errnoText();
    return why;
}

// Makes the rename itself last. Some file systems cannot sync a folder;
// the file is in place either way, so this is not a failure.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (fsync(fd) != 0) {
    }
    close(fd);
}

// Temporaries are named .<leaf>.<pid>.<unique>, so that one left by a
// process that was killed can be told from one still being written.
std::string temporaryPrefix(const std::string& leaf) { return "." + leaf.substr(0, kMaxLeafInTemporary) + "."; }

bool allLetterOrDigit(const char* text) {
    for (; *text; ++text)
        if (!((*text >= '0' && *text <= '9') || (*text >= 'a' && *text <= 'z') || (*text >= 'A' && *text <= 'Z')))
            return false;
    return true;
}

// The pid in a name made by temporaryPrefix, or 0 when it is not one.
pid_t ownerOfTemporary(const char* name, const std::string& prefix) {
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char* digits = name + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *digits < '0' || *digits > '9' || errno != 0 || pid <= 0 || pid > INT_MAX) return 0;
    if (*end != '.' || std::strlen(end + 1) != kUniqueLength || !allLetterOrDigit(end + 1)) return 0;
    return pid_t(pid);
}

// Removes the temporaries for this leaf that a process which no longer
// exists left behind (killed mid-write); nothing else in the folder is
// touched. A folder that cannot be listed is no failure: the write says
// what is wrong with it.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    const int dirFd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        const pid_t owner = ownerOfTemporary(entry->d_name, prefix);
        struct stat st;
        if (owner == 0 || !processIsGone(owner)) continue;
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(listing);
}

// A new temporary beside the target, what killed writers left of the name
// removed first; -1 and why when none can be made.
int makeTemporary(const Target& target, std::string& temporary, std::string& why) {
    const std::string prefix = temporaryPrefix(target.leaf);
    removeStaleTemporaries(target.folder, prefix);
    temporary = target.folder + "/" + prefix + std::to_string(getpid()) + "." + std::string(kUniqueLength, 'X');
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) why = "cannot create a temporary file in " + target.folder + ": " + errnoText();
    return fd;
}

}  // namespace

bool processIsGone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

quelvan::Result checkWritableTarget(const std::string& path) {
    Target target;
    if (std::string why = resolve(path, target); !why.empty()) return why;
    struct stat folder;
    if (stat(target.folder.c_str(), &folder) != 0) return "folder " + target.folder + ": " + errnoText();
    if (!S_ISDIR(folder.st_mode)) return target.folder + " is not a folder";
    if (access(target.folder.c_str(), W_OK | X_OK) != 0) return "folder " + target.folder + ": " + errnoText();
    return {};
}

bool writeSameFile(const std::string& a, const std::string& b) {
    Target first, second;
    if (!resolve(a, first).empty() || !resolve(b, second).empty()) return a == b;
    if (first.exists && second.exists)
        return first.old.st_dev == second.old.st_dev && first.old.st_ino == second.old.st_ino;
    std::error_code error;
    const std::filesystem::path one = std::filesystem::weakly_canonical(first.path, error);
    if (error) return first.path == second.path;
    const std::filesystem::path other = std::filesystem::weakly_canonical(second.path, error);
    return error ? first.path == second.path : one == other;
}

quelvan::Result writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    Target target;
    if (std::string why = resolve(path, target); !why.empty()) return why;
    std::string temporary, why;
    const int fd = makeTemporary(target, temporary, why);
    if (fd < 0) return why;
    why = fill(fd, target, write);
    if (why.empty() && rename(temporary.c_str(), target.path.c_str()) != 0) why = errnoText();
    if (!why.empty()) {
        unlink(temporary.c_str());
        return why;
    }
    syncFolder(target.folder);
    return {};
}

GrowingFile::~GrowingFile() { close(); }

quelvan::Result GrowingFile::open(const std::string& path) {
    close();
    Target target;
    if (std::string why = resolve(path, target); !why.empty()) return why;
    std::string temporary, why;
    const int fd = makeTemporary(target, temporary, why);
    if (fd < 0) return why;
    if (why = takeOldOwnerAndMode(fd, target); !why.empty()) {
        ::close(fd);
        unlink(temporary.c_str());
        return why;
    }
    fd_ = fd;
    temporary_ = std::move(temporary);
    target_ = target.path;
    folder_ = target.folder;
    published_ = false;
    return {};
}

quelvan::Result GrowingFile::replaceFrom(uint64_t offset, std::span<const uint8_t> bytes) {
    if (fd_ < 0) return "the file is not open";
    if (ftruncate(fd_, off_t(offset)) != 0) return errnoText();
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const std::string why = wrote < 0 ? errnoText() : "nothing could be written";
            // What was cut short goes, so the file ends on whole data.
            if (ftruncate(fd_, off_t(offset)) != 0) {
            }
            return why;
        }
        done += size_t(wrote);
    }
    return {};
}

quelvan::Result GrowingFile::sync() {
    if (fd_ < 0) return "the file is not open";
    return fdatasync(fd_) == 0 ? quelvan::Result{} : quelvan::Result{errnoText()};
}

quelvan::Result GrowingFile::publish() {
    if (fd_ < 0) return "the file is not open";
    if (published_) return {};
    if (fsync(fd_) != 0) return errnoText();
    if (rename(temporary_.c_str(), target_.c_str()) != 0) return errnoText();
    syncFolder(folder_);
    published_ = true;
    return {};
}

void GrowingFile::close() {
    if (fd_ < 0) return;
    // What a published file holds is the user's by now: it outlasts a power
    // cut as far as it can.
    if (published_ && fdatasync(fd_) != 0) {
    }
    ::close(fd_);
    fd_ = -1;
    if (!published_) unlink(temporary_.c_str());
}

quelvan::Result writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    return writeFileAtomically(path, [&](std::FILE* file) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}

}  // namespace platform
