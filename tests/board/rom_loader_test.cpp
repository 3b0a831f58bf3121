// Loading the ROM set from fixture files: what lands where, nibble order,
// character and tile layout, path joining, and every way a load fails
// (ending in the alert, with what loaded before the failure kept).
#include <fcntl.h>
#include <sys/stat.h>

#include "board/rom_info.h"
#include "board_fixture.h"

namespace board_test {
namespace {

// Compared with the whole of stdout both when the load works and when it fails, so the ROM load
// may print nothing here and a failure may not cut this text short.
const std::string kInitText =
    "[Z80]\n\tZ80 at 7.600000 Mhz\n\t60 maximum fps\n\tInitializing z80 memory and io mapping...Ok\n"
    "\tReseting CPU...Ok\n";
// The reason goes to standard error, then the console alert shows it below its text.
std::string alertText(const std::string& reason) {
    // The reason is expected twice, once on its own line and once under the alert's text; a change
    // to either output fails every case that goes through failedInitProblems.
    return reason + "\nFATAL ERROR!!! ROM LOAD ERROR\n" + reason + "\n";
}

// Destinations in load order; a failure in a file leaves the ones before its own filled.
enum Loaded { kNothing, kMainRam, kBankRom, kCharsArray, kSpritesArray, kUpperTiles, kEverything };

// The first three files fill one destination each, so the file number is itself the count of
// destinations filled before it. After them four files share an array, which counts only once all
// four are in: a failure in file 4, the second sprite file, still gives kCharsArray.
Loaded loadedBefore(int file) {
    if (file < kFirstSprite) return Loaded(file);
    if (file < kFirstUpperTile) return kCharsArray;
    if (file < kFirstLowerTile) return kSpritesArray;
    return kUpperTiles;
}

// Joins the pixels of four consecutive files in set order. Each file gives 131072 pixels, or 512
// tiles of 256, so tile 1024 starts at pixel 262144, where the third file begins.
std::vector<uint8_t> merged(int first) {
    std::vector<uint8_t> pixels;
    for (int file = first; file < first + 4; ++file) {
        const std::vector<uint8_t> part = unpacked(file);
        pixels.insert(pixels.end(), part.begin(), part.end());
    }
    return pixels;
}

// Compares each destination with the fixture or with its untouched state;
// returns the differences, one per line.
std::string stateProblems(Loaded loaded) {
    std::string problems;
    // For main_ram and bank_rom, which exist whether or not anything loaded: an unfilled one must
    // still hold `untouched` in all its 65536 bytes. That works only if resetBoardState ran before
    // the load under test.
    auto check = [&](const char* what, bool filled, const uint8_t* actual, const std::vector<uint8_t>& expected,
                     uint8_t untouched) {
        if (filled) {
            // The null test comes first, so that an array which was never allocated is reported as
            // a difference instead of crashing memcmp.
            if (!actual || std::memcmp(actual, expected.data(), expected.size()) != 0)
                problems += std::string(what) + " does not hold the ROM\n";
        } else if (actual && std::any_of(actual, actual + 65536, [&](uint8_t b) { return b != untouched; })) {
            problems += std::string(what) + " was changed\n";
        }
    };
    // For the graphics arrays, which are allocated by the load: an unfilled one must be null, not
    // merely blank. The 0 handed to check is not looked at, since `filled` is true there.
    auto array = [&](const char* what, bool filled, const uint8_t* actual, const std::vector<uint8_t>& expected) {
        if (!filled && actual) problems += std::string(what) + " is not null\n";
        if (filled) check(what, true, actual, expected, 0);
    };
    // The comparisons with >= rely on Loaded listing the destinations in load order; a new
    // destination has to be put at its place in the enum and given a line here.
    check("main_ram", loaded >= kMainRam, main_ram, romImage(kProgram, 65536), kRamSentinel);
    check("bank_rom", loaded >= kBankRom, bank_rom, romImage(kBanked, 65536), kRamSentinel);
    array("chars", loaded >= kCharsArray, chars, unpacked(kChars));
    array("sprites", loaded >= kSpritesArray, sprites, merged(kFirstSprite));
    array("tiles[0]", loaded >= kUpperTiles, tiles[0], merged(kFirstUpperTile));
    array("tiles[1]", loaded >= kEverything, tiles[1], merged(kFirstLowerTile));
    // Both extremes are worked out because a partly cleared buffer is neither: it is wrong after a
    // full load, which must zero all 256 latches, and after a failed one, which must leave them
    // all alone.
    const bool cleared = std::all_of(WrIOBuffer, WrIOBuffer + 256, [](uint8_t b) { return b == 0; });
    const bool kept = std::all_of(WrIOBuffer, WrIOBuffer + 256, [](uint8_t b) { return b == kLatchSentinel; });
    if (loaded == kEverything ? !cleared : !kept) problems += "WrIOBuffer is wrong\n";
    return problems;
}

// Runs the start-up load and returns what differs from a failure at the
// file after `loaded` for `reason`.
std::string failedInitProblems(const std::string& base, Loaded loaded, const std::string& reason) {
    // Both captures are ended right after tn_init, before anything else can print. GoogleTest
    // allows one capture per stream at a time, so returning early between start and end would
    // break the next test that captures.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = tn_init(base.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    std::string problems = stateProblems(loaded);
    // tn_init returns 0 even when the load fails, so the failure shows only in stderr, in
    // tn_lastLoadError and in the state of the board.
    if (result != 0) problems += "tn_init returned " + std::to_string(result) + "\n";
    if (out != kInitText) problems += "stdout: " + out + "\n";
    if (err != alertText(reason)) problems += "stderr: " + err + "\n";
    if (tn_lastLoadError() != reason) problems += std::string("error: ") + tn_lastLoadError() + "\n";
    if (videoRam0 || videoRam1 || videoRam2) problems += "video RAM views set\n";
    return problems;
}

// GoogleTest builds a new fixture object for each test, so a test may damage, replace or delete
// files in `roms` without affecting the others.
class RomLoad : public testing::Test {
protected:
    void SetUp() override { resetBoardState(); }
    void TearDown() override { tn_freeGraphics(); }
    RomSetDir roms;
};

TEST_F(RomLoad, FillsEveryDestinationAndClearsTheLatches) {
    ASSERT_EQ(tn_loadRoms("/apps/emu/"), 0);  // leaves an error behind
    resetBoardState();
    EXPECT_EQ(tn_loadRoms(roms.base().c_str()), 1);
    EXPECT_EQ(stateProblems(kEverything), "");
    EXPECT_STREQ(tn_lastLoadError(), "");
}

TEST_F(RomLoad, InitSetsUpTheBoard) {
    // The palette and the dirty flags start with values that init must change, so a fill that
    // never ran is noticed. Only the first 512 of the 1024 colours may be zeroed; the upper half
    // has to keep 0x1234.
    std::fill_n(dynamicPalette, 1024, pixel_t(0x1234));
    std::memset(dirtyBuffer, 0, sizeof dirtyBuffer);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(tn_init(roms.base().c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kInitText);
    EXPECT_EQ(stateProblems(kEverything), "");
    // The video RAM views point into main_ram and own no memory, so what the CPU writes at 0xD000,
    // 0xD800 or 0xDC00 is what they show.
    EXPECT_EQ(videoRam0, main_ram + 0xDC00);
    EXPECT_EQ(videoRam1, main_ram + 0xD800);
    EXPECT_EQ(videoRam2, main_ram + 0xD000);
    EXPECT_TRUE(std::all_of(dynamicPalette, dynamicPalette + 512, [](pixel_t p) { return p == 0; }));
    EXPECT_TRUE(std::all_of(dynamicPalette + 512, dynamicPalette + 1024, [](pixel_t p) { return p == 0x1234; }));
    EXPECT_TRUE(std::all_of(dirtyBuffer, dirtyBuffer + sizeof dirtyBuffer, [](uint8_t f) { return f == 1; }));
    Z80Context cpu;
    // Reads the context back from the CPU core, which shows that init really handed it over. 0x38
    // and 0x66 are the Z80's fixed addresses for the mode 1 interrupt and the NMI.
    mz80GetContext(&cpu);
    EXPECT_EQ(cpu.z80Base, main_ram);
    EXPECT_EQ(cpu.z80MemRead, z80MemRead);
    EXPECT_EQ(cpu.z80MemWrite, z80MemWrite);
    EXPECT_EQ(cpu.z80IoRead, z80IoRead);
    EXPECT_EQ(cpu.z80IoWrite, z80IoWrite);
    EXPECT_EQ(cpu.z80intAddr, 0x38);
    EXPECT_EQ(cpu.z80nmiAddr, 0x66);
}

TEST_F(RomLoad, UnpacksTheUpperNibbleFirst) {
    std::vector<uint8_t> bytes = romImage(kChars, 32768);
    // Each byte has two different nibbles, so the wrong order cannot pass: 0xA5 must give 0x0A,
    // 0x05 and would give 0x05, 0x0A if swapped.
    bytes[0] = 0xA5;
    bytes[1] = 0x0F;
    bytes[2] = 0xF0;
    roms.write(kChars, bytes);
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 1);
    EXPECT_EQ(std::vector<uint8_t>(chars, chars + 6), (std::vector<uint8_t>{0x0A, 0x05, 0x00, 0x0F, 0x0F, 0x00}));
}

// Only bytes 0x620-0x63F are non-zero, so they must make character 0x31 and nothing else.
TEST_F(RomLoad, Character31ComesFromBytes620To63F) {
    std::vector<uint8_t> bytes(32768, 0);
    // The upper nibble runs over 1-15 and the lower over 1-13, so no pixel is 0 and a stray one
    // shows against the blank rest. The cycles of 15 and 13 make all 32 bytes different: k = 0
    // gives 0x11, k = 14 gives 0xF2, k = 31 gives 0x26.
    for (int k = 0; k < 32; ++k) bytes[0x620 + k] = uint8_t(0x10 * (k % 15 + 1) + (k % 13 + 1));
    roms.write(kChars, bytes);
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A character takes 32 bytes, four per row and two pixels per byte, so 0x31 * 32 =
            // 0x620. Pixel x = 3, y = 2 comes from the lower nibble of byte 0x629.
            const uint8_t source = bytes[0x620 + y * 4 + x / 2];
            EXPECT_EQ(chars[0x31 * 64 + y * 8 + x], x % 2 ? source & 0x0F : source >> 4) << x << "," << y;
        }
    for (int i = 0; i < 65536; ++i)
        if (i / 64 != 0x31) {
            // ASSERT stops at the first stray pixel; a shifted layout would otherwise print
            // thousands of lines.
            ASSERT_EQ(chars[i], 0) << "pixel " << i;
        }
}

struct TileCase {
    const char* label;
    // The address of the array pointer, not its value: the cases are built before any load, when
    // the arrays do not exist yet, so the test follows it only after loading.
    uint8_t* const* array;
    int tile;
    int file;
    size_t firstByte;  // of the tile within that file
};

// RomLoad already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TileLayout : public RomLoad, public testing::WithParamInterface<TileCase> {};

// Each file holds 512 tiles; a tile is four 8x8 quarters: top left, top
// right, bottom left, bottom right.
TEST_P(TileLayout, TileComesFromItsFile) {
    const TileCase& c = GetParam();
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 1);
    const uint8_t* tile = *c.array + size_t(c.tile) * 256;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // For x = 3, y = 9 the quarter is 2 (bottom left), the source byte is 2 * 32 + 1 * 4 +
            // 1 = 69 and the pixel is 2 * 64 + 8 + 3 = 139, taken from the lower nibble.
            const int quarter = (y / 8) * 2 + x / 8;
            const uint8_t source = romByte(c.file, c.firstByte + quarter * 32 + (y % 8) * 4 + (x % 8) / 2);
            EXPECT_EQ(tile[quarter * 64 + (y % 8) * 8 + x % 8], x % 2 ? source & 0x0F : source >> 4) << x << "," << y;
        }
}

