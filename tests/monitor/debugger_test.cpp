// The monitor driven through its real standard input: each session runs in
// a child process whose stdin and stdout are pipes, and the whole output is
// compared byte for byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "monitor/monitor.h"
#include "z80_harness.h"

namespace {

constexpr int kTimeoutMs = 10000;

// A child process running body() with standard input and output on pipes.
class MonitorProcess {
public:
    explicit MonitorProcess(const std::function<void()>& body) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::fflush(stdout);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            body();
            std::fflush(stdout);
            _exit(0);
        }
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }

    ~MonitorProcess() {
        closeInput();
        if (fromChild_ >= 0) close(fromChild_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    void send(const std::string& text) {
        ASSERT_EQ(write(toChild_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void closeInput() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
    }

    // Reads until the output holds marker, or to the end when marker is
    // empty; stops early if the child falls silent for too long. Returns all
    // output so far.
    std::string read(const std::string& marker = "") {
        for (;;) {
            if (!marker.empty() && output_.find(marker) != std::string::npos) break;
            pollfd fd{fromChild_, POLLIN, 0};
            if (poll(&fd, 1, kTimeoutMs) <= 0) {
                timedOut_ = true;
                break;
            }
            char chunk[4096];
            ssize_t got = ::read(fromChild_, chunk, sizeof chunk);
            if (got <= 0) break;
            output_.append(chunk, static_cast<size_t>(got));
        }
        return output_;
    }

    // True when the child ran to its end by itself.
    bool exitedCleanly() {
        if (timedOut_) return false;
        int status = 0;
        reaped_ = waitpid(pid_, &status, 0) == pid_;
        return reaped_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string output_;
    bool timedOut_ = false;
    bool reaped_ = false;
};

const std::string kBanner = "Z80 Debugger by THE QUELVAN AUTHORS (20.05.2000)\n\n";
const std::string kRegisters =
    "AF=1234 BC=abcd DE=00ef HL=5678\n"
    "IX=9abc IY=def0 SP=fffe PC=0102\n";

const std::string kListing100 =
    "0100 ld   bc,$1234\n"
    "0103 jr   $0103\n"
    "0105 ld   a,(ix-$80)\n"
    "0108 bit  0,(iy+$10)\n"
    "010c db     $dd,$cb,$05\n"
    "010e dec  b\n"
    "010f nop\n"
    "0110 ld   ($c000),bc\n";
const std::string kListing114 =
    "0114 db     $dd\n"
    "0115 nop\n"
    "0116 push bc\n"
    "0117 nop\n"
    "0118 nop\n"
    "0119 nop\n"
    "011a nop\n"
    "011b nop\n";
const std::string kListing40 =
    "0040 out  ($10),a\n"
    "0042 sll  a\n"
    "0044 in   0,(c)\n"
    "0046 db     $ed,$00\n"
    "0048 inc  ixh\n"
    "004a jp   (ix)\n"
    "004c ld   (ix-$7b),$42\n"
    "0050 djnz $ffd2\n";
const std::string kListingFFFE =
    "fffe ld   bc,$1234\n"
    "0001 nop\n"
    "0002 nop\n"
    "0003 nop\n"
    "0004 nop\n"
    "0005 nop\n"
    "0006 nop\n"
    "0007 nop\n";
const std::string kListing0 =
    "0000 ld   (de),a\n"
    "0001 nop\n"
    "0002 nop\n"
    "0003 nop\n"
    "0004 nop\n"
    "0005 nop\n"
    "0006 nop\n"
    "0007 nop\n";
const std::string kListing10 =
    "0010 nop\n"
    "0011 nop\n"
    "0012 nop\n"
    "0013 nop\n"
    "0014 nop\n"
    "0015 nop\n"
    "0016 nop\n"
    "0017 nop\n";

// bank_rom[i] = i + (i >> 8), so that rows of different 256-byte pages differ.
const char* const kRomRows[] = {
    "0000 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n",
    "0010 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f \n",
    "0020 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f \n",
    "0030 30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f \n",
    "0040 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f \n",
    "0050 50 51 52 53 54 55 56 57 58 59 5a 5b 5c 5d 5e 5f \n",
    "0060 60 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f \n",
    "0070 70 71 72 73 74 75 76 77 78 79 7a 7b 7c 7d 7e 7f \n",
    "0080 80 81 82 83 84 85 86 87 88 89 8a 8b 8c 8d 8e 8f \n",
    "0090 90 91 92 93 94 95 96 97 98 99 9a 9b 9c 9d 9e 9f \n",
    "00a0 a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af \n",
    "00b0 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 ba bb bc bd be bf \n",
    "00c0 c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf \n",
    "00d0 d0 d1 d2 d3 d4 d5 d6 d7 d8 d9 da db dc dd de df \n",
    "00e0 e0 e1 e2 e3 e4 e5 e6 e7 e8 e9 ea eb ec ed ee ef \n",
    "00f0 f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff \n",
};
const char* const kRomRowFFF0 = "fff0 ef f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe \n";

std::string romDump(int firstRow, const char* before = "") {
    std::string dump = std::string("\nDumping ROM 2 :\n") + before;
    for (int row = firstRow; row < firstRow + 16 - (*before ? 1 : 0); ++row) dump += kRomRows[row];
    return dump;
}

std::string repeat(const std::string& piece, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += piece;
    return result;
}

// DE00-DFFF holds i & 0xFF: row r shows banks 2r and 2r + 1 (mod 8) and
// every palette number 0-15 twice. DA00-DBFF holds A5: bank 2, palette 5.
std::string lowerLayerBanks() {
    std::string dump = "\nDumping Tile bank numbers :\n";
    for (int row = 0; row < 16; ++row)
        dump +=
            repeat(std::to_string(2 * row % 8) + " ", 16) + repeat(std::to_string((2 * row + 1) % 8) + " ", 16) + "\n";
    return dump;
}
const std::string kLowerLayerPalettes =
    "\nDumping Tile palette numbers :\n" +
    repeat("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 \n", 16);
const std::string kUpperLayerBanks = "\nDumping Tile bank numbers :\n" + repeat(repeat("2 ", 32) + "\n", 16);
const std::string kUpperLayerPalettes = "\nDumping Tile palette numbers :\n" + repeat(repeat("5 ", 32) + "\n", 16);

struct Session {
    const char* name;
    std::string input;
    int calls;  // debugger() calls, as frames would make them
    std::string output;
};

std::vector<Session> sessions() {
    const std::string B = kBanner;
    return {
        {"registers", "r 0\nQ 0\n", 1, B + ">" + kRegisters + ">>"},
        {"hex listing, then one that continues past an unreadable number", "u 0x100\nu z\nQ 0\n", 1,
         B + ">" + kListing100 + ">>" + kListing114 + ">>"},
        {"leading zero is octal", "u 0100\nQ 0\n", 1, B + ">" + kListing40 + ">>"},
        {"upper-case hex prefix", "u 0X100\nQ 0\n", 1, B + ">" + kListing100 + ">>"},
        {"listing wraps at the end of memory", "u 0xfffe\nQ 0\n", 1, B + ">" + kListingFFFE + ">>"},
        {"negative address wraps", "u -2\nQ 0\n", 1, B + ">" + kListingFFFE + ">>"},
        {"huge number keeps its low 32 bits as scanf does", "u 4294967552\nQ 0\n", 1, B + ">" + kListing100 + ">>"},
        {"lone sign reads nothing, 0x without digits reads 0", "u 0x100\nu -\nu 0xq\nQ 0\n", 1,
         B + ">" + kListing100 + ">>" + kListing114 + ">>" + kListing0 + ">>"},
        {"rom dump", "d 0\nQ 0\n", 1, B + ">" + romDump(0) + ">>"},
        {"rom dump wraps", "d 0xfff0\nQ 0\n", 1, B + ">" + romDump(0, kRomRowFFF0) + ">>"},
        {"rom dump at a negative offset", "d -16\nQ 0\n", 1, B + ">" + romDump(0, kRomRowFFF0) + ">>"},
        {"lower background attributes", "b 0xDE00\np 0xde00\nQ 0\n", 1,
         B + ">" + lowerLayerBanks() + ">>" + kLowerLayerPalettes + ">>"},
        {"upper background attributes", "b 0xDA00\np 0xDA00\nQ 0\n", 1,
         B + ">" + kUpperLayerBanks + ">>" + kUpperLayerPalettes + ">>"},
        {"attribute dumps wrap", "b 0x1DE00\np -0x2200\nQ 0\n", 1,
         B + ">" + lowerLayerBanks() + ">>" + kLowerLayerPalettes + ">>"},
        {"unknown and lower-case commands do nothing", "x 5\nq 0\nQ 0\n", 1, B + ">>>>>"},
        {"Q waits for a non-blank character after it", "Q\n\nr 0\nQ 0\n", 2, B + ">" + B + ">" + kRegisters + ">>"},
        {"next call starts with the line end after Q", "Q 0\nr 0\nQ 0\n", 2, B + ">" + B + ">>" + kRegisters + ">>"},
        {"number starts at 0 in every call", "u 0x100\nQ 0\nd\nQ 0\n", 2,
         B + ">" + kListing100 + ">>" + B + ">>" + romDump(0) + ">"},
        {"end of input leaves, later calls print nothing", "r 0\n", 3, B + ">" + kRegisters + ">"},
        {"empty input", "", 2, B + ">"},
        {"end of input inside a number still runs the command", "u 0x10", 2, B + ">" + kListing10},
    };
}

class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(main_ram, 0, sizeof main_ram);
        const uint8_t code100[] = {0x01, 0x34, 0x12, 0x18, 0xFE, 0xDD, 0x7E, 0x80, 0xFD, 0xCB, 0x10, 0x46,
                                   0xDD, 0xCB, 0x05, 0x00, 0xED, 0x43, 0x00, 0xC0, 0xDD, 0x00, 0xC5};
        const uint8_t code40[] = {0xD3, 0x10, 0xCB, 0x37, 0xED, 0x70, 0xED, 0x00, 0xDD,
                                  0x24, 0xDD, 0xE9, 0xDD, 0x36, 0x85, 0x42, 0x10, 0x80};
        std::memcpy(main_ram + 0x100, code100, sizeof code100);
        std::memcpy(main_ram + 0x40, code40, sizeof code40);
        main_ram[0xFFFE] = 0x01;
        main_ram[0xFFFF] = 0x34;
        main_ram[0x0000] = 0x12;
        for (int i = 0; i < 512; ++i) main_ram[0xDE00 + i] = static_cast<uint8_t>(i);
        std::memset(main_ram + 0xDA00, 0xA5, 512);
        for (int i = 0; i < 65536; ++i) bank_rom[i] = static_cast<uint8_t>(i + (i >> 8));

        z80_test::start(main_ram, {z80MemRead, z80MemWrite, z80IoRead, z80IoWrite});
        z80_test::change([](Z80Context& context) {
            context.z80af = 0x1234, context.z80bc = 0xABCD, context.z80de = 0x00EF, context.z80hl = 0x5678;
            context.z80afprime = 0x1111, context.z80bcprime = 0x2222, context.z80deprime = 0x3333;
            context.z80hlprime = 0x4444;
            context.z80ix = 0x9ABC, context.z80iy = 0xDEF0, context.z80sp = 0xFFFE, context.z80pc = 0x0102;
        });
    }
};

TEST_F(Monitor, ScriptedSessions) {
    for (const Session& session : sessions()) {
        SCOPED_TRACE(session.name);
        int calls = session.calls;
        MonitorProcess child([calls] {
            for (int i = 0; i < calls; ++i) debugger();
        });
        ASSERT_TRUE(child.started());
        child.send(session.input);
        child.closeInput();
        EXPECT_EQ(child.read(), session.output);
        EXPECT_TRUE(child.exitedCleanly());
    }
}

// Another thread ends a call that waits for input; while cancelled, calls
// return at once; once the cancel is withdrawn the monitor reads on.
TEST_F(Monitor, CancelEndsAWaitingCall) {
    MonitorProcess child([] {
        std::thread canceller([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            debuggerCancel(true);
        });
        debugger();  // runs r, then waits for more input
        canceller.join();
        debugger();  // cancelled: returns without reading or printing
        debuggerCancel(false);
        std::printf("|");
        debugger();
    });
    ASSERT_TRUE(child.started());
    child.send("r 0\n");  // input stays open: only the cancel can end the wait
    std::string output = child.read("|");
    EXPECT_EQ(output.substr(0, output.find('|') + 1), kBanner + ">" + kRegisters + ">|");
    child.send("Q 0\n");
    child.closeInput();
    EXPECT_EQ(child.read(), kBanner + ">" + kRegisters + ">|" + kBanner + ">");
    EXPECT_TRUE(child.exitedCleanly());
}

// The window shows in its title when the monitor waits: the observer hears
// of a wait before the banner and of its end after the last prompt, and
// nothing from a call that returns at once on a closed input.
TEST_F(Monitor, TheWaitObserverHearsOfEachWaitAndItsEnd) {
    MonitorProcess child([] {
        debuggerSetWaitObserver([](bool waiting) { std::printf(waiting ? "{" : "}"); });
        debugger();  // Q
        debugger();  // meets the end of input
        debugger();  // input has ended: returns at once, no wait
        debuggerSetWaitObserver(nullptr);
    });
    ASSERT_TRUE(child.started());
    child.send("Q 0\n");
    child.closeInput();
    EXPECT_EQ(child.read(), "{" + kBanner + ">}{" + kBanner + ">}");
    EXPECT_TRUE(child.exitedCleanly());
}

// With standard input closed, the monitor's own wake-up pipe would get
// descriptor 0 and the monitor would wait on it for good; it must meet the
// end of its input instead.
TEST_F(Monitor, AClosedInputEndsTheCallAtOnce) {
    MonitorProcess child([] {
        close(0);
        debugger();
        std::printf("|");
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.read(), kBanner + ">|");
    EXPECT_TRUE(child.exitedCleanly());
}

}  // namespace
