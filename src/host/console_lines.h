// Where the lines of progress go that the board prints as it sets up
// ("[Z80]", "Reseting CPU...Ok"): standard output, unless a front end
// whose host keeps a log of its own (the libretro core inside RetroArch)
// hands them there. One sink for the process, set before the set-up; each
// line comes whole, without its newline.
#pragma once

namespace quelvan {

using ConsoleLineSink = void (*)(const char* line);

// A null sink puts standard output back.
void setConsoleLineSink(ConsoleLineSink sink);

void printConsoleLine(const char* line);

}  // namespace quelvan
