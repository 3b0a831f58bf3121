// The monitor's debugging commands driven through its real standard input:
// B, W, S, N, F and L, and the hits that enter the monitor inside a frame. Each
// session runs a few frames in debug mode in a child whose input is given
// whole and whose output is compared byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "board/board.h"
#include "core/frame.h"
#include "debug/debug_session.h"
#include "debug/source_lines.h"
#include "debug/symbols.h"
#include "monitor/console_input.h"
#include "video_scene.h"
#include "z80/mz80.h"

namespace {

const std::string kBanner = "Z80 Debugger by THE QUELVAN AUTHORS (20.05.2000)\n\n";

void load(uint16_t at, std::initializer_list<uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), main_ram + at); }

// LD SP,E000 / LD A,5A / LD HL,C100 / LD (HL),A / CALL 0020 / RST 38 / NOP /
// JR $; at 0020 INC A / RET, at 0038 DEC A / RET. Labels: _routine at
// 0020, _spin at 000E.
void loadProgram() {
    std::memset(main_ram, 0, 0xC000);
    load(0x0000, {0x31, 0x00, 0xE0, 0x3E, 0x5A, 0x21, 0x00, 0xC1, 0x77, 0xCD, 0x20, 0x00, 0xFF, 0x00, 0x18, 0xFE});
    load(0x0020, {0x3C, 0xC9});
    load(0x0038, {0x3D, 0xC9});
}

// C lines: prog.c's lines 1 and 2 start at 0012 (prog.c is written into a
// folder of its own), line 9 of gone.c, which is nowhere, at 0014.
void addSourceLines() {
    const auto folder = std::filesystem::temp_directory_path() / ("quelvan-monitor-c-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "prog.c") << "void idle(void)\n    {  \n";
    quelvan::SourceLineTable& lines = quelvan::programSourceLines();
    lines.add("prog.c", 1, 0x0012);
    lines.add("prog.c", 2, 0x0012);
    lines.add("gone.c", 9, 0x0014);
    lines.readSources({folder.string()});
    std::filesystem::remove_all(folder);
}

struct Session {
    const char* name;
    std::string input;
    int frames;
    int32_t budget;
    std::string output;
};

// Runs `frames` frames in debug mode in a child reading `input`; returns
// what it printed, and "|PC pppp" after the frames.
std::string runSession(const Session& session) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return "no pipe";
    if (write(in[1], session.input.data(), session.input.size()) != ssize_t(session.input.size())) return "no write";
    close(in[1]);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        scene::reset();
        tn_initZ80();
        loadProgram();
        mz80reset();
        cpucycles_by_frame = session.budget;
        quelvan::programSymbols().add("_routine", 0x0020);
        quelvan::programSymbols().add("_spin", 0x000E);
        addSourceLines();
        std::fflush(stdout);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(out[0]);
        resetInput();
        for (int i = 0; i < session.frames; ++i) tn_render({}, true, false, 0);
        Z80Context cpu;
        mz80GetContext(&cpu);
        std::printf("|PC %.4x", cpu.z80pc);
        std::fflush(stdout);
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, size_t(got));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return printed;
}

