/*
 * Reads the labels of a linker's .noi or .map file into a table that can be searched by name and
 * by address. The file's text is read whole within a size bound, its format is chosen by content,
 * and its lines are split into words for that format's parser, which hands name and value to a
 * common check. The labels gather in a local table that replaces the caller's once the whole text
 * has passed and at least one label was kept. In the table the address order points at the keys of
 * the name order, so both must change together.
 */
#include "debug/symbols.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/regular_file.h"

namespace quelvan {
namespace {

constexpr int64_t kMebibyte = 1024 * 1024;
constexpr uint32_t kHighestAddress = 0xFFFF;
constexpr std::string_view kMapMark = "ASxxxx Linker";
// A label further below than this names some other part of the program,
// not the address (the I/O page is not the last variable of work RAM).
constexpr uint16_t kNearestReach = 0x800;

// A C name has SDCC's '_' in front, so a function called s__x arrives as "_s__x" and is kept.
bool isLinkerSymbol(std::string_view name) {
    return name.starts_with("s__") || name.starts_with("l__") || name.starts_with(".");
}

// A --debug build's records of C lines, assembly lines and function bounds
// (C$main.c$62$0_0$22, A$main$107, XFmain$wait_frame$0$0) are symbols to
// the linker; no C name holds a '$'. The lines come from the .cdb instead.
bool isDebugRecord(std::string_view name) { return name.find('$') != std::string_view::npos; }

// The cast matters: isgraph is undefined for a negative char, which a byte above 7f can be.
bool validName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isgraph(static_cast<unsigned char>(c))) return false;
    return true;
}

// A hexadecimal number, with or without 0x; false when it is none.
bool parseHex(std::string_view text, uint32_t& value) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    // Tested after the prefix is dropped, so "0x" alone is refused; eight digits are as many as
    // the shifts below can hold in 32 bits.
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 << 4 | 15 = 31.
        value =
            value << 4 | uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    return true;
}

// The words are views into `line` and live no longer than its text. A '\r' counts as space, so
// CRLF files need no care, and a blank line gives an empty list.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string lineError(const std::string& name, int line, const std::string& why) {
    return name + ": line " + std::to_string(line) + ": " + why;
}

// One symbol: false (and `why`) when its value is no address.
bool addSymbol(std::string_view label, std::string_view value, SymbolTable& table, std::string& why) {
    uint32_t address = 0;
    if (!parseHex(value, address)) {
        why = "\"" + std::string(value) + "\" is not a hexadecimal address";
        return false;
    }
    if (address > kHighestAddress) {
        why = "address " + std::string(value) + " is beyond 64 KB";
        return false;
    }
    if (!validName(label)) {
        why = "a symbol without a name";
        return false;
    }
    // A symbol left out still counts as read, but its value and name have been checked by now, so
    // a bad one fails the file all the same.
    if (!isLinkerSymbol(label) && !isDebugRecord(label))
        table.add(std::string(label.substr(0, kMaxLabelLength)), uint16_t(address));
    return true;
}

// Hands the words of each line to `parseLine`, which returns false with a reason to end the read
// there. Blank lines are handed over too, so that the numbers in messages match the file: a parser
// must take an empty list.
template <class LineParser>
Result eachLine(std::string_view text, const std::string& name, LineParser parseLine) {
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        std::string why;
        if (!parseLine(words(line), why)) return {lineError(name, number, why)};
    }
    return {};
}

// NoICE: DEF lines give the symbols; the file's other commands (LOAD, FILE,
// FUNC, ...) say nothing a debugger of this board uses.
Result parseNoi(std::string_view text, const std::string& name, SymbolTable& table) {
    return eachLine(text, name, [&](const std::vector<std::string_view>& w, std::string& why) {
        if (w.empty() || w[0] != "DEF") return true;
        if (w.size() != 3) {
            why = "a DEF line wants a name and an address";
            return false;
        }
        return addSymbol(w[1], w[2], table, why);
    });
}

// The map: under each area's "Value  Global" heading, a value and a name
// (and the module) on each line; the headings and page lines have no value.
Result parseMap(std::string_view text, const std::string& name, SymbolTable& table) {
    return eachLine(text, name, [&](const std::vector<std::string_view>& w, std::string& why) {
        uint32_t value = 0;
        // A line counts as a symbol when it has two or three words and the first is an
        // eight-character hexadecimal number; "Value" fails by its length. Others are passed over
        // without an error. The value parsed here serves just as that test.
        if (w.size() < 2 || w.size() > 3 || w[0].size() != 8 || !parseHex(w[0], value)) return true;
        return addSymbol(w[1], w[0], table, why);
    });
}

// The first line that isn't blank decides, by its first word; text with no words is no .noi.
bool looksLikeNoi(std::string_view text) {
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        const auto w = words(rest.substr(0, end));
        if (!w.empty()) return w[0] == "DEF" || w[0] == "LOAD" || w[0] == "FILE";
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

}  // namespace

