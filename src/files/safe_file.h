// Writing a file for the user so that a failure never loses what was there:
// every file the programs write (pictures, save states and their backups,
// screenshots) goes through here.
//
// The bytes go to a temporary file in the target's folder, which is flushed,
// synced and renamed over the target; on any failure only that temporary is
// removed, so the old file stays as it was. Temporaries are named
// .<name>.<pid>.<unique>; one that a process which no longer exists left
// behind (killed mid-write) is removed at the next write of that name.
//
// Links are followed, one rule for every file: a link to a regular file
// has that file replaced (the temporary in its folder), so the link stays a
// link; a dangling link has the file it names created, as a shell's
// redirection would, when that file's folder exists. A target that is, or
// leads to, a folder, FIFO, device or socket, and a loop of links, are
// refused without being opened, so nothing blocks on it or is truncated. A
// replaced file keeps its mode; a new one gets 0644.
#pragma once

#include "host/result.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

namespace platform {

// Each returns an empty string on success, otherwise why it failed (the
// caller names the file).

// Whether path could be written now: not empty, absent or a regular file
// the user may write, in a folder the user may write. For a check before
// long work whose result would otherwise be lost.
quelvan::Result checkWritableTarget(const std::string& path);

// Whether writes of the two paths would land in one file: the links each
// leads through followed as a write follows them, then the same file (one
// inode) when both exist, else the same place once the folders' own links
// and dots are taken out. For refusing two outputs of one run that would
// overwrite each other.
bool writeSameFile(const std::string& a, const std::string& b);

// write fills the temporary file and returns false if it could not (errno,
// when set, says why); its FILE* is the helper's, to be left open.
quelvan::Result writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write);
quelvan::Result writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// A file written as it grows, for a recording that must outlive its
// program being killed. It starts as a temporary beside the target, named
// as writeFileAtomically names its own (so a killed run's is removed at the
// next write of that name), with the old file's mode; publish() syncs it
// and renames it over the target once it holds something worth keeping, and
// from then on the target grows in place. Each write reaches the file at
// once, so a kill loses nothing written; sync() makes it last through a
// power cut. Closing leaves a published file as it is and removes a
// temporary that never was.
class GrowingFile {
public:
    GrowingFile() = default;
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    quelvan::Result open(const std::string& path);
    // Cuts the file to `offset` bytes, then writes `bytes` there: a failure
    // midway leaves the file whole up to `offset`.
    quelvan::Result replaceFrom(uint64_t offset, std::span<const uint8_t> bytes);
    quelvan::Result sync();
    quelvan::Result publish();
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool published() const { return published_; }

private:
    int fd_ = -1;
    std::string temporary_;
    std::string target_;  // where a link to the path given leads
    std::string folder_;
    bool published_ = false;
};

// Whether no process has this pid now (another user's counts as there, and
// so does this one): for telling what a killed writer left from what one at
// work is writing.
bool processIsGone(pid_t pid);

}  // namespace platform
