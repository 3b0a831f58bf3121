// A dialog of preformatted text: lines shown as they are, in a fixed-width
// font so that columns line up, with one Ok button; for tables the program
// also prints (File > Rom info). Like an alert it opens over the main
// window and returns when it has been closed.
//
// Which one runs is chosen at link time, as for the alert: the console one
// (quelvan_toolkit_console) writes the title and the lines to standard output; the
// window program's shows a real dialog.
#pragma once

#include <string>
#include <vector>

namespace platform {

void showTextDialog(const std::string& title, const std::vector<std::string>& lines);

}  // namespace platform
