/*
 * Passes each line to one process-wide sink, or prints it with a newline added when that is null.
 */
#include "host/console_lines.h"

#include <cstdio>

namespace quelvan {
namespace {

ConsoleLineSink currentSink = nullptr;

}  // namespace

void setConsoleLineSink(ConsoleLineSink sink) { currentSink = sink; }

void printConsoleLine(const char* line) {
    if (currentSink) return currentSink(line);
    std::printf("%s\n", line);
}

}  // namespace quelvan
