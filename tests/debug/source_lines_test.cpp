// The C lines of an SDCC build's debug file: small files read as they
// should, broken ones fail naming the file and the line, and our demo's own
// .cdb puts its functions at their lines of its C sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "debug/source_lines.h"
#include "debug/symbols.h"

namespace {

using quelvan::SourceLineTable;

// Debug-file text becomes a SourceLineTable that maps an address to the C lines starting there.
// The first tests feed parseSourceLines short strings, so they depend on no build output, while
// later ones read files from disk. The last test joins two tables: the symbols turn a function
// name into an address, and the line table turns that address into a file and line. Both demo
// files must therefore come from the same build, or the addresses would not match.
const std::string kDemoCdb = std::string(QUELVAN_BINARY_DIR) + "/roms/symbols.cdb";
const std::string kDemoNoi = std::string(QUELVAN_BINARY_DIR) + "/roms/symbols.noi";

// Reads up to the wanted line, counting from 1, and keeps the last one read. A file that can't be
// opened gives an empty string, so a search in the result fails instead of crashing.
std::string lineOf(const std::string& path, int number) {
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < number && std::getline(in, line); ++i) {
    }
    return line;
}

TEST(SourceLines, LineRecordsGiveFileLineAndAddress) {
    SourceLineTable table;
    const std::string text =
        "M:main\n"
        "F:Fmain$wait_frame$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
        "L:A$main$107:140\n"
        "L:C$main.c$62$0_0$22:140\n"
        "L:C$main.c$64$1_0$22:140\n"
        "L:C$main.c$64$1_0$22:140\n"
        "L:C$screen.c$7$1_0$3:FFFF\r\n"
        "\n"
        "L:XFmain$wait_frame$0$0:156\n";
    ASSERT_EQ(quelvan::parseSourceLines(text, "t.cdb", table).message, "");
    EXPECT_EQ(table.size(), 2u) << "two addresses with C lines";
    const auto& at140 = table.startingAt(0x140);
    ASSERT_EQ(at140.size(), 2u) << "a line given twice is one";
    EXPECT_EQ(*at140[0].file, "main.c");
    EXPECT_EQ(at140[0].line, 62);
    EXPECT_EQ(at140[1].line, 64);
    // This record ends in a carriage return, which must not count as part of the address. FFFF is
    // also the highest address accepted, as 10000 is refused below.
    ASSERT_EQ(table.startingAt(0xFFFF).size(), 1u);
    EXPECT_EQ(*table.startingAt(0xFFFF)[0].file, "screen.c");
    EXPECT_TRUE(table.startingAt(0x143).empty()) << "an assembly line is no C line";
}

TEST(SourceLines, BadFilesFailNamingTheLineAndTheReason) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "t.cdb: not a debug file of SDCC (no records)"},
        {"DEF _main 0x586\n", "t.cdb: line 1: not a record of an SDCC debug file"},
        {"M:main\nL:C$main.c$62$0_0$22\n", "t.cdb: line 2: a C line record wants a file, a line and an address"},
        {"L:C$main.c:140\n", "t.cdb: line 1: a C line record wants a file, a line and an address"},
        {"L:C$$62$0_0$22:140\n", "t.cdb: line 1: a C line record without a file"},
        {"L:C$main.c$x$0_0$22:140\n", "t.cdb: line 1: \"x\" is not a line number"},
        {"L:C$main.c$0$0_0$22:140\n", "t.cdb: line 1: \"0\" is not a line number"},
        {"L:C$main.c$62$0_0$22:14G\n", "t.cdb: line 1: \"14G\" is not a hexadecimal address"},
        {"L:C$main.c$62$0_0$22:\n", "t.cdb: line 1: \"\" is not a hexadecimal address"},
        {"L:C$main.c$62$0_0$22:10000\n", "t.cdb: line 1: address 10000 is beyond 64 KB"},
    };
    for (const auto& c : cases) {
        SourceLineTable table;
        // A line put in beforehand shows that a failed parse leaves the table's contents alone,
        // even when valid records came before the bad one.
        table.add("kept.c", 1, 0x100);
        EXPECT_EQ(quelvan::parseSourceLines(c.text, "t.cdb", table).message, c.message) << c.text;
        EXPECT_EQ(table.startingAt(0x100).size(), 1u) << "a failure keeps the lines there were: " << c.text;
    }
}

TEST(SourceLines, FilesThatAreNoneOrTooLargeAreRefusedNamingThem) {
    SourceLineTable table;
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("quelvan-cdb-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string large = (dir / "large.cdb").string();
    // resize_file needs an existing file, so the comma expression first creates an empty one and
    // then yields its path. One byte over the limit is the smallest size that must be refused.
    std::filesystem::resize_file((std::ofstream(large), large), quelvan::kMaxSymbolFileBytes + 1);
    EXPECT_EQ(quelvan::readSourceLineFile(large, table).message, large + ": too large for a debug file (" +
                                                                     std::to_string(quelvan::kMaxSymbolFileBytes + 1) +
                                                                     " bytes; at most 16 MiB)");
    const std::string missing = (dir / "missing.cdb").string();
    // Only the start is compared, since the reason after the path may be worded by the system.
    EXPECT_TRUE(quelvan::readSourceLineFile(missing, table).message.starts_with(missing + ": "));
    std::filesystem::remove_all(dir);
}

TEST(SourceLines, TheDebugFileSitsBesideTheSymbols) {
    // A directory gives the symbols.cdb in its roms folder, whereas an archive gives its own name
    // with the extension changed.
    EXPECT_EQ(quelvan::sourceLineFileBeside(QUELVAN_BINARY_DIR), kDemoCdb);
    EXPECT_EQ(quelvan::sourceLineFileBeside("/some/where/demo-roms.zip"), "/some/where/demo-roms.cdb");
}

// The demo's functions start at the lines that define them, whose text
// comes from the C files beside the set.
TEST(SourceLines, TheDemosFunctionsStartAtTheirOwnLines) {
    SourceLineTable lines;
    quelvan::SymbolTable symbols;
    ASSERT_EQ(quelvan::readSourceLineFile(kDemoCdb, lines).message, "");
    ASSERT_EQ(quelvan::readSymbolFile(kDemoNoi, symbols).message, "");
    for (const char* function : {"main", "put_char"}) {
        const auto address = symbols.addressOf(function);
        ASSERT_TRUE(address) << function;
        // Several C lines can start at one address; the checks below use the first, which should
        // be the line defining the function.
        const auto& found = lines.startingAt(*address);
        ASSERT_FALSE(found.empty()) << function;
        const std::string source = std::string(QUELVAN_SOURCE_DIR) + "/demo/" + *found[0].file;
        // Opening the source directly checks the line number without relying on the table's own
        // text lookup, which is tested next.
        EXPECT_NE(lineOf(source, found[0].line).find(std::string(function) + "("), std::string::npos)
            << function << " at " << *found[0].file << ":" << found[0].line;
        const std::string* text = lines.textOf(found[0]);
        ASSERT_TRUE(text) << "the C file beside the debug file gives the text";
        EXPECT_TRUE(text->starts_with("void " + std::string(function) + "(")) << *text;
    }
}

}  // namespace
