// Screenshots: the picture the window shows, 224x256 and upright, saved as a
// PNG in the user's pictures folder as quelvan-YYYYMMDD-HHMMSS.png (local
// time). The window's F12 calls saveScreenshot from its own thread.
//
// The pictures folder is found as xdg-user-dir finds it, in this order: the
// XDG_PICTURES_DIR variable, the XDG_PICTURES_DIR line of user-dirs.dirs in
// the config folder ($XDG_CONFIG_HOME, else ~/.config), else ~/Pictures. A
// relative path counts as unset. The folder is created when missing.
#pragma once

#include <ctime>
#include <string>

// The pictures folder into `folder` (empty when no home folder is known
// either); an empty string, or why it cannot be known: a user-dirs.dirs
// that is there but is no regular file, cannot be read or is larger than
// such a file can be (64 KiB), with its path. That file is read as every
// file of the user's is (files/regular_file.h): a FIFO or /dev/zero in
// its place never holds the window.
std::string picturesFolder(std::string& folder);

// quelvan-YYYYMMDD-HHMMSS.png for `when`; `copy` above 1 adds -<copy>
// before the extension, for a second picture within the same second.
std::string screenshotName(std::time_t when, int copy = 1);

// Takes the picture at a frame boundary (loop/emulation_loop.h) and
// writes it into the pictures folder under a name no file has yet; `path`
// gets where. An empty string on success, otherwise one line of why with
// the path.
std::string saveScreenshot(std::string& path);
