#include "test_roms.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

bool writeTestRomSet(const std::string& dir) {
    const std::filesystem::path base(dir);
    std::filesystem::create_directories(base / "roms");
    bool ok = true;
    for (int file = 0; file < kRomFiles; ++file) {
        // Characters are all pen 0, every tile (and sprite) pens 1 and 2.
        const uint8_t fill = file == kCharRom || file == kBankedRom ? 0x00 : 0x12;
        std::vector<uint8_t> bytes(kRomSet[file].bytesUsed, fill);
        if (file == kProgramRom) {
            std::fill(bytes.begin(), bytes.end(), 0);
            std::copy(std::begin(kProgram), std::end(kProgram), bytes.begin());
        }
        ok = ok && writeFile(base / kRomSet[file].name, bytes);
    }
    return ok;
}

std::string makeTempDir(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("quelvan-") + tag + "-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}