// The tiles sit at file borders, where files joined in the wrong order or at the wrong offset show
// first. Tile / 512 picks the file within the group and tile % 512 * 128 the byte: 2047 is in the
// fourth file at 511 * 128 = 65408, which is 65536 - 128.
INSTANTIATE_TEST_SUITE_P(Tiles, TileLayout,
                         testing::Values(TileCase{"upper_512_first_of_QV11", &tiles[0], 512, 8, 0},
                                         TileCase{"upper_511_last_of_QV10", &tiles[0], 511, 7, 65536 - 128},
                                         TileCase{"upper_2047_last_of_QV13", &tiles[0], 2047, 10, 65536 - 128},
                                         TileCase{"lower_1536_first_of_QV17", &tiles[1], 1536, 14, 0},
                                         TileCase{"sprite_1024_first_of_QV08", &sprites, 1024, 5, 0}),
                         [](const testing::TestParamInfo<TileCase>& info) { return std::string(info.param.label); });

struct LongerFile {
    int file;
    uintmax_t size;
};

class LongerFiles : public RomLoad, public testing::WithParamInterface<LongerFile> {};

// Bytes past those used are never read: not even an 8 GiB (sparse) file
// is read whole.
TEST_P(LongerFiles, AreAcceptedAndOnlyTheirStartIsUsed) {
    const auto [file, size] = GetParam();
    // Pattern bytes are put past the used part so that the surplus is not all zeros. The resize
    // then cuts or extends: a tile file shrinks from 69632 to 65537 bytes, one too many, while the
    // characters grow from 36864 to 40000 with zeros.
    roms.writePattern(file, kRomSet[file].size + 4096);
    std::filesystem::resize_file(roms.path(file), size);
    EXPECT_EQ(tn_loadRoms(roms.base().c_str()), 1) << tn_lastLoadError();
    EXPECT_EQ(stateProblems(kEverything), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LongerFiles,
                         testing::Values(LongerFile{kProgram, uintmax_t(8) << 30}, LongerFile{kChars, 40000},
                                         LongerFile{kFirstLowerTile + 3, 65537}));

// Opening a FIFO for reading normally blocks until a writer appears, so a loader that did so would
// hang the Fifo case rather than fail it.
enum class Damage { Missing, Short, Directory, Fifo };

struct FailureCase {
    const char* label;
    int file;
    Damage damage;
};

class LoadFailure : public RomLoad, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailure, EndsInTheAlertKeepingWhatLoadedBefore) {
    const FailureCase& c = GetParam();
    const std::string path = roms.path(c.file);
    std::string reason = path + ": ";
    switch (c.damage) {
    case Damage::Missing:
        std::filesystem::remove(path);
        reason += "No such file or directory";
        break;
    case Damage::Short:
        roms.writePattern(c.file, 1000);
        reason += "1000 bytes, expected " + std::to_string(kRomSet[c.file].size);
        break;
    case Damage::Directory:
        // The regular file has to go first: neither a directory nor a FIFO can be created under a
        // name that is taken.
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        reason += "not a regular file";
        break;
    case Damage::Fifo:
        std::filesystem::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        reason += "not a regular file";
        break;
    }
    EXPECT_EQ(failedInitProblems(roms.base(), loadedBefore(c.file), reason), "");
}

