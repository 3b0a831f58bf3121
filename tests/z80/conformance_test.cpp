// Conformance of the Z80 core with the shared single-instruction data
// (z80-single-step/v1 in the shared data folder, see its README): one test
// per opcode file, every case of the file run as one mz80exec of exactly the
// case's T-state count.
//
// Each case starts from a fresh 64 KB RAM holding only the case's bytes,
// with no memory handlers (every access is base memory) and one port entry
// on each side that serves the case's port reads in order and records the
// writes. After the step every register, F bit by bit, IFF1/IFF2, IM, R,
// MEMPTR, Q, the halt state, the T-states and the whole RAM must match.
// The data's conventions are the core's: HALT leaves PC after itself, a
// repeating block instruction is one repetition, a DD/FD prefix is one step
// with the instruction it modifies, and `q` is the flags the previous
// instruction wrote (0 if none), exactly the context's z80q. Its `ei` and
// `p` are bookkeeping of its generator, not CPU state, and are not
// compared. It gives 16-bit port addresses; the core's ports are 8-bit, so
// only the low byte is compared.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "z80/mz80.h"
#include "z80_harness.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kDataDir = fs::path(QUELVAN_SHARED_DIR) / "z80-single-step" / "v1";
constexpr const char* kMissing = "missing";
constexpr int kReportedCasesPerFile = 5;

std::vector<std::string> dataFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(kDataDir, error)) {
        const std::string name = item.path().filename().string();
        if (name.size() > 8 && name.ends_with(".json.gz")) files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) files.push_back(kMissing);
    return files;
}

std::string readGzip(const fs::path& path) {
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    gzclose(file);
    return text;
}

// One port access, as the data lists it and as the core made it.
struct PortAccess {
    unsigned port;
    unsigned value;
    bool operator==(const PortAccess&) const = default;
};

struct Bench {
    uint8_t ram[65536];
    std::vector<PortAccess> toRead;
    size_t nextRead = 0;
    std::vector<PortAccess> reads, writes;
};

uint8_t servePort(uint16_t port, z80PortRead* entry) {
    auto* bench = static_cast<Bench*>(entry->user);
    unsigned value = 0xFF;
    if (bench->nextRead < bench->toRead.size()) value = bench->toRead[bench->nextRead++].value;
    bench->reads.push_back({port, value});
    return uint8_t(value);
}

void recordPort(uint16_t port, uint8_t value, z80PortWrite* entry) {
    static_cast<Bench*>(entry->user)->writes.push_back({port, value});
}

Z80Context contextFrom(const json& state, Bench& bench, z80PortRead* ioRead, z80PortWrite* ioWrite) {
    Z80Context c = z80_test::contextOn(bench.ram, {.portReads = ioRead, .portWrites = ioWrite});
    c.z80interruptMode = state["im"];
    c.z80interruptState = state["iff1"];
    c.z80af = uint16_t(unsigned(state["a"]) << 8 | unsigned(state["f"]));
    c.z80bc = uint16_t(unsigned(state["b"]) << 8 | unsigned(state["c"]));
    c.z80de = uint16_t(unsigned(state["d"]) << 8 | unsigned(state["e"]));
    c.z80hl = uint16_t(unsigned(state["h"]) << 8 | unsigned(state["l"]));
    c.z80afprime = state["af_"];
    c.z80bcprime = state["bc_"];
    c.z80deprime = state["de_"];
    c.z80hlprime = state["hl_"];
    c.z80ix = state["ix"];
    c.z80iy = state["iy"];
    c.z80sp = state["sp"];
    c.z80pc = state["pc"];
    c.z80nmiAddr = 0x66;
    c.z80intAddr = 0x38;
    c.z80i = state["i"];
    c.z80r = state["r"];
    c.z80iff2 = state["iff2"];
    c.z80wz = state["wz"];
    c.z80q = state["q"];
    return c;
}

std::string flagNames(unsigned bits) {
    static const char* const names[8] = {"C", "N", "P/V", "X(3)", "H", "Y(5)", "Z", "S"};
    std::string text;
    for (int bit = 7; bit >= 0; --bit)
        if (bits & (1u << bit)) text += std::string(text.empty() ? "" : " ") + names[bit];
    return text;
}