// The ">" of each command, the ">" the line end after it adds (it is read
// as a command of its own), and the last prompt that meets the end of input.
const Session kSessions[] = {
    {"a breakpoint is set, listed and hit inside the frame", "B 0x20\nL 0\nQ 0\nr 0\nQ 0\n", 1, 1000,
     kBanner + ">Breakpoint at 0020 set\n>>Breakpoint at 0020 (_routine)\n>>" + "Break at 0020\n" + kBanner +
         ">>AF=5a00 BC=0000 DE=0000 HL=c100\nIX=ffff IY=ffff SP=dffe PC=0020\n>>|PC 000e"},
    {"B again clears it, and nothing stops", "B 32\nB 32\nL 0\nQ 0\n", 1, 1000,
     kBanner + ">Breakpoint at 0020 set\n>>Breakpoint at 0020 cleared\n>>Nothing set\n>>|PC 000e"},
    {"a write watchpoint is hit after the store", "W 0xc100\nQ 0\nr 0\nQ 0\n", 1, 1000,
     kBanner + ">Write watchpoint at c100 set\n>>Write c100: 00 -> 5a at 0008\n" + kBanner +
         ">>AF=5a00 BC=0000 DE=0000 HL=c100\nIX=ffff IY=ffff SP=e000 PC=0009\n>>|PC 000e"},
    {"S runs instructions, printed as u lines, with labels", "S 4\nS 0\nS 2\nr 0\nQ 0\n", 1, 1000,
     kBanner + ">0000 ld   sp,$e000\n0003 ld   a,$5a\n0005 ld   hl,$c100\n0008 ld   (hl),a\n>>" +
         "0009 call _routine\n>>_routine:\n0020 inc  a\n0021 ret\n>>" +
         "AF=5b08 BC=0000 DE=0000 HL=c100\nIX=ffff IY=ffff SP=e000 PC=000c\n>>|PC 000e"},
    {"u lists labels on lines of their own and in place of the addresses jumped to; an immediate word stays a "
     "number",
     "u 5\nQ 0\n", 1, 1000,
     kBanner + ">0005 ld   hl,$c100\n0008 ld   (hl),a\n0009 call _routine\n000c rst  38h\n000d nop\n_spin:\n" +
         "000e jr   _spin\n0010 nop\n0011 nop\n>>|PC 000e"},
    {"u shows the C lines above the instructions they produced, with their text where the file was found",
     "u 0x12\nQ 0\n", 1, 1000,
     kBanner + ">prog.c:1  void idle(void)\nprog.c:2  {\n0012 nop\n0013 nop\ngone.c:9\n0014 nop\n0015 nop\n0016 nop\n" +
         "0017 nop\n0018 nop\n0019 nop\n>>|PC 000e"},
    {"a watchpoint ends a run of steps", "W 0xc100\nS 10\nQ 0\n", 1, 1000,
     kBanner + ">Write watchpoint at c100 set\n>>0000 ld   sp,$e000\n0003 ld   a,$5a\n0005 ld   hl,$c100\n" +
         "0008 ld   (hl),a\nWrite c100: 00 -> 5a at 0008\n>>|PC 000e"},
    {"steps end with the frame's cycles", "S 10\nr 0\nQ 0\n", 1, 20,
     kBanner + ">0000 ld   sp,$e000\n0003 ld   a,$5a\nEnd of frame\n>>" +
         "AF=5a00 BC=0000 DE=0000 HL=0000\nIX=ffff IY=ffff SP=e000 PC=0005\n>>|PC 0005"},
    {"N steps over the call and the restart, listing only them", "S 4\nN 3\nr 0\nQ 0\n", 1, 1000,
     kBanner + ">0000 ld   sp,$e000\n0003 ld   a,$5a\n0005 ld   hl,$c100\n0008 ld   (hl),a\n>>" +
         "0009 call _routine\n000c rst  38h\n000d nop\n>>" +
         "AF=5a0a BC=0000 DE=0000 HL=c100\nIX=ffff IY=ffff SP=e000 PC=000e\n>>|PC 000e"},
    {"F leaves the routine and says where", "B 0x20\nQ 0\nF 0\nr 0\nQ 0\n", 1, 1000,
     kBanner + ">Breakpoint at 0020 set\n>>Break at 0020\n" + kBanner + ">>Returned to 000c\n>>" +
         "AF=5b08 BC=0000 DE=0000 HL=c100\nIX=ffff IY=ffff SP=e000 PC=000c\n>>|PC 000e"},
    {"hits after the end of input go on silently", "B 14\nQ 0\n", 2, 1000,
     kBanner + ">Breakpoint at 000e set\n>>Break at 000e\n" + kBanner + ">|PC 000e"},
};

TEST(MonitorDebugCommands, TranscriptsByteForByte) {
    for (const Session& session : kSessions) {
        SCOPED_TRACE(session.name);
        EXPECT_EQ(runSession(session), session.output);
    }
}

}  // namespace
