// Placeholder until the monitor lands.
#include "monitor/monitor.h"

int DasmZ80(char* buffer, int, const uint8_t*) { buffer[0] = 0; return 1; }
void debugger() {}
void debuggerCancel(bool) {}
