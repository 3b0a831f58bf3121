// quelvan-pack: the program (SDCC's Intel hex or a binary), bank data and
// graphics land where the board loads them from, in fifteen files and a
// zip set the runner loads; bad inputs are refused naming the file and the
// reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit_fixtures.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using kit::bytesOf;

ProgramRun pack(const fs::path& folder, const std::vector<std::string>& args) {
    return runProgram(QUELVAN_PACK, args, (folder / "stderr").string());
}

// One Intel hex record with its length and checksum.
std::string record(unsigned address, unsigned type, const std::vector<uint8_t>& data) {
    // Length, address with its high byte first, and type come before the data. The length has one
    // byte, so a record carries at most 255 bytes of data.
    std::vector<uint8_t> bytes = {uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), uint8_t(type)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    // The checksum makes the bytes of a record add up to 0 modulo 256. Those of the end record, 00
    // 00 00 01, sum to 1, so it closes with FF: ":00000001FF".
    bytes.push_back(uint8_t(-sum));
    std::string line = ":";
    for (uint8_t b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\n";
}

const std::string kEnd = record(0, 1, {});

// The range is not checked: from + count must not pass the end of bytes.
std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return {bytes.begin() + ptrdiff_t(from), bytes.begin() + ptrdiff_t(from + count)};
}

TEST(QuelvanPack, PartsLandWhereTheBoardLoadsThem) {
    const fs::path folder = kit::scratchFolder("pack-parts");
    // Two records with a gap from 0002 to 00FF between them. The zero expected after each run
    // below shows that addresses no record covers hold 0.
    kit::writeText(folder / "p.ihx", record(0x0000, 0, {0xF3, 0x31}) + record(0x0100, 0, {0xAA, 0xBB, 0xCC}) + kEnd);
    kit::writeBytes(folder / "bank3.bin", {1, 2, 3});
    // 512 tiles of 128 bytes fill one ROM of 65536 bytes, so 513 is the smallest number that
    // reaches into the next. The tiles before the last stay zero, which is why the first chip is
    // expected blank.
    std::vector<uint8_t> upper(513 * 128, 0);
    upper[512 * 128] = 0x77;  // tile 512: the second chip's first
    kit::writeBytes(folder / "upper.bin", upper);
    kit::writeBytes(folder / "chars.bin", {0x12, 0x34});
    kit::writeText(folder / "program.noi", "DEF _main 0x100\n");
    const fs::path roms = folder / "set" / "roms";
    const ProgramRun run =
        pack(folder,
             {"--program", (folder / "p.ihx").string(), "--bank", "3", (folder / "bank3.bin").string(), "--upper",
              (folder / "upper.bin").string(), "--chars", (folder / "chars.bin").string(), "--symbols",
              (folder / "program.noi").string(), "--out", roms.string(), "--archive", (folder / "p.zip").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> program = bytesOf(roms / "QV04-5S.ROM");
    // Ends the test on a shorter file, which slice would read past.
    ASSERT_EQ(program.size(), 65536u);
    EXPECT_EQ(slice(program, 0, 3), (std::vector<uint8_t>{0xF3, 0x31, 0}));
    EXPECT_EQ(slice(program, 0x100, 4), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0}));
    const std::vector<uint8_t> banks = bytesOf(roms / "QV05-6S.ROM");
    ASSERT_EQ(banks.size(), 65536u);
    // Bank 3 starts at 3 * 2048 = 6144. The slice begins one byte earlier and ends one byte after
    // the data, so the zeros on both sides show that the three bytes sit exactly there.
    EXPECT_EQ(slice(banks, 3 * 2048 - 1, 5), (std::vector<uint8_t>{0, 1, 2, 3, 0}));
    EXPECT_EQ(bytesOf(roms / "QV02-3H.ROM").size(), 32768u);
    EXPECT_EQ(slice(bytesOf(roms / "QV02-3H.ROM"), 0, 3), (std::vector<uint8_t>{0x12, 0x34, 0}));
    EXPECT_EQ(bytesOf(roms / "QV11-2NA.ROM")[0], 0x77);
    EXPECT_EQ(bytesOf(roms / "QV10-1N.ROM"), std::vector<uint8_t>(65536, 0));
    // The symbols go out twice: as symbols.noi among the ROMs, and beside the archive under the
    // archive's own name, p.zip giving p.noi.
    EXPECT_EQ(bytesOf(roms / "symbols.noi"), bytesOf(folder / "program.noi"));
    EXPECT_EQ(bytesOf(folder / "p.noi"), bytesOf(folder / "program.noi"));

    // Both forms of the set load, and are the same set.
    ProgramSetup quiet;
    quiet.outFile = (folder / "info.out").string();
    // --roms is given the folder that holds roms, not roms itself, or else the zip.
    for (const fs::path& set : {folder / "set", folder / "p.zip"}) {
        const ProgramRun info = runProgram(QUELVAN_RUNNER, {"--roms", set.string(), "--rom-info"},
                                           (folder / "info.stderr").string(), quiet);
        EXPECT_EQ(info.status, 0) << set << ": " << info.err;
    }
}

