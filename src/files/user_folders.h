// The user's folders, placed as the XDG base directory rules place them:
// the variable when it holds an absolute path, else a folder under the
// home ($HOME when absolute, else the password database's entry). Every
// place the programs keep or look for the user's files starts here. Empty
// when there is no home to go by.
#pragma once

#include <string>

namespace platform {

std::string homeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string dataHome();

}  // namespace platform
