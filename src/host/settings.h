// The user's settings: named text values that outlive the program. The
// window program keeps them in an INI file in the user's config folder,
// $XDG_CONFIG_HOME/quelvan/quelvan.ini (~/.config/quelvan/quelvan.ini when
// the variable is unset), read once on first use and written whole, through
// a temporary file renamed over the old one, at every change. A link is
// followed as for every file the programs write (files/safe_file.h): the
// file it leads to is read and written, and the link stays. A missing,
// unreadable or garbled file reads as no values (the program's defaults).
// A value written as a list (`a, b` without quotes, which QSettings splits)
// reads joined back as `a, b`; one QSettings reads as another type
// (`@Rect(1 2 3 4)`) reads as that type's name in the same form
// (`@QRect(...)`), which no reader takes. A file that could not be read, is
// no regular file or is larger than 64 KiB is never written over, so what
// it holds is not lost (the window program says so once on standard error). The console backend keeps the
// values in memory only, so tests and tools never touch the user's files.
#pragma once

#include "host/result.h"

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> readSetting(const std::string& key);
// Stores the value and writes the settings; an empty string, or the file
// and the reason it could not be written.
quelvan::Result writeSetting(const std::string& key, const std::string& value);

}  // namespace platform
