// The ROM set loader on arbitrary sets: each of the fifteen files is missing,
// a directory, a dangling link, or a regular file of a size the input picks
// (short, exact or longer than what is used), filled from the input. The
// loader must never read past a file's end, crash or leak, and must say
// "loaded" exactly when every file was there and long enough.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"

namespace fs = std::filesystem;

namespace {

enum Kind : uint8_t { kMissing, kDirectory, kDanglingLink, kShort, kExact, kLonger, kKinds };

// The process's own set folder (in memory where /dev/shm exists), removed
// again when the process ends, so runs leave no folder behind.
struct ScratchSet {
    fs::path dir;
    ScratchSet() {
        const fs::path shm = "/dev/shm";
        const fs::path root = fs::exists(shm) ? shm : fs::temp_directory_path();
        dir = root / ("quelvan-fuzz-roms-" + std::to_string(getpid()));
        fs::create_directories(dir / "roms");
    }
    ~ScratchSet() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const fs::path& baseDir() {
    static const ScratchSet set;
    return set.dir;
}

// Writes one file; returns whether the loader may accept it.
bool makeFile(const fs::path& path, Kind kind, size_t used, uint16_t extent, const uint8_t* fill, size_t fillSize) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
    switch (kind) {
    case kMissing:
        return false;
    case kDirectory:
        fs::create_directory(path);
        return false;
    case kDanglingLink:
        fs::create_symlink("nowhere", path);
        return false;
    default:
        break;
    }
    size_t size = kind == kShort ? extent % used : kind == kExact ? used : used + extent;
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = fillSize ? fill[i % fillSize] : uint8_t(i);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(bytes.data(), 1, size, file) != size) std::abort();
    std::fclose(file);
    return kind != kShort;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 3 * kRomFiles;
    if (size < kHeader) return 0;
    bool wholeSet = true;
    for (int f = 0; f < kRomFiles; ++f) {
        const uint8_t* header = data + 3 * f;
        Kind kind = Kind(header[0] % kKinds);
        uint16_t extent = uint16_t(header[1] | header[2] << 8);
        bool accepted =
            makeFile(baseDir() / kRomSet[f].name, kind, kRomSet[f].bytesUsed, extent, data + kHeader, size - kHeader);
        wholeSet = wholeSet && accepted;
    }
    const std::string base = baseDir().string() + "/";
    const int loaded = tn_loadRoms(base.c_str());
    if ((loaded != 0) != wholeSet) std::abort();
    if (!loaded && tn_lastLoadError()[0] == 0) std::abort();
    tn_freeGraphics();
    return 0;
}
