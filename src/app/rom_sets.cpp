/*
 * Turns a path the user picked into the base path a ROM set is loaded from, words the title and
 * the failure text for a set, and keeps the recent list in the settings. The list has no copy in
 * memory: a change reads the entries, reorders them and writes them all back.
 */
#include "app/rom_sets.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/core.h"
#include "host/settings.h"

namespace quelvan {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRomsFolder = "roms";

std::string recentKey(int index) { return "recent/" + std::to_string(index); }

std::string asFolder(const fs::path& folder) {
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace

std::string romSetBaseFor(const std::string& chosen) {
    std::error_code error;
    const fs::path path = fs::path(chosen).lexically_normal();
    // A path ending in '/' has an empty file name, so its parent is taken: "/sets/roms/" becomes
    // "/sets/roms" and can be compared by name.
    const fs::path plain = path.has_filename() ? path : path.parent_path();
    if (fs::is_directory(plain, error)) {
        // A folder named roms that itself holds a roms folder is a set of its own; without one it
        // gives its parent, so "/sets/roms" gives "/sets/".
        if (plain.filename() == kRomsFolder && !fs::is_directory(plain / kRomsFolder, error))
            return asFolder(plain.parent_path());
        return asFolder(plain);
    }
    // A file in the roms/ folder of a set stands for that set.
    if (plain.parent_path().filename() == kRomsFolder) return asFolder(plain.parent_path().parent_path());
    return plain.string();
}

std::string romSetTitleName(const std::string& base, bool ourDemoSet) {
    if (ourDemoSet) return "demo set";
    fs::path path(base);
    if (!path.has_filename()) path = path.parent_path();
    return path.filename().string();
}

std::string romSetFaultsText(const std::string& base, const std::vector<RomSetFault>& faults) {
    std::string text = "The ROM set " + base + " was not opened:";
    for (const RomSetFault& fault : faults) text += "\n" + (fault.file.empty() ? "" : fault.file + ": ") + fault.reason;
    return text;
}

std::vector<std::string> recentSets() {
    std::vector<std::string> sets;
    for (int i = 0; i < kRecentSets; ++i)
        if (auto value = platform::readSetting(recentKey(i)); value && !value->empty()) sets.push_back(*value);
    return sets;
}

void rememberRecentSet(const std::string& base) {
    if (base.empty() || base.find_first_of("\r\n") != std::string::npos) return;
    std::vector<std::string> sets = recentSets();
    // Dropping the old mention before inserting keeps each path once: A, B, C with C opened again
    // becomes C, A, B.
    sets.erase(std::remove(sets.begin(), sets.end(), base), sets.end());
    sets.insert(sets.begin(), base);
    sets.resize(std::min<size_t>(sets.size(), kRecentSets));
    // Unused entries are written as empty text, which recentSets skips. A failed write stops the
    // loop with the earlier entries already changed.
    for (int i = 0; i < kRecentSets; ++i) {
        const std::string value = i < int(sets.size()) ? sets[size_t(i)] : std::string();
        if (std::string why = platform::writeSetting(recentKey(i), value); !why.empty()) {
            std::fprintf(stderr, "quelvan: the recent sets were not kept: %s\n", why.c_str());
            return;
        }
    }
}

}  // namespace quelvan