// Failures inside a group of four matter most: with the second sprite file bad, the first has
// already been read, yet `sprites` must be null.
INSTANTIATE_TEST_SUITE_P(Files, LoadFailure,
                         testing::Values(FailureCase{"program_missing", kProgram, Damage::Missing},
                                         FailureCase{"banked_short", kBanked, Damage::Short},
                                         FailureCase{"chars_short", kChars, Damage::Short},
                                         FailureCase{"chars_directory", kChars, Damage::Directory},
                                         FailureCase{"second_sprite_fifo", kFirstSprite + 1, Damage::Fifo},
                                         FailureCase{"third_upper_tile_missing", kFirstUpperTile + 2, Damage::Missing},
                                         FailureCase{"last_upper_tile_short", kFirstUpperTile + 3, Damage::Short},
                                         FailureCase{"first_lower_tile_missing", kFirstLowerTile, Damage::Missing},
                                         FailureCase{"last_lower_tile_directory", kFirstLowerTile + 3,
                                                     Damage::Directory}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

TEST_F(RomLoad, AFailedSecondLoadKeepsNoGraphicsOfTheFirstSet) {
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 1);
    // There is no resetBoardState between the two loads, so the first set's arrays are still there
    // when the second begins. The sprites are loaded again before the failure; both tile arrays
    // must be gone, including the lower one that the second load never reaches.
    std::filesystem::remove(roms.path(kFirstUpperTile + 2));  // QV12-2NB.ROM
    EXPECT_EQ(tn_loadRoms(roms.base().c_str()), 0);
    EXPECT_NE(sprites, nullptr);
    EXPECT_EQ(tiles[0], nullptr);
    EXPECT_EQ(tiles[1], nullptr) << "the lower tiles of the first set were left behind";
}

TEST_F(RomLoad, PathsAreTheBaseDirectoryFollowedByTheName) {
    EXPECT_EQ(failedInitProblems("/apps/emu/", kNothing, "/apps/emu/roms/QV04-5S.ROM: No such file or directory"), "");
}

TEST_F(RomLoad, ABaseDirectoryTooLongForItsBufferFails) {
    const std::string base = "/" + std::string(2046, 'a') + "/";  // 2048 bytes, no room for the end mark
    EXPECT_EQ(failedInitProblems(base, kNothing, "base directory too long (2048 bytes, at most 2047)"), "");
}

TEST_F(RomLoad, APathTooLongForItsBufferFails) {
    // The base is 2040 bytes and fits by itself; the 16 characters of the first name bring the
    // path to 2056, so the check on the joined path has to catch it.
    const std::string base = "/" + std::string(2038, 'a') + "/";
    EXPECT_EQ(failedInitProblems(base, kNothing, "roms/QV04-5S.ROM: path too long (2056 bytes, at most 2047)"), "");
}

// With a 2031-byte base the 16-character names just fit and the 17-character
// ones do not; cutting "roms/QV11-2NA.ROM" would name the decoy file.
TEST(RomLoadLongBase, APathOneByteTooLongFailsInsteadOfBeingCut) {
    resetBoardState();
    const RomSetDir roms(2031);
    // The decoy holds the very bytes the real file should have, so a loader that cut the name
    // would read it without complaint and go on to a later file. The limit is 2047: 2031 + 16
    // fits, 2031 + 17 does not.
    writeFile(roms.base() + "roms/QV11-2NA.RO", romImage(kFirstUpperTile + 1, 65536));
    EXPECT_EQ(failedInitProblems(roms.base(), kSpritesArray,
                                 "roms/QV11-2NA.ROM: path too long (2048 bytes, at most 2047)"),
              "");
    tn_freeGraphics();
}

// A check reads every file and names each bad one, where a load stops at the
// first; it leaves the board and the last load's record as they were.
TEST_F(RomLoad, ACheckNamesEveryBadFileAndTouchesNothing) {
    const RomSetDir broken;
    std::filesystem::remove(broken.path(kBanked));
    broken.writePattern(kFirstSprite + 1, 1000);
    std::filesystem::remove(broken.path(kFirstLowerTile + 3));
    std::filesystem::create_directory(broken.path(kFirstLowerTile + 3));
    // A good set is loaded first, so that there is memory, graphics and a record for the check to
    // disturb.
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 1);
    const std::vector<uint8_t> memory(main_ram, main_ram + 65536);
    // Only the pointers are kept, not the pixels: equal pointers afterwards show that the check
    // did not release or replace the arrays.
    const uint8_t* const graphics[] = {chars, sprites, tiles[0], tiles[1]};
    const std::string identity = romSetIdentity();

    // The faults come in set order, and each names its file relative to the base, unlike a load
    // error, which begins with the full path.
    EXPECT_EQ(faultLines(quelvan::checkRomSet(broken.base().c_str())),
              "roms/QV05-6S.ROM: No such file or directory\n"
              "roms/QV07-1D.ROM: 1000 bytes, expected 65536\n"
              "roms/QV17-3R.ROM: not a regular file");
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), main_ram));
    const uint8_t* const after[] = {chars, sprites, tiles[0], tiles[1]};
    EXPECT_TRUE(std::equal(std::begin(graphics), std::end(graphics), std::begin(after)));
    EXPECT_EQ(romSetIdentity(), identity);
    EXPECT_TRUE(tn_romSetRecord().loaded);
    EXPECT_EQ(tn_romSetRecord().path, roms.base());
    EXPECT_STREQ(tn_lastLoadError(), "");

    EXPECT_TRUE(quelvan::checkRomSet(roms.base().c_str()).empty()) << "a good set has faults";
    // Faults of the set as a whole: the expected lines have no file name in front, and there is
    // one line rather than fifteen.
    const struct {
        std::string path, faults;
    } whole[] = {
        {"/nowhere/set.zip", "No such file or directory"},
        {"/" + std::string(2046, 'a') + "/", "base directory too long (2048 bytes, at most 2047)"},
        {"/dev/zero", "a device, neither a folder holding roms/ nor a zip archive"},
    };
    for (const auto& c : whole) EXPECT_EQ(faultLines(quelvan::checkRomSet(c.path.c_str())), c.faults) << c.path;
}

