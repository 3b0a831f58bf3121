// The C source lines of a program for the board, read from the debug file
// an SDCC build writes with --debug (.cdb): its line records
// "L:C$main.c$62$0_0$22:140" say that the code of line 62 of main.c starts
// at 0140. The console's disassembly and the debugger's show the line above
// the instructions it produced.
//
// A file larger than kMaxSymbolFileBytes is refused, as a symbol file is;
// a file name is cut to kMaxLabelLength characters as it is read. The
// file's other records (modules, functions, symbols, types, assembly lines)
// say nothing these views use and are skipped.
//
// The text of the lines comes from the C files themselves, found by their
// names (without any folder) beside the debug file or in the folder above
// it (the set's, for roms/symbols.cdb) and read as the debug file is; a
// file not found, or larger than the bound, gives lines without text. A
// line's text is cut to kMaxSourceTextLength characters.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"

namespace quelvan {

// One C line: the file (as the compiler was given it) and its number.
struct SourceLine {
    const std::string* file = nullptr;
    int line = 0;
};

// Wider than a line of C anyone reads in a debugger.
constexpr size_t kMaxSourceTextLength = 160;

class SourceLineTable {
public:
    SourceLineTable() = default;
    // The records point at the file names: moved whole, never copied.
    SourceLineTable(SourceLineTable&&) = default;
    SourceLineTable& operator=(SourceLineTable&&) = default;
    SourceLineTable(const SourceLineTable&) = delete;
    SourceLineTable& operator=(const SourceLineTable&) = delete;

    bool empty() const { return byAddress_.empty(); }
    size_t size() const { return byAddress_.size(); }
    void clear();
    // Lines whose code starts at one address (a function's opening line and
    // its first statement) are kept in the order they come, each once.
    void add(const std::string& file, int line, uint16_t address);

    // The lines whose code starts exactly at the address (none: empty).
    const std::vector<SourceLine>& startingAt(uint16_t address) const;

    // Reads the text of the files named from the first of the folders that
    // holds each.
    void readSources(const std::vector<std::string>& folders);
    // The line's text without its indentation, or null when its file was
    // not found or is shorter.
    const std::string* textOf(const SourceLine& line) const;

private:
    // One copy of each file name, with its lines' text once read; the
    // records point at the names.
    std::map<std::string, std::vector<std::string>, std::less<>> files_;
    std::map<uint16_t, std::vector<SourceLine>> byAddress_;
};

// Reads the C line records of `text`, a .cdb file; `name` is the file's
// name for the message of a failure, which names the line and the reason.
[[nodiscard]] Result parseSourceLines(std::string_view text, const std::string& name, SourceLineTable& table);
// The same from a file; a file that is not there, not a regular file, too
// large or not a debug file of SDCC fails, naming the file.
[[nodiscard]] Result readSourceLineFile(const std::string& path, SourceLineTable& table);

// The C lines of the program the board runs: single-instance, like its labels.
SourceLineTable& programSourceLines();

// The debug file beside a ROM set: its symbol file's name with .cdb.
std::string sourceLineFileBeside(const std::string& romSetPath);

}  // namespace quelvan
