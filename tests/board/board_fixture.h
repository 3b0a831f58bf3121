// Shared helpers of the board tests: a ROM set written by the tests into a
// temporary directory (patterns, never the board's data), a board state
// reset to known sentinels, and running a few bytes of Z80 code.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/run_unprivileged.h"
#include "board/board.h"
#include "board/rom_check.h"
#include "host/keyboard.h"
#include "video/video.h"

namespace board_test {

struct RomFile {
    const char* name;
    size_t size;  // bytes the board uses
};

// In load order.
inline constexpr RomFile kRomSet[15] = {
    {"roms/QV04-5S.ROM", 65536},  {"roms/QV05-6S.ROM", 65536},  {"roms/QV02-3H.ROM", 32768},
    {"roms/QV06-1C.ROM", 65536},  {"roms/QV07-1D.ROM", 65536},  {"roms/QV08-1F.ROM", 65536},
    {"roms/QV09-1H.ROM", 65536},  {"roms/QV10-1N.ROM", 65536},  {"roms/QV11-2NA.ROM", 65536},
    {"roms/QV12-2NB.ROM", 65536}, {"roms/QV13-3N.ROM", 65536},  {"roms/QV14-1R.ROM", 65536},
    {"roms/QV15-2RA.ROM", 65536}, {"roms/QV16-2RB.ROM", 65536}, {"roms/QV17-3R.ROM", 65536},
};
enum RomIndex { kProgram = 0, kBanked = 1, kChars = 2, kFirstSprite = 3, kFirstUpperTile = 7, kFirstLowerTile = 11 };

// Byte i of ROM file `file`: differs between files, banks and nearby bytes,
// with both nibbles varying.
inline uint8_t romByte(int file, size_t i) { return uint8_t(i * 7 + (i >> 8) * 13 + (i >> 11) * 5 + file * 0x31); }

inline std::vector<uint8_t> romImage(int file, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = romByte(file, i);
    return bytes;
}

// Pixels the board should make of ROM file `file`.
inline std::vector<uint8_t> unpacked(int file) {
    std::vector<uint8_t> pixels;
    for (uint8_t byte : romImage(file, kRomSet[file].size)) {
        pixels.push_back(byte >> 4);
        pixels.push_back(byte & 0x0F);
    }
    return pixels;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A complete ROM set in a fresh temporary directory (or in `base`, a
// directory inside one), removed again at the end of the test.
class RomSetDir {
public:
    RomSetDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quelvan_board_XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        top_ = pattern;
        chmod(top_.c_str(), 0755);  // the unprivileged child must get in
        base_ = top_ + "/";
        populate();
    }
    // A base directory of exactly `length` characters (ending in '/') inside
    // the temporary one, made of nested directories.
    explicit RomSetDir(size_t length) : RomSetDir() {
        std::string base = base_;
        while (base.size() < length) {
            const size_t left = length - base.size() - 1;  // after this segment's '/'
            // Never leave exactly one character: it could not hold a name and its '/'.
            const size_t segment = left <= 200 ? left : (left == 201 ? 199 : 200);
            base += std::string(segment, 'd') + "/";
        }
        EXPECT_EQ(base.size(), length);
        std::filesystem::create_directories(base);
        base_ = base;
        populate();
    }
    ~RomSetDir() {
        std::error_code ignored;
        std::filesystem::permissions(top_, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(top_, ignored);
    }
    RomSetDir(const RomSetDir&) = delete;
    RomSetDir& operator=(const RomSetDir&) = delete;

    const std::string& base() const { return base_; }
    std::string path(int file) const { return base_ + kRomSet[file].name; }
    void write(int file, const std::vector<uint8_t>& bytes) const { writeFile(path(file), bytes); }
    void writePattern(int file, size_t size) const { write(file, romImage(file, size)); }

private:
    void populate() const {
        std::filesystem::create_directories(base_ + "roms");
        for (int file = 0; file < 15; ++file) writePattern(file, kRomSet[file].size);
    }
    std::string top_, base_;
};

// A set check's faults as the window's alert lists them, one a line.
inline std::string faultLines(const std::vector<quelvan::RomSetFault>& faults) {
    std::string lines;
    for (const quelvan::RomSetFault& fault : faults)
        lines += (lines.empty() ? "" : "\n") + (fault.file.empty() ? "" : fault.file + ": ") + fault.reason;
    return lines;
}

inline constexpr uint8_t kRamSentinel = 0xEE;
inline constexpr uint8_t kLatchSentinel = 0x77;

// Every test starts from the same board: memory and latches hold sentinels
// (so "left alone" and "cleared" can be told apart), no graphics, no views,
// no keys held.
inline void resetBoardState() {
    tn_freeGraphics();
    std::memset(main_ram, kRamSentinel, sizeof main_ram);
    std::memset(bank_rom, kRamSentinel, sizeof bank_rom);
    std::memset(IOBuffer, 0, sizeof IOBuffer);
    std::memset(WrIOBuffer, kLatchSentinel, sizeof WrIOBuffer);
    videoRam0 = videoRam1 = videoRam2 = nullptr;
    release_all_keys();
}

// Hands the memory map to the CPU core, keeping its set-up lines off the test output.
inline void installCpu() {
    testing::internal::CaptureStdout();
    tn_initZ80();
    testing::internal::GetCapturedStdout();
}

// Places `code` at 0000 and resets the CPU; the caller may still adjust state.
inline void loadCode(std::initializer_list<uint8_t> code) {
    std::copy(code.begin(), code.end(), main_ram);
    tn_reset();
}

// Runs the loaded code until its HALT and returns the CPU's registers.
inline Z80Context runToHalt() {
    mz80exec(100000);
    Z80Context context;
    mz80GetContext(&context);
    EXPECT_TRUE(context.z80halted) << "the code did not reach its HALT";
    return context;
}

inline uint8_t regA(const Z80Context& context) { return uint8_t(context.z80af >> 8); }
inline uint8_t regB(const Z80Context& context) { return uint8_t(context.z80bc >> 8); }

}  // namespace board_test
