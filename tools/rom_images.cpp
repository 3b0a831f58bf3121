// Laying out and writing a ROM set (see rom_images.h).
#include "rom_images.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include <zip.h>

#include "files/safe_file.h"

namespace quelvan::romkit {

namespace {

constexpr int kChipBytes = int(kRomSet[kProgramRom].bytesUsed);  // every chip but the characters'
constexpr int kCharsUsed = int(kRomSet[kCharRom].bytesUsed);
constexpr int kQuarterSide = kTileSide / 2;
constexpr int kQuarterPens = kQuarterSide * kQuarterSide;
constexpr time_t kEntryTime = 946684800;  // 2000-01-01, the archive's entries
constexpr int kDeflateLevel = 9;

static_assert(kCharRomBytes == kCharsUsed, "the character ROM holds 1024 characters");
static_assert(kLayerTileBytes == kRomsPerGroup * kChipBytes, "a layer's tiles fill its four chips");

Result fitted(const char* what, const std::vector<uint8_t>& part, size_t room, std::vector<uint8_t>& out) {
    if (part.size() > room)
        return std::string(what) + ": " + std::to_string(part.size()) + " bytes, more than the " +
               std::to_string(room) + " it has room for";
    out = part;
    out.resize(room, 0);
    return {};
}

// Tile n of a layer lies in its chip n / 512.
void cutIntoChips(const std::vector<uint8_t>& tiles, int firstChip, RomImages& set) {
    for (int chip = 0; chip < kRomsPerGroup; ++chip) {
        const auto from = tiles.begin() + ptrdiff_t(chip) * kChipBytes;
        set[firstChip + chip].assign(from, from + kChipBytes);
    }
}

}  // namespace

// Pixel (x, y) in the hardware's order is the upright pixel at column
// side - 1 - y of row x.
void storeChar(std::vector<uint8_t>& pens, int number, const Square& cell) {
    for (int y = 0; y < kCharSide; ++y)
        for (int x = 0; x < kCharSide; ++x)
            pens[size_t(number) * kCharPens + y * kCharSide + x] = cell.at(kCharSide - 1 - y, x);
}

void storeTile(std::vector<uint8_t>& pens, int number, const Square& tile) {
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x) {
            const int q = (y / kQuarterSide) * 2 + x / kQuarterSide;
            const size_t at =
                size_t(number) * kTilePens + q * kQuarterPens + (y % kQuarterSide) * kQuarterSide + x % kQuarterSide;
            pens[at] = tile.at(kTileSide - 1 - y, x);
        }
}

std::vector<uint8_t> packed(const uint8_t* pens, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(pens[2 * i] << 4 | (pens[2 * i + 1] & 0x0F));
    return out;
}

Result layOutSet(const SetParts& parts, RomImages& set) {
    // The program ROM is copied whole into the address space: its bytes
    // past the code area are the RAM's first contents, kept at zero.
    if (Result why = fitted("the program", parts.code, kCodeArea, set[kProgramRom]); !why.ok()) return why;
    set[kProgramRom].resize(kChipBytes, 0);
    if (Result why = fitted("the bank data", parts.banks, kBankedRomBytes, set[kBankedRom]); !why.ok()) return why;
    if (Result why = fitted("the characters", parts.chars, kCharRomBytes, set[kCharRom]); !why.ok()) return why;
    std::vector<uint8_t> tiles;
    if (Result why = fitted("the upper layer's tiles", parts.upper, kLayerTileBytes, tiles); !why.ok()) return why;
    cutIntoChips(tiles, kFirstUpperTileRom, set);
    if (Result why = fitted("the lower layer's tiles", parts.lower, kLayerTileBytes, tiles); !why.ok()) return why;
    cutIntoChips(tiles, kFirstLowerTileRom, set);
    for (int chip = 0; chip < kRomsPerGroup; ++chip) set[kFirstSpriteRom + chip].assign(kChipBytes, 0);
    return {};
}

Result writeOutput(const std::string& path, std::span<const uint8_t> bytes) {
    const Result why = platform::writeFileAtomically(path, bytes);
    return why.ok() ? why : Result(path + ": cannot write: " + why.message);
}

Result writeSetFiles(const std::string& folder, const RomImages& set) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return folder + ": " + error.message();
    for (int file = 0; file < kRomFiles; ++file) {
        const std::string path = (std::filesystem::path(folder) / romLeafName(kRomSet[file])).string();
        if (Result why = writeOutput(path, set[file]); !why.ok()) return why;
    }
    return {};
}

// libzip writes the archive beside the target and renames it into place
// when it closes, so a failure leaves an old archive as it was.
Result writeSetArchive(const std::string& path, const RomImages& set) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return path + ": cannot create the archive";
    for (int file = 0; file < kRomFiles; ++file) {
        zip_source_t* source = zip_source_buffer(archive, set[file].data(), set[file].size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, romLeafName(kRomSet[file]), source, 0) : -1;
        if (index < 0) {
            zip_source_free(source);
            const std::string why = zip_strerror(archive);
            zip_discard(archive);
            return path + ": " + why;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel);
        zip_file_set_mtime(archive, zip_uint64_t(index), kEntryTime, 0);
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        return path + ": " + why;
    }
    return {};
}

}  // namespace quelvan::romkit
