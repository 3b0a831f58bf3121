/*
 * Builds a table from code addresses to C source lines out of the text of an SDCC .cdb file, then
 * attaches the text of those lines. Reading a file goes from the bounded file read through the
 * record parser to the search for the C files. Parsing and reading both work on a local table that
 * replaces the caller's at the very end, so a failure leaves the caller's table as it was. The
 * line records point at the file names held as map keys, so names and records must live and go
 * together.
 */
#include "debug/source_lines.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#include "debug/symbols.h"

namespace quelvan {
namespace {

constexpr uint32_t kHighestAddress = 0xFFFF;
constexpr std::string_view kLineRecord = "L:C$";
// Past any C file anyone writes; a bigger number is no line.
constexpr int kMaxLineNumber = 10'000'000;

std::string lineError(const std::string& name, int line, const std::string& why) {
    return name + ": line " + std::to_string(line) + ": " + why;
}

// Every record of a .cdb starts with its kind, a letter and a colon.
bool isRecord(std::string_view line) {
    return line.size() >= 2 && std::isupper(static_cast<unsigned char>(line[0])) && line[1] == ':';
}

// The whole text must be a number: from_chars stops at the first foreign character, so "62x" is
// refused by the test of `end`, though `value` then already holds 62. Eight characters at most, in
// base 10 or 16, fit 32 bits.
bool parseNumber(std::string_view text, int base, uint32_t& value) {
    if (text.empty() || text.size() > 8) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "L:C$file$line$level$block:address": false (and `why`) when it is not.
bool addLineRecord(std::string_view record, SourceLineTable& table, std::string& why) {
    record.remove_prefix(kLineRecord.size());
    // With the prefix gone, "main.c$62$0_0$22:140" has its '$' at 6 and 9 and its colon at 16,
    // which gives main.c, 62 and 140. The colon is looked for from the end, so one within the file
    // name does no harm.
    const size_t colon = record.rfind(':');
    const size_t lineStart = record.find('$');
    // A missing first '$' is passed on as npos: npos + 1 would wrap to 0 and search from the
    // start.
    const size_t lineEnd = lineStart == std::string_view::npos ? lineStart : record.find('$', lineStart + 1);
    if (colon == std::string_view::npos || lineEnd == std::string_view::npos || lineEnd > colon) {
        why = "a C line record wants a file, a line and an address";
        return false;
    }
    const std::string_view file = record.substr(0, lineStart);
    const std::string_view number = record.substr(lineStart + 1, lineEnd - lineStart - 1);
    const std::string_view address = record.substr(colon + 1);
    uint32_t line = 0, at = 0;
    if (file.empty()) {
        why = "a C line record without a file";
        return false;
    }
    if (!parseNumber(number, 10, line) || line == 0 || line > uint32_t(kMaxLineNumber)) {
        why = "\"" + std::string(number) + "\" is not a line number";
        return false;
    }
    if (!parseNumber(address, 16, at)) {
        why = "\"" + std::string(address) + "\" is not a hexadecimal address";
        return false;
    }
    // Checked before the cast to 16 bits, which would turn 10140 into 0140.
    if (at > kHighestAddress) {
        why = "address " + std::string(address) + " is beyond 64 KB";
        return false;
    }
    table.add(std::string(file.substr(0, kMaxLabelLength)), int(line), uint16_t(at));
    return true;
}

// The whole of a bounded regular file, or false.
bool readBounded(const std::string& path, std::string& text) {
    return readDebugFileText(path, "a source file", text).ok();
}

// The cut comes after the trimming, so indentation takes nothing from the length allowed. The
// result is a view into the caller's text.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    return line.substr(0, kMaxSourceTextLength);
}

// The lines of a C file, without their indentation, or false when it is
// not there or too large.
bool readSourceText(const std::string& path, std::vector<std::string>& lines) {
    std::string text;
    if (!readBounded(path, text)) return false;
    lines.clear();
    // Blank lines are kept as empty strings, so that line n stays at index n - 1; a newline at the
    // very end adds no further line.
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        lines.emplace_back(trimmed(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return true;
}

}  // namespace

// The records go first, as they point at the names in files_.
void SourceLineTable::clear() {
    byAddress_.clear();
    files_.clear();
}

void SourceLineTable::add(const std::string& file, int line, uint16_t address) {
    // A name already there keeps its entry and its text. Map keys stay in place as others are
    // added, so the pointer remains good, and comparing pointers below is enough to compare files.
    const std::string* name = &files_.try_emplace(file).first->first;
    std::vector<SourceLine>& lines = byAddress_[address];
    for (const SourceLine& known : lines)
        if (known.file == name && known.line == line) return;
    lines.push_back({name, line});
}

const std::vector<SourceLine>& SourceLineTable::startingAt(uint16_t address) const {
    static const std::vector<SourceLine> none;
    const auto found = byAddress_.find(address);
    return found == byAddress_.end() ? none : found->second;
}

void SourceLineTable::readSources(const std::vector<std::string>& folders) {
    for (auto& [file, text] : files_) {
        // The folder the compiler was given is dropped: "src/main.c" is looked for as "main.c".
        // When no folder yields the file, its text stays as it was.
        const std::string base = std::filesystem::path(file).filename().string();
        for (const std::string& folder : folders)
            if (readSourceText((std::filesystem::path(folder) / base).string(), text)) break;
    }
}

const std::string* SourceLineTable::textOf(const SourceLine& line) const {
    if (!line.file) return nullptr;
    const auto found = files_.find(*line.file);
    if (found == files_.end() || line.line < 1 || size_t(line.line) > found->second.size()) return nullptr;
    return &found->second[size_t(line.line) - 1];
}

Result parseSourceLines(std::string_view text, const std::string& name, SourceLineTable& table) {
    SourceLineTable read;
    int number = 0;
    bool anyRecord = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!isRecord(line)) return {lineError(name, number, "not a record of an SDCC debug file")};
        anyRecord = true;
        std::string why;
        if (line.starts_with(kLineRecord) && !addLineRecord(line, read, why)) return {lineError(name, number, why)};
    }
    // Reached with empty or blank text. A file that has records but no C line records passes, and
    // gives an empty table.
    if (!anyRecord) return {name + ": not a debug file of SDCC (no records)"};
    table = std::move(read);
    return {};
}

Result readSourceLineFile(const std::string& path, SourceLineTable& table) {
    std::string text;
    if (Result got = readDebugFileText(path, "a debug file", text); !got.ok()) return got;
    SourceLineTable read;
    if (Result parsed = parseSourceLines(text, path, read); !parsed.ok()) return parsed;
    std::error_code error;
    // Made absolute because a bare "symbols.cdb" has no parent folder to search.
    // "/games/roms/symbols.cdb" gives /games/roms first, then /games.
    const std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    read.readSources({folder.string(), folder.parent_path().string()});
    table = std::move(read);
    return {};
}

SourceLineTable& programSourceLines() {
    static SourceLineTable lines;
    return lines;
}

std::string sourceLineFileBeside(const std::string& romSetPath) {
    std::filesystem::path beside(symbolFileBeside(romSetPath));
    beside.replace_extension(".cdb");
    return beside.string();
}

}  // namespace quelvan
