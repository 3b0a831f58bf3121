// What RetroArch hands the libretro core as content, loaded as a ROM set:
// a zip archive of the set (or a directory holding roms/), passed to the
// core as it is, also as ARCHIVE#ENTRY (Browse Archive's pick of one of
// its files, which stands for the archive); or any one of the fifteen
// files of a loose set, which stands for the folder it is in. The folder's
// files are matched by name whatever their case (two whose names differ in
// case only are refused, as in a zip), read here and handed to the core as
// bytes, so the folder may have any name; a failure names the file by its
// real path.
#pragma once

#include <string>

#include "core/core.h"

namespace quelvan {

// Whether `path` names one of the set's fifteen files (by its name alone).
bool isLooseSetFile(const std::string& path);

Result loadContent(Core& core, const std::string& path);

}  // namespace quelvan
