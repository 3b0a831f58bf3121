// The symbol files of an SDCC build: our demo's own .noi and .map agree,
// small files of each kind read as they should, and broken ones fail with
// a message that names the file and, where there is one, the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "debug/symbols.h"

namespace {

using quelvan::SymbolTable;

// Both files come out of the build of the demo, so these tests need it to have been built.
const std::string kDemoNoi = std::string(QUELVAN_BINARY_DIR) + "/roms/symbols.noi";
const std::string kDemoMap = std::string(QUELVAN_BINARY_DIR) + "/demo/demo.map";

// Comparing the message with an empty string, and not just asking for success, makes a failure
// print its reason. `_main` is asserted before its address is dereferenced.
TEST(Symbols, TheDemosNoiAndMapGiveTheSameLabels) {
    SymbolTable noi, map;
    ASSERT_EQ(quelvan::readSymbolFile(kDemoNoi, noi).message, "");
    ASSERT_EQ(quelvan::readSymbolFile(kDemoMap, map).message, "");
    EXPECT_EQ(noi.all(), map.all());
    ASSERT_TRUE(noi.addressOf("_main"));
    EXPECT_EQ(noi.addressOf("main"), noi.addressOf("_main")) << "C names without their underscore";
    EXPECT_FALSE(noi.addressOf("s__CODE")) << "the linker's area symbols are left out";
    EXPECT_EQ(*noi.labelAt(*noi.addressOf("_main")), "_main");
}

// A --debug build's linker gives its line records as symbols too: they
// are no labels (the .cdb gives the lines), and would bury the real ones.
TEST(Symbols, TheLineRecordsOfADebugBuildAreNoLabels) {
    SymbolTable demo, table;
    ASSERT_EQ(quelvan::readSymbolFile(kDemoNoi, demo).message, "");
    for (const auto& [name, address] : demo.all()) EXPECT_EQ(name.find('$'), std::string::npos) << name;
    ASSERT_EQ(quelvan::parseSymbols("DEF A$main$107 0x140\nDEF C$main.c$62$0_0$22 0x140\n"
                                    "DEF Fmain$wait_frame$0$0 0x140\nDEF _wait 0x140\n",
                                    "t.noi", table)
                  .message,
              "");
    EXPECT_EQ(table.all(), (std::vector<std::pair<std::string, uint16_t>>{{"_wait", 0x140}}));
}

// A folder leads to roms/symbols.noi inside it, an archive to its own path with the extension
// changed to .noi.
TEST(Symbols, TheSetsSymbolFileSitsBesideIt) {
    EXPECT_EQ(quelvan::symbolFileBeside(QUELVAN_BINARY_DIR), kDemoNoi);
    EXPECT_EQ(quelvan::symbolFileBeside("/some/where/demo-roms.zip"), "/some/where/demo-roms.noi");
}

// An address is described by the nearest label at or below it, with the distance in hex: 05A0 -
// 0586 = 1A. The reach ends at 7FF, so 0E25 still belongs to `_put_char` and 0E26 to nothing.
// labelAt takes exact addresses only and gives null for 0587.
TEST(Symbols, LabelsDescribeTheAddressesAfterThem) {
    SymbolTable table;
    ASSERT_EQ(quelvan::parseSymbols("DEF _main 0x586\nDEF _put_char 0x626\nDEF _alias 0x586\n", "t.noi", table).message,
              "");
    EXPECT_EQ(table.describe(0x0586), "_alias") << "the first of two by name";
    EXPECT_EQ(table.describe(0x05A0), "_alias+1a");
    EXPECT_EQ(table.describe(0x0626), "_put_char");
    EXPECT_EQ(table.describe(0x0100), "") << "no label below";
    EXPECT_EQ(table.describe(0x0626 + 0x7FF), "_put_char+7ff");
    EXPECT_EQ(table.describe(0x0626 + 0x800), "") << "too far below to name the address";
    EXPECT_EQ(table.labelAt(0x0587), nullptr);
}

// Many labels at one address, added out of order and moved about: the
// address keeps them in the order of their names, each name once.
TEST(Symbols, LabelsOfOneAddressStayInNameOrderAsTheyComeAndMove) {
    constexpr int kLabels = 3000;
    std::string text;
    for (int i = kLabels - 1; i >= 0; --i) text += "DEF _l" + std::to_string(10000 + i) + " 0x4000\n";
    text += "DEF _l10000 0x4100\nDEF _l10001 0x4100\nDEF _l10001 0x4000\n";
    SymbolTable table;
    ASSERT_EQ(quelvan::parseSymbols(text, "many.noi", table).message, "");
    EXPECT_EQ(table.size(), size_t(kLabels));
    EXPECT_EQ(*table.labelAt(0x4000), "_l10001") << "_l10000 moved away, _l10001 moved back";
    EXPECT_EQ(*table.labelAt(0x4100), "_l10000");
    EXPECT_EQ(table.describe(0x4005), "_l10001+5");
    EXPECT_EQ(table.describe(0x4105), "_l10000+5");
    EXPECT_EQ(table.addressOf("l12999"), 0x4000);
    EXPECT_EQ(table.labelAt(0x3FFF), nullptr);
    table.clear();
    EXPECT_EQ(table.labelAt(0x4000), nullptr);
    EXPECT_TRUE(table.empty());
}

// A label of 16 MB (which once made the debugger window's disassembly take
// a core and hundreds of MB) is read as its first 64 characters; two that
// are alike that far are one label, at the address read last.
TEST(Symbols, LongLabelsAreCutAsTheyAreRead) {
    const std::string head(quelvan::kMaxLabelLength, 'x');
    ASSERT_EQ(quelvan::kMaxLabelLength, 64u);
    const std::string text =
        "DEF " + head + std::string(16'000'000, 'a') + " 0x100\nDEF " + head + "b 0x200\n" + "DEF _short 0x300\n";
    SymbolTable table;
    ASSERT_EQ(quelvan::parseSymbols(text, "long.noi", table).message, "");
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.addressOf(head), 0x200);
    EXPECT_EQ(table.labelAt(0x100), nullptr);
    EXPECT_EQ(table.describe(0x204), head + "+4");
    EXPECT_EQ(*table.labelAt(0x300), "_short");
}

