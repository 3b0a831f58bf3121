// DasmZ80 on arbitrary bytes at any address of a 64 KB image: the text must
// fit the 19-byte buffer the monitor hands it, the length must be 1-4, and
// nothing outside the image may be read (AddressSanitizer sees to that:
// the image is exactly 65536 bytes on the heap).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "monitor/dasm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int pc = data[0] | (data[1] << 8);
    auto image = std::make_unique<uint8_t[]>(65536);
    std::memset(image.get(), 0, 65536);
    // The instruction bytes go at pc and wrap round the top of the image.
    for (size_t i = 2; i < size && i < 2 + 65536; ++i) image[(pc + i - 2) & 0xFFFF] = data[i];

    char buffer[19];
    std::memset(buffer, 'x', sizeof buffer);
    const int length = DasmZ80(buffer, pc, image.get());
    if (length < 1 || length > 4) std::abort();
    if (std::memchr(buffer, 0, sizeof buffer) == nullptr) std::abort();
    return 0;
}
