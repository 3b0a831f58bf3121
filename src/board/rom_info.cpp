// The Rom info table, made from the record of the last load.
#include <algorithm>
#include <cstddef>

#include "board/known_rom_sets.h"
#include "board/rom_info.h"

namespace {

// Turns a load record into lines of text without changing the record or keeping state of its own.
// Each file's record first becomes a row of strings, with a dash for what is unknown. Column
// widths can be measured only once the header and all rows exist, so padding is a second pass. The
// source line before the table and the identity and verdict after it stay out of that pass and
// cannot widen a column.
constexpr int kColumns = 5;
constexpr const char* kNoValue = "-";
constexpr const char* kColumnGap = "  ";

using Row = std::array<std::string, kColumns>;

std::string statusOf(const RomFileRecord& file, uint32_t used) {
    switch (file.state) {
    case RomFileState::kNotRead:
        return "not read";
    case RomFileState::kBad:
        return file.problem;
    case RomFileState::kGood:
        break;
    }
    // A longer file is still good: 131072 bytes where 65536 are used gives "ok, first 65536 bytes
    // used".
    if (file.size > int64_t(used)) return "ok, first " + std::to_string(used) + " bytes used";
    return "ok";
}

Row rowOf(int index, const RomFileRecord& file) {
    const bool good = file.state == RomFileState::kGood;
    // Cells follow the header's order in tn_romInfoLines. A bad file that was found still shows
    // its size, but its checksums are set only when it is good.
    return {kRomSet[index].name, file.size < 0 ? kNoValue : std::to_string(file.size),
            good ? hexCrc32(file.sums.crc32) : kNoValue,
            good ? hexDigits(file.sums.sha1.data(), file.sums.sha1.size()) : kNoValue,
            statusOf(file, kRomSet[index].bytesUsed)};
}

// Columns padded to their widest cell; the last one is left ragged.
std::vector<std::string> aligned(const std::vector<Row>& rows) {
    std::array<size_t, kColumns> width{};
    for (const Row& row : rows)
        for (int c = 0; c < kColumns; ++c) width[c] = std::max(width[c], row[c].size());
    std::vector<std::string> lines;
    for (const Row& row : rows) {
        std::string line;
        // No width is below its cell's size, so the unsigned subtraction cannot wrap. With "65536"
        // the widest size, "Size" gets one space, then the gap.
        for (int c = 0; c < kColumns - 1; ++c) line += row[c] + std::string(width[c] - row[c].size(), ' ') + kColumnGap;
        lines.push_back(line + row[kColumns - 1]);
    }
    return lines;
}

std::string sourceLine(const RomSetRecord& record) {
    switch (record.kind) {
    case RomSourceKind::kNone:
        return record.path.empty() ? "Source: none" : "Source: " + record.path + " (not found)";
    case RomSourceKind::kDirectory:
        return "Source: directory " + record.path;
    case RomSourceKind::kArchive:
        return "Source: archive " + record.path;
    case RomSourceKind::kBytes:
        return "Source: files handed over in memory";
    }
    return {};
}

}  // namespace

const char* tn_verdictText(RomSetVerdict verdict) {
    switch (verdict) {
    case RomSetVerdict::kOurDemoSet:
        return kDemoRomSet.verdict;
    case RomSetVerdict::kUnknownSet:
        return "unknown set";
    case RomSetVerdict::kNotLoaded:
        break;
    }
    return "not loaded";
}

std::vector<std::string> tn_romInfoLines(const RomSetRecord& record) {
    // The header is a row too, so its words count towards the widths.
    std::vector<Row> rows{{"File", "Size", "CRC32", "SHA-1", "Status"}};
    for (int file = 0; file < kRomFiles; ++file) rows.push_back(rowOf(file, record.files[file]));
    std::vector<std::string> lines{sourceLine(record)};
    for (std::string& line : aligned(rows)) lines.push_back(std::move(line));
    lines.push_back("Identity: " + (record.loaded ? record.identity : std::string(kNoValue)));
    std::string verdict = std::string("Verdict: ") + tn_verdictText(record.verdict);
    // Before any load the error is empty, and the verdict stands without brackets.
    if (!record.loaded && !record.error.empty()) verdict += " (" + record.error + ")";
    lines.push_back(verdict);
    return lines;
}
