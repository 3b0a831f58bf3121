// Console text dialog: tests and tools must never block on a dialog.
#include <cstdio>

#include "toolkit/text_dialog.h"

namespace platform {

void showTextDialog(const std::string& title, const std::vector<std::string>& lines) {
    std::printf("%s\n", title.c_str());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace platform
