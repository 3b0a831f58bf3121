// quelvan-pack: a program for the board and its data into the fifteen ROM
// files and a zip set (the kit, sdk/).
//
//   quelvan-pack --program FILE [--banks FILE] [--bank N FILE]...
//                [--chars FILE] [--upper FILE] [--lower FILE]
//                [--symbols FILE] [--out DIR] [--archive FILE]
//
// --program is the code from 0000: SDCC's Intel hex (a name ending in .ihx
// or .hex) or a binary image, within 0000-BFFF. --banks is the banked ROM
// from bank 0 (at most 32 banks of 2048 bytes), --bank N one bank's data;
// --chars, --upper and --lower are quelvan-tiles' output for the text
// layer and the two backgrounds. What is not given is zeros. --out writes
// the fifteen files into DIR (the roms/ folder of a set), --archive the
// zip set; --symbols copies SDCC's symbol file (.noi or .map) beside each,
// where the debugger looks: DIR/symbols.noi and the archive's name with
// .noi. Every failure names the file and the reason.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/std_streams.h"
#include "rom_images.h"

namespace {

using quelvan::Result;
using namespace quelvan::romkit;

constexpr int kRecordData = 0x00;
constexpr int kRecordEnd = 0x01;
constexpr int kRecordLinearBase = 0x04;

[[noreturn]] void fail(const std::string& line) {
    std::fprintf(stderr, "quelvan-pack: %s\n", line.c_str());
    std::exit(1);
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: quelvan-pack --program FILE [--banks FILE] [--bank N FILE]... [--chars FILE] [--upper FILE]\n"
                 "                    [--lower FILE] [--symbols FILE] [--out DIR] [--archive FILE]\n");
    std::exit(2);
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path + ": cannot open: " + std::strerror(errno));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int hexValue(const std::string& text, size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        const char c = i < text.size() ? text[i] : 0;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// One record: its bytes after the colon, checked against its length and
// its checksum.
Result recordBytes(const std::string& line, std::vector<uint8_t>& bytes) {
    if (line.empty() || line[0] != ':') return "not a record (no ':' first)";
    const size_t digits = line.size() - 1;
    if (digits % 2 || digits < 10) return "not a whole record";
    bytes.clear();
    unsigned sum = 0;
    for (size_t at = 1; at < line.size(); at += 2) {
        const int value = hexValue(line, at, 2);
        if (value < 0) return "not hexadecimal";
        bytes.push_back(uint8_t(value));
        sum += unsigned(value);
    }
    if (bytes[0] + 5u != bytes.size()) return "its length byte does not match the record";
    if (sum & 0xFF) return "its checksum does not match";
    return {};
}

// SDCC's Intel hex: data records at their addresses in 0000-BFFF, then the
// end record. The image runs to the highest byte written.
std::vector<uint8_t> readIntelHex(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path + ": cannot open: " + std::strerror(errno));
    std::vector<uint8_t> image, record;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        if (const Result why = recordBytes(line, record); !why.ok()) fail(where + ": " + why.message);
        const int type = record[3];
        const unsigned address = unsigned(record[1]) << 8 | record[2];
        if (type == kRecordEnd) return image;
        if (type == kRecordLinearBase && record[4] == 0 && record[5] == 0) continue;
        if (type != kRecordData)
            fail(where + ": a record of type " + std::to_string(type) + ", which a Z80 program has no use for");
        const unsigned end = address + record[0];
        if (end > unsigned(kCodeArea)) {
            char range[32];
            std::snprintf(range, sizeof range, "%04X-%04X", address, end - 1);
            fail(where + ": data at " + range + ", past the code area 0000-BFFF");
        }
        if (image.size() < end) image.resize(end, 0);
        std::copy(record.begin() + 4, record.end() - 1, image.begin() + address);
    }
    fail(path + ": no end record: the file is cut short");
}

bool isIntelHex(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension == ".ihx" || extension == ".hex";
}

