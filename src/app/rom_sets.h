// Opening ROM sets from the window: what the user chose (a zip archive, a
// folder holding roms/, the roms/ folder itself or a file in it) as the
// path the core loads, the name the title gives the set, and the recent
// sets, the last eight opened, most recent first, kept in the settings
// (recent/0 to recent/7).
#pragma once

#include <string>
#include <vector>

namespace quelvan {

struct RomSetFault;

constexpr int kRecentSets = 8;

// The path Core::loadRomSet takes for what was chosen: a folder with its
// trailing '/', an archive as it is.
std::string romSetBaseFor(const std::string& chosen);
// "demo set" for our demo set, else the archive's file name or the folder's.
std::string romSetTitleName(const std::string& base, bool ourDemoSet);

// What the alert says of a set that was not opened: the set named once,
// then each fault, its file as the set names it, on a line of its own.
std::string romSetFaultsText(const std::string& base, const std::vector<RomSetFault>& faults);

std::vector<std::string> recentSets();
// `base` first, any older mention of it dropped, at most kRecentSets kept.
// A path no settings line can hold (a line break in it) is not kept.
void rememberRecentSet(const std::string& base);

}  // namespace quelvan
