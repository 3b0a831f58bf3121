// The ROM loader's file system on the desktop: stat, regular files opened
// without waiting (files/regular_file.h) and std::filesystem.
#include "board/rom_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/regular_file.h"

// Answers the ROM loader's questions about a path with POSIX calls and std::filesystem. The kind
// comes from stat, so a symbolic link counts as what it points to; readRomFile opens the path
// itself and does not rely on an earlier romPathKind.
RomPathKind romPathKind(const char* path, int& error) {
    struct stat info;
    if (stat(path, &info) != 0) {
        error = errno;
        return RomPathKind::kMissing;
    }
    if (S_ISREG(info.st_mode)) return RomPathKind::kRegularFile;
    if (S_ISDIR(info.st_mode)) return RomPathKind::kFolder;
    if (S_ISFIFO(info.st_mode)) return RomPathKind::kFifo;
    return S_ISSOCK(info.st_mode) ? RomPathKind::kSocket : RomPathKind::kDevice;
}

bool readRomFile(const char* path, uint8_t* destination, size_t size, int64_t& found, std::string& problem) {
    platform::RegularFile file(path);
    if (!file.ok()) return problem = file.problem(), false;
    found = file.size();
    // A file longer than size passes, and only its first size bytes are read.
    if (file.size() < int64_t(size)) return problem = romShortfall(file.size(), size), false;
    const ssize_t got = file.readUpTo(destination, size);
    if (got < 0) return problem = std::strerror(errno), false;
    // The file can shrink after its size was taken, so the bytes read are counted too.
    if (size_t(got) < size) return problem = romShortfall(got, size), false;
    return true;
}

std::string fromTheRoot(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // From /home/u, "./roms" becomes "/home/u/roms"; if the working folder cannot be had, the path
    // stays relative.
    return error ? path : absolute.lexically_normal().string();
}