void SymbolTable::clear() {
    byName_.clear();
    byAddress_.clear();
}

void SymbolTable::add(const std::string& name, uint16_t address) {
    auto [named, added] = byName_.try_emplace(name, address);
    if (!added) {
        // The old place must go while named->second still holds the old address, which is part of
        // its key. Moving _main from 0100 to 0200 erases {0100, _main}, then inserts {0200,
        // _main}; otherwise it would be found at both.
        byAddress_.erase({named->second, &named->first});
        named->second = address;
    }
    byAddress_.insert({address, &named->first});
}

std::optional<uint16_t> SymbolTable::addressOf(std::string_view name) const {
    if (auto found = byName_.find(name); found != byName_.end()) return found->second;
    // The exact name wins; "main" finds "_main" when there is no plain "main".
    if (auto found = byName_.find("_" + std::string(name)); found != byName_.end()) return found->second;
    return std::nullopt;
}

const std::string* SymbolTable::labelAt(uint16_t address) const {
    // Searching by address alone lands on the first entry there, the lowest by name.
    const auto found = byAddress_.lower_bound(address);
    if (found == byAddress_.end() || found->first != address) return nullptr;
    return found->second;
}

SymbolTable::Near SymbolTable::nearest(uint16_t address) const {
    const auto above = byAddress_.upper_bound(address);
    if (above == byAddress_.begin()) return {};
    // The entry before the first one above is the nearest at or below, so the subtraction can't go
    // negative. With a label at 1000, address 17ff gives offset 7ff and 1800 gives none.
    const uint16_t at = std::prev(above)->first;
    if (address - at >= kNearestReach) return {};
    // Asked again through labelAt because the entry found above is the last by name at its
    // address, and labels should be the same in every view.
    return {labelAt(at), uint16_t(address - at)};
}

std::string SymbolTable::describe(uint16_t address) const {
    const Near near = nearest(address);
    if (!near.label) return {};
    if (near.offset == 0) return *near.label;
    // An offset is below 800, so "+7ff" and its terminator are the longest that must fit.
    char offset[8];
    std::snprintf(offset, sizeof offset, "+%x", near.offset);
    return *near.label + offset;
}

std::vector<std::pair<std::string, uint16_t>> SymbolTable::all() const { return {byName_.begin(), byName_.end()}; }

Result parseSymbols(std::string_view text, const std::string& name, SymbolTable& table) {
    SymbolTable read;
    Result result;
    if (looksLikeNoi(text))
        result = parseNoi(text, name, read);
    else if (text.find(kMapMark) != std::string_view::npos)
        result = parseMap(text, name, read);
    else
        return {name + ": not a symbol file of SDCC (neither a .noi nor a .map file)"};
    if (!result.ok()) return result;
    // Also the outcome when every symbol read was one of those left out.
    if (read.empty()) return {name + ": holds no symbols"};
    table = std::move(read);
    return {};
}

Result readDebugFileText(const std::string& path, const char* kind, std::string& text) {
    platform::RegularFile file(path);
    if (!file.ok()) return {path + ": " + file.problem()};
    // Refused before the buffer is sized, so a huge file costs no memory.
    if (file.size() > kMaxSymbolFileBytes)
        return {path + ": too large for " + kind + " (" + std::to_string(file.size()) + " bytes; at most " +
                std::to_string(kMaxSymbolFileBytes / kMebibyte) + " MiB)"};
    text.assign(size_t(file.size()), '\0');
    const ssize_t got = file.readUpTo(reinterpret_cast<uint8_t*>(text.data()), text.size());
    if (got < 0) return {path + ": cannot read it: " + std::strerror(errno)};
    // Fewer bytes than the stated size may come; the zeros left over are cut off.
    text.resize(size_t(got));
    return {};
}

Result readSymbolFile(const std::string& path, SymbolTable& table) {
    std::string text;
    if (Result read = readDebugFileText(path, "a symbol file", text); !read.ok()) return read;
    return parseSymbols(text, path, table);
}

SymbolTable& programSymbols() {
    static SymbolTable symbols;
    return symbols;
}

std::string symbolFileBeside(const std::string& romSetPath) {
    std::error_code error;
    const std::filesystem::path set(romSetPath);
    // A trailing slash makes it a directory even when nothing is there. With the error code a
    // missing path doesn't throw but counts as an archive: "sets/game.zip" gives "sets/game.noi".
    // Whether the resulting file exists isn't asked.
    if (romSetPath.ends_with('/') || std::filesystem::is_directory(set, error))
        return (set / "roms" / "symbols.noi").string();
    std::filesystem::path beside = set;
    beside.replace_extension(".noi");
    return beside.string();
}

}  // namespace quelvan
