// Where the programs look for the ROM set when no --roms names one. In
// order: roms/ beside the program (so that a build folder runs as it is),
// the user's own set in $XDG_DATA_HOME/quelvan/ (a roms/ folder of the
// fifteen files, or roms.zip), then the demo set installed with the program
// (share/quelvan/demo-roms.zip, found from the program's own folder, so an
// installed tree works wherever its prefix is). The first place that holds
// something is taken, whole or not: a damaged set of the user's is reported
// by the load rather than passed over for the demo. The window and the
// runner both ask here, and --rom-info says which place was taken.
#pragma once

#include <string>

namespace quelvan {

enum class RomPlace {
    kBesideProgram,  // roms/ in the program's folder
    kUserFolder,     // $XDG_DATA_HOME/quelvan/roms/
    kUserArchive,    // $XDG_DATA_HOME/quelvan/roms.zip
    kInstalledDemo,  // the demo archive installed with the program
    kNowhere,        // none of them: the load then fails on roms/ beside the program
};

struct RomLocation {
    RomPlace place = RomPlace::kNowhere;
    // What the ROM loader takes: a folder holding roms/ (ending in '/') or
    // an archive.
    std::string path;
};

// The places searched, filled from the environment by romSearchPlaces or
// by a test. An empty field is not searched.
struct RomSearchPlaces {
    std::string programFolder;  // the program's folder, with or without a trailing '/'
    std::string userFolder;     // $XDG_DATA_HOME/quelvan
    std::string installedDemo;  // the demo archive of the installed tree
};

// The places for a program in `programFolder`; an empty one means the
// folder this process was started from (/proc/self/exe), as for a program
// found through PATH.
RomSearchPlaces romSearchPlaces(const std::string& programFolder);
RomLocation findRomSet(const RomSearchPlaces& places);
// One line for Rom info: "Set from: <path> (<which place>)", or what was
// looked for when nothing was found.
std::string romLocationLine(const RomLocation& location, const RomSearchPlaces& places);
// The folder of this process's executable; empty when it cannot be read.
std::string runningProgramFolder();

}  // namespace quelvan
