/*
 * Builds the list of places that may hold a ROM set, picks the first that does, and words the
 * outcome for the user. romSearchPlaces fills the list, findRomSet tests it against the disk, and
 * romLocationLine needs both the choice and the same list, so that a failed search can name what
 * was tried.
 */
#include "files/rom_location.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "files/user_folders.h"

namespace {

// The installed demo set relative to the installed programs' folder; the
// build sets it from the install layout (cmake/install_dirs.cmake).
#ifndef QUELVAN_DEMO_FROM_BINDIR
#error "QUELVAN_DEMO_FROM_BINDIR: the demo archive's path from the programs' folder"
#endif
constexpr const char* kDemoFromPrograms = QUELVAN_DEMO_FROM_BINDIR;
constexpr const char* kDataSubfolder = "/quelvan";
constexpr const char* kRomsFolder = "roms/";
constexpr const char* kUserArchive = "roms.zip";

// An empty folder stays empty: adding a slash would turn an unknown folder into the root.
std::string withSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// stat follows links, so a link to a folder counts as one.
bool isFolder(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Anything there but a folder: the loader names what is wrong with it.
bool isThere(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Works on the text alone, without looking at the disk: "/opt/q/bin/../share/x.zip" becomes
// "/opt/q/share/x.zip".
std::string normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

}  // namespace

namespace quelvan {

std::string runningProgramFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "" : self.parent_path().string();
}

RomSearchPlaces romSearchPlaces(const std::string& programFolder) {
    RomSearchPlaces places;
    places.programFolder = programFolder.empty() ? runningProgramFolder() : programFolder;
    const std::string data = platform::dataHome();
    if (!data.empty()) places.userFolder = data + kDataSubfolder;
    if (!places.programFolder.empty())
        places.installedDemo = normal(withSlash(places.programFolder) + kDemoFromPrograms);
    return places;
}

RomLocation findRomSet(const RomSearchPlaces& places) {
    const std::string program = withSlash(places.programFolder);
    const std::string user = withSlash(places.userFolder);
    // The test for an empty field is needed because "roms/" alone would be looked up in the
    // current directory.
    if (!places.programFolder.empty() && isFolder(program + kRomsFolder)) return {RomPlace::kBesideProgram, program};
    if (!places.userFolder.empty() && isFolder(user + kRomsFolder)) return {RomPlace::kUserFolder, user};
    // Reached only without a roms/ folder, so the folder wins when both are present. A folder
    // named roms.zip is passed over.
    if (!places.userFolder.empty() && isThere(user + kUserArchive))
        return {RomPlace::kUserArchive, user + kUserArchive};
    if (isThere(places.installedDemo)) return {RomPlace::kInstalledDemo, places.installedDemo};
    return {RomPlace::kNowhere, program};
}

std::string romLocationLine(const RomLocation& location, const RomSearchPlaces& places) {
    const std::string user = withSlash(places.userFolder);
    switch (location.place) {
    case RomPlace::kBesideProgram:
        // For the two folder places the path stops before roms/, so it is added here; for the
        // archives the path is already complete.
        return "Set from: " + location.path + kRomsFolder + " (beside the program)";
    case RomPlace::kUserFolder:
        return "Set from: " + location.path + kRomsFolder + " (the user's data folder)";
    case RomPlace::kUserArchive:
        return "Set from: " + location.path + " (the user's data folder)";
    case RomPlace::kInstalledDemo:
        return "Set from: " + location.path + " (the installed demo set)";
    case RomPlace::kNowhere:
        break;
    }
    // Lists the places in search order, leaving out the user's folder and the demo when their
    // fields are empty, as they were not searched.
    std::string looked = "Set from: none found; looked for " + withSlash(places.programFolder) + kRomsFolder;
    if (!places.userFolder.empty()) looked += ", " + user + kRomsFolder + ", " + user + kUserArchive;
    if (!places.installedDemo.empty()) looked += ", " + places.installedDemo;
    return looked;
}

}  // namespace quelvan