struct Broken {
    const char* name;
    const char* text;
    const char* message;
};

const Broken kBroken[] = {
    {"empty", "", "b.noi: not a symbol file of SDCC (neither a .noi nor a .map file)"},
    {"other text", "hello\nworld\n", "b.noi: not a symbol file of SDCC (neither a .noi nor a .map file)"},
    {"DEF without an address", "DEF _main\n", "b.noi: line 1: a DEF line wants a name and an address"},
    {"not hexadecimal", "LOAD x.ihx\nDEF _main 0x58G\n", "b.noi: line 2: \"0x58G\" is not a hexadecimal address"},
    {"beyond 64 KB", "DEF _far 0x10000\n", "b.noi: line 1: address 0x10000 is beyond 64 KB"},
    {"only area symbols", "DEF s__CODE 0x100\nDEF l__CODE 0x20\n", "b.noi: holds no symbols"},
    {"a map beyond 64 KB", "ASxxxx Linker V03.00\n     00012345  _far   main\n",
     "b.noi: line 2: address 00012345 is beyond 64 KB"},
};

TEST(Symbols, BrokenFilesFailNamingTheFileAndLineAndLeaveTheTableAsItWas) {
    for (const Broken& c : kBroken) {
        SCOPED_TRACE(c.name);
        SymbolTable table;
        // A label from before the failing parse shows that an error neither clears the table nor
        // replaces what it held.
        table.add("_kept", 0x1234);
        EXPECT_EQ(quelvan::parseSymbols(c.text, "b.noi", table).message, c.message);
        EXPECT_EQ(table.addressOf("_kept"), 0x1234);
    }
}

// Two ways to fail: a path where no file exists, and a folder given as the file. Only the start of
// the message, the path and a colon, is compared.
TEST(Symbols, AFileThatCannotBeReadIsNamed) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quelvan-symbols-test";
    std::filesystem::create_directories(folder);
    SymbolTable table;
    const std::string missing = (folder / "missing.noi").string();
    const quelvan::Result result = quelvan::readSymbolFile(missing, table);
    EXPECT_TRUE(result.message.starts_with(missing + ": ")) << result.message;
    EXPECT_TRUE(quelvan::readSymbolFile(folder.string(), table).message.starts_with(folder.string() + ": "));
    // EXPECT doesn't leave the test when it fails, so the folder is removed in that case as well.
    std::filesystem::remove_all(folder);
}

// A file at the bound is read to its end; one byte more is refused by its
// size, naming it, before it is read.
TEST(Symbols, AFileOverTheBoundIsRefusedNamingItsSize) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quelvan-symbols-bound-test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "huge.noi").string();
    const std::string last = "DEF _last 0x123\n";
    std::string text = "DEF _main 0x586\n";
    text.resize(size_t(quelvan::kMaxSymbolFileBytes) - last.size(), '\n');
    std::ofstream(path, std::ios::binary) << text << last;
    SymbolTable table;
    ASSERT_EQ(quelvan::readSymbolFile(path, table).message, "");
    EXPECT_EQ(table.addressOf("_last"), 0x123);
    std::ofstream(path, std::ios::binary | std::ios::app) << '\n';
    EXPECT_EQ(quelvan::readSymbolFile(path, table).message,
              path + ": too large for a symbol file (16777217 bytes; at most 16 MiB)");
    EXPECT_EQ(table.addressOf("_last"), 0x123) << "the table as it was";
    std::filesystem::remove_all(folder);
}

}  // namespace
