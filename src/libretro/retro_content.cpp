#include "libretro/retro_content.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "files/regular_file.h"

namespace quelvan {
namespace {

namespace fs = std::filesystem;

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int setFileNamed(const std::string& leaf) {
    for (int file = 0; file < kRomFiles; ++file)
        if (upper(leaf) == romLeafName(kRomSet[file])) return file;
    return -1;
}

// The folder's files by their names in upper case, each name's files in
// order of their own names (not the folder's order, which may change).
using FolderFiles = std::map<std::string, std::vector<fs::path>>;

FolderFiles folderFiles(const fs::path& folder) {
    FolderFiles files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files[upper(it->path().filename().string())].push_back(it->path());
    for (auto& [name, paths] : files) std::sort(paths.begin(), paths.end());
    return files;
}

// Two files whose names differ in case only: either could be the one meant,
// so neither is taken, as the zip loader takes neither of two such entries.
std::string clashOf(const std::vector<fs::path>& paths) {
    std::string names;
    for (const fs::path& path : paths) names += (names.empty() ? "" : " and ") + path.filename().string();
    return "two files in the folder: " + names;
}

struct LooseSet {
    std::vector<uint8_t> bytes[kRomFiles];
    fs::path paths[kRomFiles];
};

// Reads what the board uses of each file; the loader checks the lengths. A
// name the folder lacks falls back to the set's own spelling, so that the
// open names the missing file.
std::string readLooseSet(const fs::path& folder, LooseSet& set) {
    const FolderFiles found = folderFiles(folder);
    for (int file = 0; file < kRomFiles; ++file) {
        const std::string leaf = romLeafName(kRomSet[file]);
        const auto named = found.find(leaf);
        set.paths[file] = named != found.end() ? named->second.front() : folder / leaf;
        if (named != found.end() && named->second.size() > 1)
            return (folder / leaf).string() + ": " + clashOf(named->second);
        platform::RegularFile in(set.paths[file].string());
        if (!in.ok()) return set.paths[file].string() + ": " + in.problem();
        std::vector<uint8_t>& bytes = set.bytes[file];
        bytes.resize(kRomSet[file].bytesUsed);
        const ssize_t got = in.readUpTo(bytes.data(), bytes.size());
        if (got < 0) return set.paths[file].string() + ": " + std::strerror(errno);
        bytes.resize(size_t(got));
    }
    return {};
}

// The loader names a file handed over as bytes by its name in the set
// ("roms/QV05-6S.ROM: ..."); the user knows it by its path.
std::string withRealPath(const std::string& message, const LooseSet& set) {
    for (int file = 0; file < kRomFiles; ++file) {
        const std::string name = std::string(kRomSet[file].name) + ":";
        if (message.compare(0, name.size(), name) == 0)
            return set.paths[file].string() + message.substr(name.size() - 1);
    }
    return message;
}

Result loadLooseSet(Core& core, const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    auto set = std::make_unique<LooseSet>();
    if (std::string why = readLooseSet(folder, *set); !why.empty()) return Result{std::move(why)};
    RomSetBytes bytes;
    for (int file = 0; file < kRomFiles; ++file) bytes[file] = set->bytes[file];
    Result loaded = core.loadRomSet(bytes);
    if (!loaded.ok()) loaded.message = withRealPath(loaded.message, *set);
    return loaded;
}

// RetroArch's Browse Archive hands over ARCHIVE#ENTRY, the file picked in
// the archive: whichever it is, the set is the archive's. A path that
// names a file as it is, '#' and all, is that file.
std::string archiveOf(const std::string& path) {
    std::error_code error;
    if (fs::exists(path, error)) return path;
    for (size_t mark = path.find('#'); mark != std::string::npos; mark = path.find('#', mark + 1))
        if (fs::is_regular_file(path.substr(0, mark), error)) return path.substr(0, mark);
    return path;
}

}  // namespace

bool isLooseSetFile(const std::string& path) { return setFileNamed(fs::path(path).filename().string()) >= 0; }

Result loadContent(Core& core, const std::string& path) {
    if (path.empty()) return Result{"no content: the core needs a ROM set (a zip archive or one of its files)"};
    if (isLooseSetFile(path)) return loadLooseSet(core, path);
    return core.loadRomSet(archiveOf(path));
}

}  // namespace quelvan
