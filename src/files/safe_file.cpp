#include "files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kModeBits = 07777;
// Room for the temporary's dot and suffix within a name's 255 bytes.
constexpr size_t kMaxLeafInTemporary = 200;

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

std::string followLink(const std::string& path, Target& target) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string("a link that leads to no file (") + errnoText() + ")";
    target.path = real;
    std::free(real);
    if (stat(target.path.c_str(), &target.old) != 0) return errnoText();
    if (!S_ISREG(target.old.st_mode)) return "a link to " + notRegular(target.old.st_mode);
    target.exists = true;
    return {};
}

// Finds the file to replace without opening anything; a reason when the
// path names nothing that may be replaced.
std::string resolve(const std::string& path, Target& target) {
    if (path.empty()) return "no file name given";
    if (path.back() == '/') return "the name of a folder, not of a file";
    target.path = path;
    std::string why;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) why = errnoText();
    } else if (S_ISLNK(st.st_mode)) {
        why = followLink(path, target);
    } else if (!S_ISREG(st.st_mode)) {
        why = notRegular(st.st_mode);
    } else {
        target.exists = true;
        target.old = st;
    }
    if (!why.empty()) return why;
    if (target.exists && access(target.path.c_str(), W_OK) != 0) return errnoText();
    splitPath(target);
    return {};
}

// Gives the temporary the old file's owner and mode, fills, flushes and
// syncs it; closes fd in every case.
std::string fill(int fd, const Target& target, const std::function<bool(std::FILE*)>& write) {
    // Only root or the owner's own group can give the old owner back; when
    // not, the new file is the writer's, as a fresh one would be.
    if (target.exists && fchown(fd, target.old.st_uid, target.old.st_gid) != 0) {
    }
    const mode_t mode = target.exists ? target.old.st_mode & kModeBits : kNewFileMode;
    if (fchmod(fd, mode) != 0) {
        const std::string why = errnoText();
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

}  // namespace

std::string checkWritableTarget(const std::string& path) {
    Target target;
    if (std::string why = resolve(path, target); !why.empty()) return why;
    struct stat folder;
    if (stat(target.folder.c_str(), &folder) != 0) return "folder " + target.folder + ": " + errnoText();
    if (!S_ISDIR(folder.st_mode)) return target.folder + " is not a folder";
    if (access(target.folder.c_str(), W_OK | X_OK) != 0) return "folder " + target.folder + ": " + errnoText();
    return {};
}

std::string writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    Target target;
    if (std::string why = resolve(path, target); !why.empty()) return why;
    std::string temporary = target.folder + "/." + target.leaf.substr(0, kMaxLeafInTemporary) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return "cannot create a temporary file in " + target.folder + ": " + errnoText();
    std::string why = fill(fd, target, write);
    if (why.empty() && rename(temporary.c_str(), target.path.c_str()) != 0) why = errnoText();
    if (!why.empty()) {
        unlink(temporary.c_str());
        return why;
    }
    syncFolder(target.folder);
    return {};
}

std::string writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    return writeFileAtomically(path, [&](std::FILE* file) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}

}  // namespace platform
