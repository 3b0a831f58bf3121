// The user's folders, placed as the XDG base directory rules place them:
// the variable when it holds an absolute path, else a folder under the
// home ($HOME when absolute, else the password database's entry). Every
// place the programs keep or look for the user's files starts here
// (where the ROM set is looked for: files/rom_location.h). Empty
// when there is no home to go by.
#pragma once

#include "host/result.h"

#include <string>

namespace platform {

std::string homeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string dataHome();
// The pictures folder, found as xdg-user-dir finds it, in this order: the
// XDG_PICTURES_DIR variable, the XDG_PICTURES_DIR line of user-dirs.dirs in
// the config folder, else ~/Pictures; a relative path counts as unset.
// Into `folder` (empty when no home folder is known either); an empty
// string, or why it cannot be known: a user-dirs.dirs
// that is there but is no regular file, cannot be read or is larger than
// such a file can be (64 KiB), with its path. That file is read as every
// file of the user's is (files/regular_file.h): a FIFO or /dev/zero in
// its place never holds the window.
quelvan::Result picturesFolder(std::string& folder);

}  // namespace platform