TEST(QuelvanPack, ABinaryProgramIsTheCodeFrom0000AndTheArchiveCarriesItsSymbols) {
    const fs::path folder = kit::scratchFolder("pack-binary");
    // 0xC000 bytes fill the code area to its last address, BFFF. This is the largest binary taken:
    // one byte more is the case binary_too_large below.
    std::vector<uint8_t> code(0xC000, 0x00);
    code[0xBFFF] = 0x76;
    kit::writeBytes(folder / "p.bin", code);
    kit::writeText(folder / "p.noi", "DEF _main 0x100\n");
    const ProgramRun run = pack(folder, {"--program", (folder / "p.bin").string(), "--symbols",
                                         (folder / "p.noi").string(), "--archive", (folder / "set.zip").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bytesOf(folder / "set.noi"), bytesOf(folder / "p.noi"));
    // No --out was given, so the set goes into the archive and no folder of ROMs may appear.
    EXPECT_FALSE(fs::exists(folder / "roms"));
}

struct BadInput {
    const char* name;
    std::string option;                         // the option the file is given to
    const char* file;                           // its name
    std::function<void(const fs::path&)> make;  // writes the file
    std::string reason;                         // after "quelvan-pack: FILE"
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. It makes a failing case print its name rather than the bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class BadInputs : public testing::TestWithParam<BadInput> {};

// The case's make writes the bad file, which is then handed to the option under test. The error
// text is compared whole, path included, and a refused input must leave no part of a set behind.
TEST_P(BadInputs, AreRefusedWithTheReason) {
    const BadInput& c = GetParam();
    const fs::path folder = kit::scratchFolder(std::string("pack-bad-") + c.name);
    const fs::path file = folder / c.file;
    c.make(file);
    std::vector<std::string> args = {c.option, file.string(), "--out", (folder / "roms").string()};
    // The other options need a good program beside them, or its absence could be the reason for
    // the refusal. A lone end record serves.
    if (c.option != "--program") {
        kit::writeText(folder / "ok.ihx", kEnd);
        args.insert(args.end(), {"--program", (folder / "ok.ihx").string()});
    }
    const ProgramRun run = pack(folder, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quelvan-pack: " + file.string() + c.reason + "\n");
    EXPECT_FALSE(fs::exists(folder / "roms"));
}

// In the first case the bytes before the checksum sum to 9, which calls for F7, not the 09 given.
// The second claims 4 data bytes and carries 3, but its F6 is right for what it holds (the sum is
// 0A), so the length is what fails. The sizes in the "too_large" cases are each one byte over the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInputs,
    testing::Values(
        BadInput{"checksum", "--program", "p.ihx",
                 [](const fs::path& p) { kit::writeText(p, ":0300000001020309\n" + kEnd); },
                 ":1: its checksum does not match"},
        BadInput{"length", "--program", "p.ihx",
                 [](const fs::path& p) { kit::writeText(p, ":04000000010203F6\n" + kEnd); },
                 ":1: its length byte does not match the record"},
        BadInput{"not_hex", "--program", "p.ihx", [](const fs::path& p) { kit::writeText(p, ":03000000010G0300\n"); },
                 ":1: not hexadecimal"},
        BadInput{"no_colon", "--program", "p.ihx", [](const fs::path& p) { kit::writeText(p, "\n0000\n" + kEnd); },
                 ":2: not a record (no ':' first)"},
        BadInput{"past_the_code_area", "--program", "p.ihx",
                 [](const fs::path& p) {
                     // Three bytes from BFFE take BFFE, BFFF and C000, so just the last one is
                     // outside.
                     kit::writeText(p, record(0xBFFE, 0, {1, 2, 3}) + kEnd);
                 },
                 ":1: data at BFFE-C000, past the code area 0000-BFFF"},
        BadInput{"cut_short", "--program", "p.ihx", [](const fs::path& p) { kit::writeText(p, record(0, 0, {1})); },
                 ": no end record: the file is cut short"},
        BadInput{"segment_record", "--program", "p.ihx",
                 [](const fs::path& p) {
                     // record() supplies a matching length and checksum, which leaves the type as
                     // the reason.
                     kit::writeText(p, record(0, 2, {0x10, 0}) + kEnd);
                 },
                 ":1: a record of type 2, which a Z80 program has no use for"},
        BadInput{"binary_too_large", "--program", "p.bin",
                 [](const fs::path& p) { kit::writeBytes(p, std::vector<uint8_t>(0xC001, 0)); },
                 ": 49153 bytes, more than the code area holds 49152"},
        BadInput{"chars_too_large", "--chars", "part.bin",
                 [](const fs::path& p) { kit::writeBytes(p, std::vector<uint8_t>(32769, 0)); },
                 ": 32769 bytes, more than the character ROM holds 32768"},
        BadInput{"tiles_too_large", "--lower", "part.bin",
                 [](const fs::path& p) { kit::writeBytes(p, std::vector<uint8_t>(262145, 0)); },
                 ": 262145 bytes, more than a layer's tiles take 262144"},
        BadInput{"banks_too_large", "--banks", "part.bin",
                 [](const fs::path& p) { kit::writeBytes(p, std::vector<uint8_t>(65537, 0)); },
                 ": 65537 bytes, more than the banked ROM holds 65536"},
        BadInput{"missing", "--chars", "part.bin", [](const fs::path&) {}, ": cannot open: No such file or directory"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
