// The labels of a program for the board, read from the symbol files an
// SDCC build writes: the linker's NoICE file (.noi, lines "DEF name 0x1234")
// or its map (.map, lines "     00001234  name  module" under the areas).
// The debugger shows them in its disassembly and takes them wherever it
// takes an address.
//
// The linker's own symbols for the start and length of each area (s__CODE,
// l__DATA, .__.ABS.) say nothing about the program and are left out, and
// so are the line records of a --debug build (names with a '$'). A
// label is cut to kMaxLabelLength characters as it is read and a file
// larger than kMaxSymbolFileBytes is refused, so that no file can make the
// views slow or the program large.
//
// Adding a label, and every look-up, takes time logarithmic in the labels
// however many share an address.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/result.h"

namespace quelvan {

// Longer than the names a C program's build gives; the rest of a longer
// label is dropped (two labels alike up to there are one, at the address
// read last).
constexpr size_t kMaxLabelLength = 64;
// Far more than any program's labels: a bigger file is not one of ours.
constexpr int64_t kMaxSymbolFileBytes = 16 * 1024 * 1024;

class SymbolTable {
public:
    SymbolTable() = default;
    // The address order points at the names of the name order: moved whole,
    // never copied.
    SymbolTable(SymbolTable&&) = default;
    SymbolTable& operator=(SymbolTable&&) = default;
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    bool empty() const { return byName_.empty(); }
    size_t size() const { return byName_.size(); }
    void clear();
    void add(const std::string& name, uint16_t address);

    // The address of a label, given with or without the leading '_' SDCC
    // puts before a C name.
    std::optional<uint16_t> addressOf(std::string_view name) const;
    // The label at exactly this address (the first by name), or null.
    const std::string* labelAt(uint16_t address) const;
    // The nearest label at or below the address and how far past it; none
    // when the nearest is 2 KB or more below.
    struct Near {
        const std::string* label = nullptr;
        uint16_t offset = 0;
    };
    Near nearest(uint16_t address) const;
    // "name" or "name+12" (hex), or empty with no label below.
    std::string describe(uint16_t address) const;

    std::vector<std::pair<std::string, uint16_t>> all() const;

private:
    // By address, and the labels of one address by name; found by address
    // alone too.
    using Placed = std::pair<uint16_t, const std::string*>;
    struct AddressOrder {
        using is_transparent = void;
        bool operator()(const Placed& a, const Placed& b) const {
            return a.first != b.first ? a.first < b.first : *a.second < *b.second;
        }
        bool operator()(const Placed& a, uint16_t b) const { return a.first < b; }
        bool operator()(uint16_t a, const Placed& b) const { return a < b.first; }
    };

    std::map<std::string, uint16_t, std::less<>> byName_;
    // Points at byName_'s keys, which stay where they are until erased.
    std::set<Placed, AddressOrder> byAddress_;
};

// Reads the labels of `text`, a .noi or a .map file (told apart by what
// they hold); `name` is the file's name for the message of a failure,
// which names the line and the reason.
[[nodiscard]] Result parseSymbols(std::string_view text, const std::string& name, SymbolTable& table);
// The same from a file; a file that is not there, not a regular file, too
// large or not a symbol file fails, naming the file.
[[nodiscard]] Result readSymbolFile(const std::string& path, SymbolTable& table);
// The whole of a debug file of SDCC's (`kind` names it in a refusal: "a
// symbol file"), or why not: no regular file, larger than
// kMaxSymbolFileBytes, unreadable.
[[nodiscard]] Result readDebugFileText(const std::string& path, const char* kind, std::string& text);

// The labels of the program the board runs, which the debugger's views and
// the console monitor show: single-instance, like the board.
SymbolTable& programSymbols();

// The symbol file that goes with a ROM set: for a directory holding roms/,
// roms/symbols.noi; for an archive, the archive's name with .noi for .zip.
std::string symbolFileBeside(const std::string& romSetPath);

}  // namespace quelvan