// Mismatches of one case, one line each; empty when the case passes.
class Mismatches {
public:
    void check(const char* what, unsigned got, unsigned want) {
        if (got != want) out_ << "  " << what << ": got " << std::hex << got << ", want " << want << std::dec << "\n";
    }
    void checkFlags(unsigned got, unsigned want) {
        if (got != want)
            out_ << "  F: got " << std::hex << got << ", want " << want << std::dec
                 << " (differ: " << flagNames(got ^ want) << ")\n";
    }
    void note(const std::string& line) { out_ << "  " << line << "\n"; }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

std::string describe(const std::vector<PortAccess>& accesses) {
    std::ostringstream out;
    out << std::hex;
    for (const auto& a : accesses) out << " (" << a.port << "," << a.value << ")";
    return accesses.empty() ? " none" : out.str();
}

bool isHalt(const std::string& file) {
    return file == "76.json.gz" || file == "dd 76.json.gz" || file == "fd 76.json.gz";
}

// Returns the mismatches of one case.
std::string runCase(const json& testCase, bool expectHalt) {
    static Bench bench;  // 64 KB: keep it off the stack
    bench.toRead.clear();
    bench.nextRead = 0;
    bench.reads.clear();
    bench.writes.clear();
    std::vector<PortAccess> expectedWrites;
    if (testCase.contains("ports")) {
        for (const auto& p : testCase["ports"]) {
            const PortAccess access{unsigned(p[0]) & 0xFF, unsigned(p[1])};
            (p[2] == "r" ? bench.toRead : expectedWrites).push_back(access);
        }
    }
    z80PortRead ioRead[] = {{0x0000, 0x00FF, servePort, &bench}, {0xFFFF, 0xFFFF, nullptr, nullptr}};
    z80PortWrite ioWrite[] = {{0x0000, 0x00FF, recordPort, &bench}, {0xFFFF, 0xFFFF, nullptr, nullptr}};

    const json& initial = testCase["initial"];
    const json& final = testCase["final"];
    std::memset(bench.ram, 0, sizeof bench.ram);
    for (const auto& cell : initial["ram"]) bench.ram[unsigned(cell[0])] = uint8_t(unsigned(cell[1]));
    uint8_t expectedRam[65536];
    std::memcpy(expectedRam, bench.ram, sizeof expectedRam);
    for (const auto& cell : final["ram"]) expectedRam[unsigned(cell[0])] = uint8_t(unsigned(cell[1]));

    const Z80Context before = contextFrom(initial, bench, ioRead, ioWrite);
    mz80SetContext(&before);
    const uint32_t cycles = uint32_t(testCase["cycles"].size());
    const uint32_t result = mz80exec(cycles);
    Z80Context after{};
    mz80GetContext(&after);

    Mismatches m;
    const Z80Context want = contextFrom(final, bench, ioRead, ioWrite);
    m.check("return value", result, 0x80000000u);
    m.check("T-states", after.z80clockticks, cycles);
    m.check("A", after.z80af >> 8, want.z80af >> 8);
    m.checkFlags(after.z80af & 0xFF, want.z80af & 0xFF);
    m.check("BC", after.z80bc, want.z80bc);
    m.check("DE", after.z80de, want.z80de);
    m.check("HL", after.z80hl, want.z80hl);
    m.check("AF'", after.z80afprime, want.z80afprime);
    m.check("BC'", after.z80bcprime, want.z80bcprime);
    m.check("DE'", after.z80deprime, want.z80deprime);
    m.check("HL'", after.z80hlprime, want.z80hlprime);
    m.check("IX", after.z80ix, want.z80ix);
    m.check("IY", after.z80iy, want.z80iy);
    m.check("SP", after.z80sp, want.z80sp);
    m.check("PC", after.z80pc, want.z80pc);
    m.check("I", after.z80i, want.z80i);
    m.check("R", after.z80r, want.z80r);
    m.check("IFF1", after.z80interruptState, want.z80interruptState);
    m.check("IFF2", after.z80iff2, want.z80iff2);
    m.check("IM", after.z80interruptMode, want.z80interruptMode);
    m.check("MEMPTR", after.z80wz, want.z80wz);
    m.check("Q", after.z80q, want.z80q);
    m.check("halted", after.z80halted, expectHalt ? 1 : 0);
    if (std::memcmp(bench.ram, expectedRam, sizeof expectedRam) != 0) {
        for (unsigned a = 0; a < 65536; ++a)
            if (bench.ram[a] != expectedRam[a]) {
                std::ostringstream line;
                line << std::hex << "RAM[" << a << "]: got " << unsigned(bench.ram[a]) << ", want "
                     << unsigned(expectedRam[a]);
                m.note(line.str());
            }
    }
    if (bench.reads != bench.toRead) m.note("port reads:" + describe(bench.reads) + ", want" + describe(bench.toRead));
    if (bench.writes != expectedWrites)
        m.note("port writes:" + describe(bench.writes) + ", want" + describe(expectedWrites));
    return m.text();
}

class Conformance : public testing::TestWithParam<std::string> {};

TEST_P(Conformance, EveryCaseMatches) {
    const std::string file = GetParam();
    if (file == kMissing) GTEST_SKIP() << "no conformance data: " << kDataDir << " is absent";
    const std::string text = readGzip(kDataDir / file);
    ASSERT_FALSE(text.empty()) << "cannot read " << kDataDir / file;
    const json cases = json::parse(text);
    ASSERT_FALSE(cases.empty());
    int failed = 0;
    for (const auto& testCase : cases) {
        const std::string mismatches = runCase(testCase, isHalt(file));
        if (mismatches.empty()) continue;
        if (++failed <= kReportedCasesPerFile)
            ADD_FAILURE() << "case \"" << std::string(testCase["name"]) << "\":\n" << mismatches;
    }
    EXPECT_EQ(failed, 0) << failed << " of " << cases.size() << " cases of " << file << " fail";
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(SingleStep, Conformance, testing::ValuesIn(dataFiles()), testName);

}  // namespace
