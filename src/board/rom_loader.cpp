// Loading the ROM set: the program and banked ROMs are copied as they are,
// the graphics ROMs unpacked to one 4-bit pen per byte, upper nibble first.
//
// Only the bytes used are read, from regular files opened read-only. A file
// that is missing, shorter than what is used, not a regular file, or whose
// path does not fit the path buffer fails the load; tn_lastLoadError says
// which and why. What loaded before a failure stays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "board/board.h"

namespace {

constexpr size_t kPathSize = 2048;
constexpr size_t kRomBytes = kRomSet[kProgramRom].bytesUsed;
constexpr size_t kCharRomBytes = kRomSet[kCharRom].bytesUsed;
constexpr size_t kPixelsPerRom = 2 * kRomBytes;
constexpr size_t kMergedPixels = 4 * kPixelsPerRom;
constexpr size_t kCharPixels = 2 * kCharRomBytes;

// The four files from `first` on, unpacked into one array.
uint8_t* mergeFrom(int first) {
    return tn_merge64kRoms(kRomSet[first].name, kRomSet[first + 1].name, kRomSet[first + 2].name,
                           kRomSet[first + 3].name);
}

// The base directory, ending in '/'; every ROM path is it followed by a name.
char _execPath[kPathSize];
char lastError[kPathSize + 128];

using Buffer = std::unique_ptr<uint8_t[]>;

// Records why the load failed; returns false so callers can return it.
__attribute__((format(printf, 1, 2))) bool fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastError, sizeof lastError, format, args);
    va_end(args);
    return false;
}

struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

// Reads the first `size` bytes of `path` into `destination`. O_NONBLOCK keeps
// a FIFO in place of a ROM from blocking the open; regular files ignore it.
bool readFile(const char* path, uint8_t* destination, size_t size) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail("%s: %s", path, std::strerror(errno));
    const FileCloser closer{fd};
    struct stat info;
    if (fstat(fd, &info) != 0) return fail("%s: %s", path, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fail("%s: not a regular file", path);
    if (info.st_size < off_t(size))
        return fail("%s: file too short (%lld of %zu bytes)", path, (long long)info.st_size, size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, destination + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail("%s: %s", path, std::strerror(errno));
        if (got == 0) return fail("%s: file too short (%zu of %zu bytes)", path, done, size);
        done += size_t(got);
    }
    return true;
}

// The first `size` bytes of the ROM `name`, or null after recording why not.
Buffer readRom(const char* name, size_t size) {
    char path[kPathSize];
    const int length = std::snprintf(path, sizeof path, "%s%s", _execPath, name);
    if (length < 0 || size_t(length) >= sizeof path) {
        fail("%s: path too long (%d bytes, at most %zu)", name, length, kPathSize - 1);
        return nullptr;
    }
    Buffer buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) {
        fail("%s: out of memory", path);
        return nullptr;
    }
    if (!readFile(path, buffer.get(), size)) return nullptr;
    return buffer;
}

// Read into a buffer first, so a failed read leaves the destination as it was.
bool copyRom(const char* name, uint8_t* destination) {
    const Buffer rom = readRom(name, kRomBytes);
    if (!rom) return false;
    std::memcpy(destination, rom.get(), kRomBytes);
    return true;
}

void unpackNibbles(const uint8_t* source, size_t bytes, uint8_t* pixels) {
    for (size_t i = 0; i < bytes; ++i) {
        pixels[2 * i] = source[i] >> 4;
        pixels[2 * i + 1] = source[i] & 0x0F;
    }
}

// A second load in the same process replaces the arrays instead of leaking them.
void replace(uint8_t*& slot, uint8_t* fresh) {
    delete[] slot;
    slot = fresh;
}

}  // namespace

uint8_t* chars;
uint8_t* tiles[2];
uint8_t* sprites;

int tn_loadRoms(const char* baseDir) {
    lastError[0] = '\0';
    // A second load starts from no graphics, so that a failure cannot leave
    // arrays of the earlier set beside those of this one.
    tn_freeGraphics();
    const size_t length = std::strlen(baseDir);
    if (length >= sizeof _execPath) return fail("base directory too long (%zu bytes, at most %zu)", length, kPathSize - 1);
    std::memcpy(_execPath, baseDir, length + 1);

    if (!copyRom(kRomSet[kProgramRom].name, main_ram)) return 0;
    if (!copyRom(kRomSet[kBankedRom].name, bank_rom)) return 0;
    if (!tn_loadChars(kRomSet[kCharRom].name)) return 0;
    if (!(sprites = mergeFrom(kFirstSpriteRom))) return 0;
    if (!(tiles[0] = mergeFrom(kFirstUpperTileRom))) return 0;
    if (!(tiles[1] = mergeFrom(kFirstLowerTileRom))) return 0;

    std::memset(WrIOBuffer, 0, sizeof WrIOBuffer);
    return 1;
}

int tn_loadChars(const char* name) {
    const Buffer rom = readRom(name, kCharRomBytes);
    if (!rom) return 0;
    uint8_t* pixels = new (std::nothrow) uint8_t[kCharPixels];
    if (!pixels) return fail("%s: out of memory", name);
    unpackNibbles(rom.get(), kCharRomBytes, pixels);
    replace(chars, pixels);
    return 1;
}

uint8_t* tn_merge64kRoms(const char* name1, const char* name2, const char* name3, const char* name4) {
    const char* names[4] = {name1, name2, name3, name4};
    Buffer roms[4];
    for (int k = 0; k < 4; ++k)
        if (!(roms[k] = readRom(names[k], kRomBytes))) return nullptr;
    uint8_t* pixels = new (std::nothrow) uint8_t[kMergedPixels];
    if (!pixels) {
        fail("%s: out of memory", name1);
        return nullptr;
    }
    for (int k = 0; k < 4; ++k) unpackNibbles(roms[k].get(), kRomBytes, pixels + k * kPixelsPerRom);
    return pixels;
}

const char* tn_lastLoadError() { return lastError; }

void tn_freeGraphics() {
    replace(chars, nullptr);
    replace(sprites, nullptr);
    replace(tiles[0], nullptr);
    replace(tiles[1], nullptr);
}