// Permission cases run unprivileged (see runUnprivileged).
TEST_F(RomLoad, ReadOnlyFilesLoad) {
    for (int file = 0; file < 15; ++file) chmod(roms.path(file).c_str(), 0444);
    const std::string base = roms.base();
    // Root may read files whatever their mode, so a run as root would prove nothing about
    // permissions. The callback returns its findings as text, and they are checked outside it.
    const auto problems = runUnprivileged([&] {
        resetBoardState();
        // Both returns must be std::string for the lambda's type to be deduced, hence the explicit
        // conversion of the literal.
        if (tn_loadRoms(base.c_str()) != 1) return std::string("load failed: ") + tn_lastLoadError();
        return stateProblems(kEverything);
    });
    // An empty result means that the callback could not be run unprivileged, which is a skip and
    // not a pass; it has to be tested before it is dereferenced.
    if (!problems) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
    EXPECT_EQ(*problems, "");
}

TEST_F(RomLoad, AnUnreadableFileFails) {
    const int file = kFirstUpperTile + 2;
    chmod(roms.path(file).c_str(), 0);
    const std::string base = roms.base();
    const std::string reason = roms.path(file) + ": Permission denied";
    const auto problems = runUnprivileged([&] {
        resetBoardState();
        // The third upper tile file is the unreadable one, so the sprites must be loaded and
        // tiles[0] must be null, although two of its four files could be read.
        return failedInitProblems(base, loadedBefore(file), reason);
    });
    if (!problems) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
    EXPECT_EQ(*problems, "");
}

}  // namespace
}  // namespace board_test
