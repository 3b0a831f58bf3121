// The console monitor on arbitrary input: each input becomes the whole of
// standard input (a pipe closed after it), and the monitor is called frame
// after frame until that input has ended, as the emulation thread would.
// Any address or number it is given must stay inside the 64 KB images.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "monitor/console_input.h"
#include "monitor/monitor.h"

namespace {

// A pipe holds 64 KB without a reader; longer inputs are cut to fit.
constexpr size_t kMaxInput = 60000;

bool setUp() {
    // The monitor's output is not what is tested; keep the fuzzer's log readable.
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) std::abort();
    close(null);
    for (int i = 0; i < 65536; ++i) {
        main_ram[i] = uint8_t(i ^ (i >> 8));
        bank_rom[i] = uint8_t(i * 13);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    if (size > kMaxInput) size = kMaxInput;
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    if (write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fds[1]);
    if (dup2(fds[0], 0) < 0) std::abort();
    close(fds[0]);
    resetInput();
    // Every call either reads at least one command or meets the end, so this
    // ends after at most one call per input byte, plus one.
    for (size_t calls = 0; !inputEnded(); ++calls) {
        if (calls > size + 1) std::abort();
        debugger();
    }
    return 0;
}
