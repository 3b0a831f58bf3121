// What Rom info shows: each file's size, CRC32 and SHA-1 (checked against
// the algorithms' published test vectors), the set's identity and verdict,
// for our demo set as the build made it, a set of patterns and a failed load.
#include <sstream>

#include "board/known_rom_sets.h"
#include "board/rom_info.h"
#include "board_fixture.h"
#include "checksums/rom_checksums.h"

namespace board_test {
namespace {

constexpr size_t kSourceLine = 0, kHeaderLine = 1, kFirstRowLine = 2;
constexpr size_t kIdentityLine = kFirstRowLine + 15, kVerdictLine = kIdentityLine + 1;

std::vector<std::string> columnsOf(const std::string& line) {
    std::vector<std::string> columns;
    std::istringstream in(line);
    for (std::string word; in >> word;) columns.push_back(word);
    return columns;
}

TEST(RomChecksums, MatchThePublishedTestVectors) {
    const std::string digits = "123456789", abc = "abc";
    EXPECT_EQ(romChecksums(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()).crc32, 0xCBF43926u);
    const RomChecksums sums = romChecksums(reinterpret_cast<const uint8_t*>(abc.data()), abc.size());
    EXPECT_EQ(hexDigits(sums.sha1.data(), sums.sha1.size()), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hexCrc32(0x0000ABCDu), "0000abcd");
}

// The identity covers every file, in set order.
TEST(RomChecksums, TheIdentityChangesWithAnyFileAndWithTheirOrder) {
    std::array<Sha1Digest, kRomFiles> sha1s{};
    for (int file = 0; file < kRomFiles; ++file) sha1s[file].fill(uint8_t(file));
    const std::string identity = identityOfRomSet(sha1s);
    EXPECT_EQ(identity.size(), 16u);
    auto changed = sha1s;
    changed[14][19] ^= 1;
    EXPECT_NE(identityOfRomSet(changed), identity);
    std::swap(changed[0], changed[1]);
    changed[14][19] ^= 1;
    EXPECT_NE(identityOfRomSet(changed), identity);
}

TEST(RomInfo, ShowsOurDemoSetFileByFile) {
    resetBoardState();
    const std::string base = std::string(QUELVAN_BINARY_DIR) + "/";
    ASSERT_EQ(tn_loadRoms(base.c_str()), 1) << tn_lastLoadError();
    const std::vector<std::string> lines = tn_romInfoLines(tn_romSetRecord());
    ASSERT_EQ(lines.size(), kVerdictLine + 1);
    EXPECT_EQ(lines[kSourceLine], "Source: directory " + base);
    EXPECT_EQ(columnsOf(lines[kHeaderLine]), (std::vector<std::string>{"File", "Size", "CRC32", "SHA-1", "Status"}));
    for (int file = 0; file < 15; ++file) {
        const KnownRomFile& known = kDemoRomSet.files[file];
        const std::vector<std::string> want{kRomSet[file].name, std::to_string(known.size), hexCrc32(known.crc32),
                                            std::string(known.sha1), "ok"};  // all 40 digits
        EXPECT_EQ(columnsOf(lines[kFirstRowLine + file]), want) << kRomSet[file].name;
    }
    EXPECT_EQ(lines[kIdentityLine], std::string("Identity: ") + kDemoRomSet.identity);
    EXPECT_EQ(lines[kVerdictLine], "Verdict: our demo set");
    EXPECT_EQ(romSetIdentity(), kDemoRomSet.identity);
    EXPECT_EQ(tn_romSetRecord().verdict, RomSetVerdict::kOurDemoSet);
    tn_freeGraphics();
}

// Started as ./quelvan, the program finds its set at "./": the table names
// the folder itself.
TEST(RomInfo, ARelativeSourceIsShownFromTheRoot) {
    resetBoardState();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(QUELVAN_BINARY_DIR);
    const int loaded = tn_loadRoms("./");
    std::filesystem::current_path(before);
    ASSERT_EQ(loaded, 1) << tn_lastLoadError();
    const std::string root = std::filesystem::path(QUELVAN_BINARY_DIR).lexically_normal().string();
    EXPECT_EQ(tn_romInfoLines(tn_romSetRecord())[kSourceLine], "Source: directory " + root + "/");
    tn_freeGraphics();
}

// A loose file longer than what is used shows its own size; its checksums
// are those of the bytes used. The status column starts under its header.
TEST(RomInfo, ShowsAnyOtherSetAsUnknownWithItsChecksums) {
    resetBoardState();
    const RomSetDir roms;
    roms.writePattern(kChars, 40000);
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 1) << tn_lastLoadError();
    const std::vector<std::string> lines = tn_romInfoLines(tn_romSetRecord());
    ASSERT_EQ(lines.size(), kVerdictLine + 1);
    const std::vector<uint8_t> image = romImage(kProgram, 65536);
    const RomChecksums sums = romChecksums(image.data(), image.size());
    const std::vector<std::string> program = columnsOf(lines[kFirstRowLine + kProgram]);
    ASSERT_EQ(program.size(), 5u);
    EXPECT_EQ(program[2], hexCrc32(sums.crc32));
    EXPECT_EQ(program[3], hexDigits(sums.sha1.data(), sums.sha1.size()));
    EXPECT_EQ(program[3].size(), 40u);
    const size_t status = lines[kHeaderLine].find("Status");
    EXPECT_EQ(lines[kFirstRowLine + kChars].substr(status), "ok, first 32768 bytes used");
    EXPECT_EQ(columnsOf(lines[kFirstRowLine + kChars])[1], "40000");
    EXPECT_EQ(lines[kVerdictLine], "Verdict: unknown set");
    EXPECT_NE(lines[kIdentityLine], std::string("Identity: ") + kDemoRomSet.identity);
    tn_freeGraphics();
}

// After a failure every loose file is still looked at, so the table shows
// all that is wrong, not only the first.
TEST(RomInfo, AfterAFailedLoadShowsEveryBadFile) {
    resetBoardState();
    const RomSetDir roms;
    std::filesystem::remove(roms.path(kBanked));
    roms.writePattern(kFirstLowerTile + 3, 100);
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 0);
    const std::vector<std::string> lines = tn_romInfoLines(tn_romSetRecord());
    ASSERT_EQ(lines.size(), kVerdictLine + 1);
    const size_t status = lines[kHeaderLine].find("Status");
    EXPECT_EQ(lines[kFirstRowLine + kProgram].substr(status), "ok");
    EXPECT_EQ(lines[kFirstRowLine + kBanked].substr(status), "No such file or directory");
    EXPECT_EQ(lines[kFirstRowLine + kChars].substr(status), "ok");
    EXPECT_EQ(lines[kFirstRowLine + kFirstLowerTile + 3].substr(status), "100 bytes, expected 65536");
    EXPECT_EQ(lines[kIdentityLine], "Identity: -");
    EXPECT_EQ(romSetIdentity(), "");
    EXPECT_EQ(lines[kVerdictLine], "Verdict: not loaded (" + roms.path(kBanked) + ": No such file or directory)");
    tn_freeGraphics();
}

}  // namespace
}  // namespace board_test