// A part read whole, refused when it is larger than its room.
std::vector<uint8_t> readPart(const std::string& path, size_t room, const char* what) {
    std::vector<uint8_t> bytes = readBytes(path);
    if (bytes.size() > room)
        fail(path + ": " + std::to_string(bytes.size()) + " bytes, more than " + what + " " + std::to_string(room));
    return bytes;
}

struct Options {
    std::string program, banks, chars, upper, lower, symbols, out, archive;
    std::vector<std::pair<int, std::string>> singleBanks;
};

Options parse(int argc, char** argv) {
    Options o;
    const std::pair<const char*, std::string*> valued[] = {
        {"--program", &o.program}, {"--banks", &o.banks},     {"--chars", &o.chars}, {"--upper", &o.upper},
        {"--lower", &o.lower},     {"--symbols", &o.symbols}, {"--out", &o.out},     {"--archive", &o.archive},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool taken = false;
        for (const auto& [name, value] : valued)
            if (arg == name && i + 1 < argc) {
                *value = argv[++i];
                taken = true;
            }
        if (taken) continue;
        if (arg != "--bank" || i + 2 >= argc) usage();
        char* end = nullptr;
        const long bank = std::strtol(argv[i + 1], &end, 0);
        if (!*argv[i + 1] || *end || bank < 0 || bank >= kBanks) usage();
        o.singleBanks.emplace_back(int(bank), argv[i + 2]);
        i += 2;
    }
    if (o.program.empty() || (o.out.empty() && o.archive.empty())) usage();
    return o;
}

SetParts readParts(const Options& o) {
    SetParts parts;
    parts.code =
        isIntelHex(o.program) ? readIntelHex(o.program) : readPart(o.program, kCodeArea, "the code area holds");
    if (parts.code.size() > size_t(kCodeArea)) fail(o.program + ": the program does not fit in 0000-BFFF");
    if (!o.banks.empty()) parts.banks = readPart(o.banks, kBankedRomBytes, "the banked ROM holds");
    for (const auto& [bank, path] : o.singleBanks) {
        const std::vector<uint8_t> data = readPart(path, kBankBytes, "a bank holds");
        parts.banks.resize(std::max(parts.banks.size(), size_t(bank + 1) * kBankBytes), 0);
        std::copy(data.begin(), data.end(), parts.banks.begin() + ptrdiff_t(bank) * kBankBytes);
    }
    if (!o.chars.empty()) parts.chars = readPart(o.chars, kCharRomBytes, "the character ROM holds");
    if (!o.upper.empty()) parts.upper = readPart(o.upper, kLayerTileBytes, "a layer's tiles take");
    if (!o.lower.empty()) parts.lower = readPart(o.lower, kLayerTileBytes, "a layer's tiles take");
    return parts;
}

void copySymbols(const std::string& symbols, const std::string& target) {
    const std::vector<uint8_t> bytes = readBytes(symbols);
    if (const Result why = writeOutput(target, bytes); !why.ok()) fail(why);
}

}  // namespace

int main(int argc, char** argv) {
    if (!platform::ensureStandardStreams()) return 1;
    platform::ignoreWriteSignals();
    const Options options = parse(argc, argv);
    RomImages set;
    if (const Result why = layOutSet(readParts(options), set); !why.ok()) fail(why);
    if (!options.out.empty()) {
        if (const Result why = writeSetFiles(options.out, set); !why.ok()) fail(why);
        if (!options.symbols.empty())
            copySymbols(options.symbols, (std::filesystem::path(options.out) / "symbols.noi").string());
    }
    if (!options.archive.empty()) {
        if (const Result why = writeSetArchive(options.archive, set); !why.ok()) fail(why);
        if (!options.symbols.empty())
            copySymbols(options.symbols, std::filesystem::path(options.archive).replace_extension(".noi").string());
    }
    return 0;
}
