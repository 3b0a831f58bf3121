#include "test_roms.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct RomFile {
    const char* name;
    size_t size;
};

constexpr RomFile kGraphics[] = {
    {"QV02-3H.ROM", 32768},  {"QV06-1C.ROM", 65536},  {"QV07-1D.ROM", 65536},
    {"QV08-1F.ROM", 65536},  {"QV09-1H.ROM", 65536},  {"QV10-1N.ROM", 65536},
    {"QV11-2NA.ROM", 65536}, {"QV12-2NB.ROM", 65536}, {"QV13-3N.ROM", 65536},
    {"QV14-1R.ROM", 65536},  {"QV15-2RA.ROM", 65536}, {"QV16-2RB.ROM", 65536},
    {"QV17-3R.ROM", 65536},
};

// Pen 1 of background palette 0 (palette entry 513, E402-E403) to magenta,
// then spin. Every tile is all pen 1, so both background layers fill with
// it; characters are all pen 0, so the text layer lets them show through.
const uint8_t kProgram[] = {
    0xF3,              // di
    0x3E, 0x0F,        // ld a,0x0f      blue 15
    0x32, 0x02, 0xE4,  // ld (0xe402),a
    0x3E, 0xF0,        // ld a,0xf0      red 15, green 0
    0x32, 0x03, 0xE4,  // ld (0xe403),a
    0x18, 0xFE,        // jr $
};

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

bool writeTestRomSet(const std::string& dir) {
    const std::filesystem::path roms = std::filesystem::path(dir) / "roms";
    std::filesystem::create_directories(roms);
    std::vector<uint8_t> program(65536, 0);
    std::copy(std::begin(kProgram), std::end(kProgram), program.begin());
    bool ok = writeFile(roms / "QV04-5S.ROM", program);
    ok = ok && writeFile(roms / "QV05-6S.ROM", std::vector<uint8_t>(65536, 0));
    for (const RomFile& file : kGraphics) {
        const uint8_t pens = file.size == 32768 ? 0x00 : 0x11;  // characters: pen 0
        ok = ok && writeFile(roms / file.name, std::vector<uint8_t>(file.size, pens));
    }
    return ok;
}

std::string makeTempDir(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("quelvan-") + tag + "-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}
