/*
 * Opens a path, keeps the descriptor only for a regular file, and closes it on destruction unless
 * release() has handed it over.
 */
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

RegularFile::RegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    // The type is taken from the open descriptor, so it describes the very file that will be read.
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        // Saved before close, which may change errno.
        error_ = errno;
        problem_ = std::strerror(error_);
        if (fd >= 0) ::close(fd);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        problem_ = "not a regular file";
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = info.st_size;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

int RegularFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// A read may return less than asked, so it repeats; a signal's interruption is retried.
ssize_t RegularFile::readUpTo(uint8_t* into, size_t want) {
    size_t done = 0;
    while (done < want) {
        const ssize_t got = ::read(fd_, into + done, want - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return ssize_t(done);
}

}  // namespace platform
