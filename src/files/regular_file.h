// A file of the user's read in whole or in part: opened only if it is a
// regular file, and without waiting (O_NONBLOCK, so that a FIFO in its place
// cannot hold the open until someone writes to it). Every reader of a file
// the user names (ROM files and archives, states, key scripts) opens it
// here; each says in its own words what went wrong.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class RegularFile {
public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // False when the file could not be opened or is not a regular file:
    // problem() then says why, error() is the errno (0 for "not a regular
    // file").
    bool ok() const { return fd_ >= 0; }
    const std::string& problem() const { return problem_; }
    int error() const { return error_; }
    int64_t size() const { return size_; }
    int descriptor() const { return fd_; }
    // The descriptor is the caller's from now on (to hand to fdopen).
    int release();

    // Reads until `want` bytes are in or the file ends: the count read, or
    // -1 with errno set on a read error.
    ssize_t readUpTo(uint8_t* into, size_t want);

private:
    int fd_ = -1;
    int64_t size_ = 0;
    int error_ = 0;
    std::string problem_;
};

}  // namespace platform
