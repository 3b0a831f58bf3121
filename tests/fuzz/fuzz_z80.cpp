// Arbitrary Z80 code run against the board's real memory map: every data
// access goes through the handler tables (bank switches, the I/O page, video
// and palette RAM), and each run ends with whole frames drawn, so that what
// the program left in video RAM and the scroll registers reaches the layers.
// The input is the program ROM image (up to 64 KB, the rest zero) followed
// by nothing else: the banked ROM is a fixed pattern.
#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "core/frame.h"
#include "video/video.h"

namespace {

uint8_t fuzzChars[65536];
uint8_t fuzzTiles[2][524288];

bool setUp() {
    tn_initZ80();
    for (int i = 0; i < 65536; ++i) bank_rom[i] = uint8_t(i * 7 + (i >> 8));
    for (int i = 0; i < 65536; ++i) fuzzChars[i] = uint8_t(i % 16);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 524288; ++i) fuzzTiles[t][i] = uint8_t((i + t) % 16);
    chars = fuzzChars;
    tiles[0] = fuzzTiles[0];
    tiles[1] = fuzzTiles[1];
    videoRam0 = main_ram + 0xDC00;
    videoRam1 = main_ram + 0xD800;
    videoRam2 = main_ram + 0xD000;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    std::memset(main_ram, 0, sizeof main_ram);
    std::memcpy(main_ram, data, size < sizeof main_ram ? size : sizeof main_ram);
    std::memset(dirtyBuffer, 1, sizeof dirtyBuffer);
    tn_reset();
    // Fewer cycles than a real frame keep each input quick; three frames let
    // an interrupt handler run after the program has enabled interrupts.
    cpucycles_by_frame = 20000;
    for (int frame = 0; frame < 3; ++frame) tn_render({}, false, false, frame);
    cpucycles_by_frame = 126666;
    return 0;
}
