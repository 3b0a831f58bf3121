#include "test_roms.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "board/board.h"

namespace {

// Pens 1 and 2 of background palette 0 (palette entries 513 and 514,
// E402-E405) to magenta and green, then spin. Every tile row alternates the
// two pens, so both background layers fill with a fine pattern that shows
// how each emulated pixel is scaled; characters are all pen 0, so the text
// layer lets them show through.
const uint8_t kProgram[] = {
    0xF3,              // di
    0x3E, 0x0F,        // ld a,0x0f      blue 15
    0x32, 0x02, 0xE4,  // ld (0xe402),a
    0x3E, 0xF0,        // ld a,0xf0      red 15, green 0
    0x32, 0x03, 0xE4,  // ld (0xe403),a
    0x3E, 0x0F,        // ld a,0x0f      red 0, green 15
    0x32, 0x05, 0xE4,  // ld (0xe405),a
    0x18, 0xFE,        // jr $
};

// The same colour, then a counter in work RAM that the frame interrupt (mode
// 1, at 0038) steps and shows.
constexpr uint16_t kInterruptEntry = 0x38;
const uint8_t kCountingStart[] = {
    0xF3,              // di
    0x31, 0x00, 0xD0,  // ld sp,0xd000
    0x21, 0x00, 0x00,  // ld hl,0
    0x22, 0x00, 0xC0,  // ld (0xc000),hl
    0xED, 0x56,        // im 1
    0xFB,              // ei
    0x76,              // halt
    0x18, 0xFD,        // jr halt
};
const uint8_t kCountingInterrupt[] = {
    0xF5,              // push af
    0xC5,              // push bc
    0xE5,              // push hl
    0x2A, 0x00, 0xC0,  // ld hl,(0xc000)
    0x23,              // inc hl
    0x22, 0x00, 0xC0,  // ld (0xc000),hl
    0x7D,              // ld a,l
    0xE6, 0x0F,        // and 0x0f
    0x32, 0x02, 0xE4,  // ld (0xe402),a   blue: bits 0-3
    0x7C,              // ld a,h
    0xE6, 0x0F,        // and 0x0f
    0x47,              // ld b,a
    0x7D,              // ld a,l
    0xE6, 0xF0,        // and 0xf0
    0xB0,              // or b
    0x32, 0x03, 0xE4,  // ld (0xe403),a   red: bits 4-7, green: bits 8-11
    0xE1,              // pop hl
    0xC1,              // pop bc
    0xF1,              // pop af
    0xFB,              // ei
    0xED, 0x4D,        // reti
};

// The bright colours, then the frame interrupt (mode 1, at 0038) turns
// three upper background cells to palette 1, which is all black, while
// Button A is held: cells 35 (row 1, column 3), 234 (row 7, column 10) and
// 466 (row 14, column 18), their attributes at DA00 + cell.
const uint8_t kTilesStart[] = {
    0xF3,              // di
    0x3E, 0x0F,        // ld a,0x0f
    0x32, 0x02, 0xE4,  // ld (0xe402),a
    0x3E, 0xF0,        // ld a,0xf0
    0x32, 0x03, 0xE4,  // ld (0xe403),a
    0x3E, 0x0F,        // ld a,0x0f
    0x32, 0x05, 0xE4,  // ld (0xe405),a
    0x31, 0x00, 0xD0,  // ld sp,0xd000
    0xED, 0x56,        // im 1
    0xFB,              // ei
    0x76,              // halt
    0x18, 0xFD,        // jr halt
};
const uint8_t kTilesInterrupt[] = {
    0xF5,              // push af
    0x3A, 0x01, 0xF8,  // ld a,(0xf801)
    0xE6, 0x02,        // and 0x02        Button A
    0x28, 0x0B,        // jr z,done
    0x3E, 0x01,        // ld a,1          palette 1
    0x32, 0x23, 0xDA,  // ld (0xda23),a
    0x32, 0xEA, 0xDA,  // ld (0xdaea),a
    0x32, 0xD2, 0xDB,  // ld (0xdbd2),a
    0xF1,              // done: pop af
    0xFB,              // ei
    0xED, 0x4D,        // reti
};

void placeProgram(std::vector<uint8_t>& bytes, TestProgram program) {
    std::fill(bytes.begin(), bytes.end(), 0);
    if (program == TestProgram::Bright) {
        std::copy(std::begin(kProgram), std::end(kProgram), bytes.begin());
        return;
    }
    const bool counting = program == TestProgram::FrameCounting;
    using Code = std::span<const uint8_t>;
    const Code start = counting ? Code(kCountingStart) : Code(kTilesStart);
    const Code interrupt = counting ? Code(kCountingInterrupt) : Code(kTilesInterrupt);
    std::copy(start.begin(), start.end(), bytes.begin());
    std::copy(interrupt.begin(), interrupt.end(), bytes.begin() + kInterruptEntry);
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

bool writeTestRomSet(const std::string& dir, TestProgram program) {
    const std::filesystem::path base(dir);
    std::filesystem::create_directories(base / "roms");
    bool ok = true;
    for (int file = 0; file < kRomFiles; ++file) {
        // Characters are all pen 0, every tile (and sprite) pens 1 and 2.
        const uint8_t fill = file == kCharRom || file == kBankedRom ? 0x00 : 0x12;
        std::vector<uint8_t> bytes(kRomSet[file].bytesUsed, fill);
        if (file == kProgramRom) placeProgram(bytes, program);
        ok = ok && writeFile(base / kRomSet[file].name, bytes);
    }
    return ok;
}

int shownFrameCount(const unsigned char* rgb) { return (rgb[2] >> 4) | (rgb[0] >> 4) << 4 | (rgb[1] >> 4) << 8; }

std::string makeTempDir(const char* tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("quelvan-") + tag + "-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}
