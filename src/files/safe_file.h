// Writing a file for the user so that a failure never loses what was there:
// every file the programs write (pictures, and later settings, save states,
// screenshots) goes through here.
//
// The bytes go to a temporary file in the target's folder, which is flushed,
// synced and renamed over the target; on any failure only that temporary is
// removed, so the old file stays as it was. A target must be absent or a
// regular file (a link is followed to one); a directory, FIFO, device or
// socket is refused without being opened, so nothing blocks on it or is
// truncated. A replaced file keeps its mode; a new one gets 0644.
#pragma once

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
std::string checkWritableTarget(const std::string& path);

// write fills the temporary file and returns false if it could not (errno,
// when set, says why); its FILE* is the helper's, to be left open.
std::string writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write);
std::string writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace platform
