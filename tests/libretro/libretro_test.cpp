// The libretro core through the test front end: states (a constant size,
// an exact replay, refusals that leave the machine as it was), the
// RetroPad's mapping checked against the core interface's own machine, load
// failures and their messages, every call without content, a loose set named
// by any of its files (and refused where two names differ in case only), the
// memory shown to the front end, and the rotation option.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "board/board.h"
#include "checksums/rom_checksums.h"
#include "core/core.h"
#include "front_end.h"
#include "libretro/retro_state.h"

namespace fs = std::filesystem;

namespace {

using namespace quelvan;

constexpr int kFrames = 60;
// The checks below edit states at fixed places, so these offsets must follow any change in the
// state format. The CRC is the last four bytes and covers everything before it.
constexpr size_t kCrcOffset = kRetroStateSize - 4;
constexpr size_t kVersionOffset = 8;
constexpr size_t kIdentityOffset = 12;
constexpr size_t kInterruptModeOffset = 28 + 2 * 4;
constexpr size_t kBankOffset = kRetroStateSize - 4 - 8 - 1;
// The saved memory starts at 28 + 54 = 82, and the work RAM lies 0xC000 into it, at offset 49234.
constexpr size_t kWorkRamOffset = 28 + 54 + 0xC000;

// An empty folder named after the running test, so tests with different names don't meet in the
// same files. What an earlier run left there is deleted first, which copyDemoSet relies on: its
// copy fails if the target exists.
std::string scratchFolder() {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path dir = fs::path(TEST_SCRATCH_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWhole(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a core opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The demo's fifteen files copied into `folder`, named by `rename`.
void copyDemoSet(const fs::path& folder, const std::function<std::string(std::string)>& rename = {}) {
    fs::create_directories(folder);
    for (const RomFile& file : kRomSet) {
        const std::string leaf = romLeafName(file);
        fs::copy_file(fs::path(demoFolder()) / leaf, folder / (rename ? rename(leaf) : leaf));
    }
}

// Recomputes the CRC after an edit and stores it low byte first: 0x11223344 becomes 44 33 22 11.
// Without this an edited state would be refused for its CRC and never reach the check a test is
// after. The state must have its full size.
void reseal(std::vector<uint8_t>& state) {
    const uint32_t crc = crc32Of(state.data(), kCrcOffset);
    for (int i = 0; i < 4; ++i) state[kCrcOffset + size_t(i)] = uint8_t(crc >> (8 * i));
}

// One picture and one copy of the mapped memory for each frame, in step, so a difference can be
// pinned to the frame where it starts.
struct Recording {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::vector<uint8_t>> memory;
};

// Frames with the pad changing as a player's would, so that a replay that
// lost the inputs' effect would show.
Recording runRecorded(RetroFrontEnd& f, int frames) {
    Recording run;
    for (int i = 0; i < frames; ++i) {
        // B is held for the first 5 of every 20 frames and the stick pushed right for the first 10
        // of every 30. 30000 is well past the dead zone of 16384. Over 60 frames that gives
        // presses, releases and stretches with both or neither held.
        f.pad.buttons = uint16_t(i % 20 < 5 ? 1u << RETRO_DEVICE_ID_JOYPAD_B : 0u);
        f.pad.stickX = int16_t(i % 30 < 10 ? 30000 : 0);
        f.run();
        run.frames.push_back(f.frame);
        run.memory.push_back(f.addressSpace());
    }
    // Lets go of the pad, so frames run afterwards start without leftover input.
    f.pad = {};
    return run;
}

// A front end may ask for the size once and keep its buffer, so the size has to be the same before
// loading, after loading, after running and after a state is restored.
TEST(LibretroStates, TheSerializeSizeNeverChanges) {
    RetroFrontEnd f;
    const size_t before = f.serializeSize();
    EXPECT_EQ(before, kRetroStateSize);
    ASSERT_TRUE(f.load(demoArchive()));
    EXPECT_EQ(f.serializeSize(), before);
    f.run(kFrames);
    const std::vector<uint8_t> state = f.serialize();
    EXPECT_EQ(f.serializeSize(), before);
    ASSERT_TRUE(f.unserialize(state));
    EXPECT_EQ(f.serializeSize(), before);
    // One byte too few is enough to be refused.
    std::vector<uint8_t> small(before - 1);
    EXPECT_FALSE(f.unserialize(small)) << "a short buffer was taken";
}

TEST(LibretroStates, AStateReplaysTheSameFramesAndMemory) {
    RetroFrontEnd f;
    ASSERT_TRUE(f.load(demoArchive()));
    f.run(kFrames);
    // 48000 samples a second over 60 frames a second is 800 a frame, so this run delivers 48000.
    EXPECT_EQ(f.samplesLastRun, size_t(kFrames) * 800) << "a frame's silence is 800 samples at 48 kHz";
    const std::vector<uint8_t> state = f.serialize();
    // Both recordings start from the same state and use the same pad script, so each frame and
    // each byte of memory must match. The script's effect comes only from the frame index, not
    // from anything kept between calls.
    const Recording first = runRecorded(f, kFrames);
    ASSERT_TRUE(f.unserialize(state));
    const Recording again = runRecorded(f, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // Stops at the first frame that differs, since those after it would differ as a
        // consequence.
        ASSERT_EQ(again.frames[size_t(i)], first.frames[size_t(i)]) << "frame " << i << " after the state differs";
        ASSERT_EQ(again.memory[size_t(i)], first.memory[size_t(i)]) << "memory after frame " << i << " differs";
    }
    EXPECT_NE(first.frames.front(), first.frames.back()) << "the frames did not change: nothing was compared";
}

// One way to spoil a state. `apply` edits a copy of a good one, and `logged` is a piece of the
// text that the core's last log line must contain, which shows that the intended check refused it.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* logged;  // what the refusal says
};

// Every refusal leaves the machine as it was: its state afterwards is the
// very bytes it had before, and the next frame is the one it would have run.
TEST(LibretroStates, ADamagedOrForeignStateIsRefusedAndChangesNothing) {
    const std::string dir = scratchFolder();
    std::vector<uint8_t> foreign;
    {
        // Another set: the demo's with one byte of a tile ROM changed.
        copyDemoSet(fs::path(dir) / "other");
        const fs::path tiles = fs::path(dir) / "other" / romLeafName(kRomSet[kFirstLowerTileRom]);
        std::vector<uint8_t> bytes = readWhole(tiles);
        // One changed byte is enough to make it another ROM set, although each file keeps its name
        // and size.
        bytes[100] ^= 0xFF;
        writeWhole(tiles, bytes);
        RetroFrontEnd other;
        ASSERT_TRUE(other.load(tiles.string()));
        other.run(kFrames);
        // Only the bytes leave this block. `other` is destroyed before the front end under test is
        // built.
        foreign = other.serialize();
    }
    const Damage damages[] = {
        {"a byte of RAM flipped", [](auto& s) { s[kWorkRamOffset + 5] ^= 0x40; }, "CRC mismatch"},
        {"the CRC changed", [](auto& s) { s[kCrcOffset] ^= 1; }, "CRC mismatch"},
        {"not a state", [](auto& s) { s[0] = 'X'; }, "not a state of this core"},
        {"a newer version",
         [](auto& s) {
             // The CRC is made right again, so only the version can be the reason for refusal. The
             // identity, bank and interrupt mode edits below do the same.
             s[kVersionOffset] = 2;
             reseal(s);
         },
         "made by state format version 2"},
        {"cut short", [](auto& s) { s.pop_back(); }, "bytes where a state has"},
        {"too long", [](auto& s) { s.push_back(0); }, "bytes where a state has"},
        {"another set", [&](auto& s) { s = foreign; }, "saved with ROM set"},
        {"an identity changed",
         [](auto& s) {
             s[kIdentityOffset] ^= 1;
             reseal(s);
         },
         "saved with ROM set"},
        {"no such bank",
         [](auto& s) {
             s[kBankOffset] = 40;
             reseal(s);
         },
         "bank 40 does not exist"},
        {"no such interrupt mode",
         [](auto& s) {
             s[kInterruptModeOffset] = 3;
             reseal(s);
         },
         "interrupt mode 3"},
    };
    RetroFrontEnd f;
    ASSERT_TRUE(f.load(demoArchive()));
    f.run(kFrames);
    // `good` is the machine after 60 frames and `before` after 120. They differ on purpose: the
    // damaged states are made from `good`, so if any part of one were taken over, the machine
    // would no longer match `before`.
    const std::vector<uint8_t> good = f.serialize();
    f.run(kFrames);
    const std::vector<uint8_t> before = f.serialize();
    f.run();
    // Frame 121, the picture an undisturbed machine shows next.
    const std::vector<uint32_t> nextFrame = f.frame;
    for (const Damage& damage : damages) {
        // The previous round ran one frame further, so each starts by going back to frame 120.
        ASSERT_TRUE(f.unserialize(before));
        std::vector<uint8_t> state = good;
        damage.apply(state);
        // Leaves only what this refusal logs, so a line from an earlier round can't satisfy the
        // check.
        f.logLines.clear();
        EXPECT_FALSE(f.unserialize(state)) << damage.name;
        ASSERT_FALSE(f.logLines.empty()) << damage.name << ": refused without a word";
        EXPECT_NE(f.logLines.back().find(damage.logged), std::string::npos) << damage.name << ": " << f.logLines.back();
        // The saved bytes cover what a state holds. Running one more frame below also catches a
        // change that shows only when the machine goes on.
        EXPECT_EQ(f.serialize(), before) << damage.name << ": the machine changed";
        f.run();
        EXPECT_EQ(f.frame, nextFrame) << damage.name << ": the next frame changed";
    }
}

// A pad state and the port values it must give, in the order F801, F803, F805. Fields left out are
// zero: nothing pressed, stick centred, no bits.
struct Mapping {
    const char* name;
    quelvan::RetroPadState pad;
    quelvan::PortValues ports;
};

// The mask for one RetroPad id, matching how the test front end shifts `buttons` by the id. Id 0,
// which is B, gives 1; id 8, which is A, gives 0x0100.
constexpr uint16_t button(unsigned id) { return uint16_t(1u << id); }

// clang-format off
const Mapping kMappings[] = {
    {"nothing", {}, {}},
    {"B (bottom) is Button A", {button(RETRO_DEVICE_ID_JOYPAD_B)}, {kPortButtonA, 0, 0}},
    {"A (right) is Button B", {button(RETRO_DEVICE_ID_JOYPAD_A)}, {kPortButtonB, 0, 0}},
    {"Start", {button(RETRO_DEVICE_ID_JOYPAD_START)}, {0, 0, kPortStart}},
    {"Select", {button(RETRO_DEVICE_ID_JOYPAD_SELECT)}, {0, 0, kPortSelect}},
    {"Y (left) is button 3", {button(RETRO_DEVICE_ID_JOYPAD_Y)}, {0, 0, kPortButton3}},
    {"X (top) is button 4", {button(RETRO_DEVICE_ID_JOYPAD_X)}, {0, 0, kPortButton4}},
    {"L and R do nothing", {uint16_t(button(RETRO_DEVICE_ID_JOYPAD_L) | button(RETRO_DEVICE_ID_JOYPAD_R))}, {}},
    {"D-pad left", {button(RETRO_DEVICE_ID_JOYPAD_LEFT)}, {0, kPortLeft, 0}},
    {"D-pad up", {button(RETRO_DEVICE_ID_JOYPAD_UP)}, {0, kPortUp, 0}},
    {"right beats left", {uint16_t(button(RETRO_DEVICE_ID_JOYPAD_LEFT) | button(RETRO_DEVICE_ID_JOYPAD_RIGHT))},
     {0, kPortRight, 0}},
    {"down beats up", {uint16_t(button(RETRO_DEVICE_ID_JOYPAD_UP) | button(RETRO_DEVICE_ID_JOYPAD_DOWN))},
     {0, kPortDown, 0}},
    {"stick right beats D-pad left", {button(RETRO_DEVICE_ID_JOYPAD_LEFT), 30000, 0}, {0, kPortRight, 0}},
    {"stick within the dead zone", {0, 16384, -16384}, {}},
    {"stick past it", {0, -16385, 16385}, {0, kPortLeft | kPortDown, 0}},
    {"stick up and right", {0, 32767, -32768}, {0, kPortRight | kPortUp, 0}},
    {"everything", {0xFFFF, 0, 0}, {kPortButtonA | kPortButtonB, kPortRight | kPortDown, 0x0F}},
};
// clang-format on

// A state for a file or netplay (or from a front end that does not say)
// carries its CRC and is checked; one that never leaves the process
// (run-ahead, rewind) carries a zero and is read unchecked, but only there:
// written to disk, it is refused as damaged.
TEST(LibretroStates, OnlyStatesKeptInTheProcessGoWithoutTheCrc) {
    constexpr int kUnanswered = -1;
    struct Context {
        int asked;
        bool inProcess;
    };
    const Context contexts[] = {{kUnanswered, false},
                                {RETRO_SAVESTATE_CONTEXT_NORMAL, false},
                                {RETRO_SAVESTATE_CONTEXT_ROLLBACK_NETPLAY, false},
                                {RETRO_SAVESTATE_CONTEXT_RUNAHEAD_SAME_INSTANCE, true},
                                {RETRO_SAVESTATE_CONTEXT_RUNAHEAD_SAME_BINARY, true}};
    RetroFrontEnd f;
    ASSERT_TRUE(f.load(demoArchive()));
    f.run(kFrames);
    const std::vector<uint8_t> checked = f.serialize();  // unanswered: for anywhere
    const size_t crcAt = checked.size() - 4;
    for (const Context& c : contexts) {
        f.savestateContext = c.asked;
        std::vector<uint8_t> state = f.serialize();
        uint32_t crc = 0;
        for (int i = 0; i < 4; ++i) crc |= uint32_t(state[crcAt + size_t(i)]) << (8 * i);
        EXPECT_EQ(crc, c.inProcess ? 0u : crc32Of(state.data(), crcAt)) << "context " << c.asked;
        EXPECT_TRUE(f.unserialize(state)) << "context " << c.asked << ": its own state";
        EXPECT_TRUE(f.unserialize(checked)) << "context " << c.asked << ": a state with its CRC";
        std::vector<uint8_t> damaged = checked;
        damaged[crcAt - 1] ^= 1;  // the frame number's top byte
        EXPECT_EQ(f.unserialize(damaged), c.inProcess) << "context " << c.asked << ": a damaged state";
        ASSERT_TRUE(f.unserialize(checked));
    }
    f.savestateContext = RETRO_SAVESTATE_CONTEXT_RUNAHEAD_SAME_INSTANCE;
    const std::vector<uint8_t> inProcess = f.serialize();
    f.savestateContext = RETRO_SAVESTATE_CONTEXT_NORMAL;
    EXPECT_FALSE(f.unserialize(inProcess)) << "a run-ahead state was read from disk unchecked";
}

// Each RetroPad input runs frames in the module; the same frames run with
// the expected port values on the core interface's own machine (the test's,
// beside the module's) must give the same memory and picture. The demo
// shows the ports' readings, so a wrong bit shows.
TEST(LibretroInput, TheRetroPadDrivesThePortsAsTheTableSays) {
    constexpr int kInputFrames = 4;
    auto core = quelvan::Core::acquire();
    ASSERT_NE(core, nullptr);
    // Loading on the test's own core may print, and this keeps that out of the test's output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(core->loadRomSet(demoArchive()).ok());
    testing::internal::GetCapturedStdout();
    RetroFrontEnd f;
    ASSERT_TRUE(f.load(demoArchive()));
    f.run(kFrames);
    // Both machines start each row from these bytes, so the input is the only thing that can make
    // them part.
    const std::vector<uint8_t> start = f.serialize();
    auto machine = std::make_unique<MachineState>();
    std::vector<uint32_t> picture(size_t(kPictureWidth) * kPictureHeight);
    std::vector<uint32_t> idle;
    for (const Mapping& m : kMappings) {
        ASSERT_TRUE(f.unserialize(start));
        // Decoding checks the state against the test core's own ROM set identity, so this also
        // needs both sides to have loaded the same set.
        ASSERT_TRUE(quelvan::decodeRetroState(start.data(), start.size(), core->romSetIdentity(), *machine).ok());
        core->restoreState(*machine);
        f.pad = m.pad;
        // The module gets the pad and does the mapping itself, while the test's core gets the
        // expected port values directly. Both run the same number of frames.
        f.run(kInputFrames);
        for (int i = 0; i < kInputFrames; ++i) core->runFrame(m.ports, {.hideFrameRate = false});
        core->pictureXrgb8888(picture.data(), kPictureWidth);
        auto now = std::make_unique<MachineState>();
        core->captureState(*now);
        // The 4096 bytes from C000 to CFFF, the same range that systemRam() returns.
        std::vector<uint8_t> expected(now->mainRam + 0xC000, now->mainRam + 0xD000);
        // Compared inside EXPECT_TRUE so that a failure prints the row's name and not two
        // 4096-byte dumps.
        EXPECT_TRUE(f.systemRam() == expected) << m.name << ": the work RAM differs from the expected ports";
        // The digits show each front end's own frame rate: compare below them.
        const size_t digitsEnd = size_t(kPictureWidth) * 8;
        EXPECT_TRUE(std::equal(f.frame.begin() + digitsEnd, f.frame.end(), picture.begin() + digitsEnd)) << m.name;
        // The first row presses nothing and supplies the idle picture, so it must stay first in
        // the table. Later rows that expect any port bit must look different from it, which proves
        // that the input had a visible effect and the match above wasn't between two unchanged
        // pictures.
        if (idle.empty()) {
            idle = f.frame;
        } else if (!(m.ports == PortValues{})) {
            EXPECT_NE(f.frame, idle) << m.name << " showed nothing";
        }
    }
    tn_freeGraphics();  // the test's own machine's; the module keeps its own
}

struct Ports {
    const char* name;
    std::map<unsigned, quelvan::RetroPadState> pads;  // by port
    quelvan::RetroPadState onPortZero;                // what they play as
};

// The board has one player, and every port RetroArch gives plays it (a
// netplay guest has a port of its own): the pads held on several ports run
// the frames one pad holding all they hold would run on port 0.
TEST(LibretroInput, EveryPortPlaysTheOnePlayer) {
    constexpr int kInputFrames = 4;
    const uint16_t right = button(RETRO_DEVICE_ID_JOYPAD_RIGHT);
    const uint16_t a = button(RETRO_DEVICE_ID_JOYPAD_B);
    const uint16_t left = button(RETRO_DEVICE_ID_JOYPAD_LEFT);
    const Ports cases[] = {
        {"a guest on port 1 holding right", {{1, {right}}}, {right}},
        {"port 3 holding Button A", {{3, {a}}}, {a}},
        {"left on port 0, Button A on port 1", {{0, {left}}, {1, {a}}}, {uint16_t(left | a)}},
        {"a stick pushed further on port 2", {{0, {0, 10000, 0}}, {2, {0, -30000, 20000}}}, {0, -30000, 20000}},
    };
    RetroFrontEnd f;
    f.options["quelvan_frame_rate"] = "hidden";
    ASSERT_TRUE(f.load(demoArchive()));
    f.run(kFrames);
    const std::vector<uint8_t> start = f.serialize();
    f.run(kInputFrames);
    const std::vector<uint32_t> idle = f.frame;
    for (const Ports& c : cases) {
        ASSERT_TRUE(f.unserialize(start));
        f.pad = c.onPortZero;
        f.run(kInputFrames);
        const std::vector<uint32_t> want = f.frame;
        const std::vector<uint8_t> wantRam = f.systemRam();
        ASSERT_NE(want, idle) << c.name << ": the input showed nothing";
        ASSERT_TRUE(f.unserialize(start));
        f.pad = c.pads.count(0) ? c.pads.at(0) : RetroPadState{};
        f.otherPads = c.pads;
        f.otherPads.erase(0);
        f.run(kInputFrames);
        EXPECT_EQ(f.frame, want) << c.name;
        EXPECT_EQ(f.systemRam(), wantRam) << c.name;
        f.pad = {};
        f.otherPads.clear();
    }
}

TEST(LibretroInput, TheRemappingMenuNamesTheBoardsFunctions) {
    RetroFrontEnd f;
    ASSERT_TRUE(f.load(demoArchive()));
    std::map<unsigned, std::string> named;
    for (const retro_input_descriptor& d : f.inputs)
        if (d.device == RETRO_DEVICE_JOYPAD) named[d.id] = d.description;
    EXPECT_EQ(named[RETRO_DEVICE_ID_JOYPAD_B], "Button A");
    EXPECT_EQ(named[RETRO_DEVICE_ID_JOYPAD_A], "Button B");
    EXPECT_EQ(named[RETRO_DEVICE_ID_JOYPAD_START], "Start");
    EXPECT_EQ(named[RETRO_DEVICE_ID_JOYPAD_SELECT], "Select");
    EXPECT_EQ(named.size(), 10u) << "the D-pad, six buttons";
    std::set<unsigned> ports;
    for (const retro_input_descriptor& d : f.inputs) ports.insert(d.port);
    EXPECT_EQ(ports, (std::set<unsigned>{0, 1, 2, 3})) << "the ports read";
}

// `prepare` builds the broken content in the folder and returns the path to load. `message` gives
// the start of the text expected on screen, built from the same folder.
struct Failure {
    const char* name;
    std::function<std::string(const fs::path&)> prepare;  // gives the content path
    std::function<std::string(const fs::path&)> message;
};

TEST(LibretroContent, ASetThatDoesNotLoadIsRefusedWithTheFileAndWhy) {
    const fs::path dir = scratchFolder();
    const std::string bank = romLeafName(kRomSet[kBankedRom]);
    const std::string chars = romLeafName(kRomSet[kCharRom]);
    const Failure failures[] = {
        {"no such archive", [](const fs::path& d) { return (d / "missing.zip").string(); },
         [](const fs::path& d) { return (d / "missing.zip").string() + ": No such file or directory"; }},
        {"not an archive",
         [](const fs::path& d) {
             writeWhole(d / "junk.zip", {1, 2, 3, 4, 5});
             return (d / "junk.zip").string();
         },
         [](const fs::path& d) { return (d / "junk.zip").string() + ": "; }},
        {"a short file of a loose set",
         [&](const fs::path& d) {
             copyDemoSet(d / "short");
             // The damaged file isn't the one passed to the core: the program ROM is named and the
             // bank file is short. The message must therefore point to the file at fault and not
             // to the path given.
             writeWhole(d / "short" / bank, std::vector<uint8_t>(100));
             return (d / "short" / romLeafName(kRomSet[kProgramRom])).string();
         },
         [&](const fs::path& d) { return (d / "short" / bank).string() + ": 100 bytes, expected 65536"; }},
        {"a file of a loose set missing",
         [&](const fs::path& d) {
             copyDemoSet(d / "missing");
             fs::remove(d / "missing" / chars);
             // Here too the path names a file that is present, while the message must name the
             // missing one.
             return (d / "missing" / bank).string();
         },
         [&](const fs::path& d) { return (d / "missing" / chars).string() + ": No such file or directory"; }},
        {"no content", [](const fs::path&) { return std::string(); },
         [](const fs::path&) { return std::string("no content"); }},
    };
    for (const Failure& failure : failures) {
        // A new front end for each case, so the counts of messages and errors start at zero.
        RetroFrontEnd f;
        const std::string path = failure.prepare(dir);
        EXPECT_FALSE(f.load(path)) << failure.name;
        const std::string want = failure.message(dir);
        ASSERT_EQ(f.messages.size(), 1u) << failure.name << ": not on screen";
        // Checks the beginning only, because the reason after the path isn't spelled out for every
        // case, as with junk.zip.
        EXPECT_EQ(f.messages[0].rfind(want, 0), 0u) << failure.name << ": " << f.messages[0];
        ASSERT_EQ(f.errorLines.size(), 1u) << failure.name << ": not in the log";
        EXPECT_NE(f.errorLines[0].find(f.messages[0]), std::string::npos) << failure.name << ": " << f.errorLines[0];
        // Running without a loaded set must be harmless and deliver no picture. `frame` is filled
        // only by the video callback, so empty means it was never called.
        f.run();
        EXPECT_TRUE(f.frame.empty()) << failure.name << ": a frame ran without a set";
    }
}

struct NoContent {
    const char* name;
    std::function<void(RetroFrontEnd&, const fs::path&)> steps;  // leave the core without content
};

constexpr char kFrameRateOption[] = "quelvan_frame_rate";
constexpr const char* kContentCalls[] = {"retro_run",         "retro_reset",           "retro_serialize",
                                         "retro_unserialize", "retro_get_memory_data", "retro_get_memory_size"};

size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Each call that needs content, twice, as a front end that carries on would
// make them; none may touch the board.
void callEverythingTwice(RetroFrontEnd& f, const std::vector<uint8_t>& goodState, const char* name) {
    for (int round = 0; round < 2; ++round) {
        f.run();
        f.reset();
        std::vector<uint8_t> state;
        EXPECT_FALSE(f.trySerialize(state)) << name << ": a state without content";
        EXPECT_FALSE(f.unserialize(goodState)) << name << ": a state taken without content";
        EXPECT_EQ(f.systemRamData(), nullptr) << name;
        EXPECT_EQ(f.systemRamSize(), 0u) << name;
    }
}

// Without content (nothing loaded yet, a load that failed, before or after
// a set ran, or content unloaded) every call that needs it does nothing and
// says so in the log once, however often it comes; a good load afterwards
// runs as a fresh one does. (Before, a failed load after a good one left
// the core running frames on the board's freed graphics.)
TEST(LibretroContent, WithoutContentEveryCallDoesNothingAndSaysSoOnce) {
    const fs::path dir = scratchFolder();
    writeWhole(dir / "bad.zip", {'P', 'K', 3, 4, 0, 0});
    const auto demoThen = [](std::function<void(RetroFrontEnd&, const fs::path&)> then) {
        return [then](RetroFrontEnd& f, const fs::path& d) {
            ASSERT_TRUE(f.load(demoArchive()));
            f.run(5);
            then(f, d);
        };
    };
    const auto failedLoad = [](const std::string& leaf) {
        return [leaf](RetroFrontEnd& f, const fs::path& d) {
            EXPECT_FALSE(f.load(leaf.empty() ? "" : (d / leaf).string()));
        };
    };
    const NoContent cases[] = {
        {"nothing loaded", [](RetroFrontEnd&, const fs::path&) {}},
        {"a bad zip", failedLoad("bad.zip")},
        {"the demo, then a bad zip", demoThen(failedLoad("bad.zip"))},
        {"the demo, then a missing archive", demoThen(failedLoad("missing.zip"))},
        {"the demo, then a loose file in an empty folder", demoThen(failedLoad("QV04-5S.ROM"))},
        {"the demo, then no content", demoThen(failedLoad(""))},
        {"the demo, unloaded", demoThen([](RetroFrontEnd& f, const fs::path&) { f.unload(); })},
    };
    std::vector<uint8_t> goodState;
    std::vector<uint32_t> freshFrame;
    {
        RetroFrontEnd fresh;
        fresh.options[kFrameRateOption] = "hidden";  // the digits count time, which differs
        ASSERT_TRUE(fresh.load(demoArchive()));
        fresh.run(kFrames);
        goodState = fresh.serialize();
        freshFrame = fresh.frame;
    }
    for (const NoContent& sequence : cases) {
        RetroFrontEnd f;
        f.options[kFrameRateOption] = "hidden";
        sequence.steps(f, dir);
        f.frame.clear();
        f.logLines.clear();
        callEverythingTwice(f, goodState, sequence.name);
        EXPECT_TRUE(f.frame.empty()) << sequence.name << ": a frame ran without content";
        for (const char* call : kContentCalls)
            EXPECT_EQ(linesWith(f.logLines, std::string(call) + ": no content is loaded"), 1u)
                << sequence.name << ": " << call << " not said once";
        ASSERT_TRUE(f.load(demoArchive())) << sequence.name;
        f.run(kFrames);
        EXPECT_EQ(f.frame, freshFrame) << sequence.name << ": the set loaded afterwards runs otherwise";
        EXPECT_TRUE(f.unserialize(goodState)) << sequence.name;
    }
}

// Any of the fifteen files stands for its folder, whatever the folder's
// name and the files' case, and gives the set the archive gives.
TEST(LibretroContent, AnyFileOfALooseSetLoadsItsFolder) {
    const fs::path dir = scratchFolder();
    // The space in the name shows that the folder may be called anything.
    copyDemoSet(dir / "my set");
    copyDemoSet(dir / "lower", [](std::string leaf) {
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        for (char& c : leaf) c = char(std::tolower(static_cast<unsigned char>(c)));
        return leaf;
    });
    RetroFrontEnd zip;
    ASSERT_TRUE(zip.load(demoArchive()));
    zip.run(kFrames);
    const std::vector<uint32_t> want = zip.frame;
    // The picture and the state are kept as copies, so the loop compares against them without
    // running the archive's machine again.
    const std::vector<uint8_t> state = zip.serialize();
    // Different members of the set, the last one included, then a lower-case name and the build's
    // own folder. None of them is treated as a special first file.
    const std::string paths[] = {
        (dir / "my set" / romLeafName(kRomSet[kProgramRom])).string(),
        (dir / "my set" / romLeafName(kRomSet[kFirstUpperTileRom])).string(),
        (dir / "my set" / romLeafName(kRomSet[kRomFiles - 1])).string(),
        (dir / "lower" / "qv10-1n.rom").string(),
        demoFolder() + "/" + romLeafName(kRomSet[kCharRom]),
    };
    for (const std::string& path : paths) {
        RetroFrontEnd f;
        ASSERT_TRUE(f.load(path)) << path << ": " << (f.errorLines.empty() ? "" : f.errorLines[0]);
        f.run(kFrames);
        EXPECT_EQ(f.frame, want) << path;
        // A state is refused when it was saved with another ROM set, so accepting the archive's
        // state proves that the loose files gave the same identity.
        EXPECT_TRUE(f.unserialize(state)) << path << ": not the same set";
    }
}

struct Clash {
    const char* name;
    std::vector<std::string> extra;  // files beside the demo set's, each the named
                                     // file's bytes changed or not
    bool sameBytes;
    std::string picked;   // the content path's file
    std::string refusal;  // after "<folder>/"; empty where the set loads
};

// Two files of a loose set whose names differ in case only are refused
// whichever is picked, as two such entries of a zip are: taking one by the
// folder's order would load a set the user may not have meant.
TEST(LibretroContent, TwoFilesWhoseNamesDifferInCaseOnlyAreRefused) {
    const fs::path dir = scratchFolder();
    const std::string clash = "QV13-3N.ROM: two files in the folder: QV13-3N.ROM and qv13-3n.rom";
    const Clash cases[] = {
        {"a different lower-case copy", {"qv13-3n.rom"}, false, "QV04-5S.ROM", clash},
        {"the lower-case copy picked", {"qv13-3n.rom"}, false, "qv13-3n.rom", clash},
        {"an identical copy", {"qv13-3n.rom"}, true, "QV13-3N.ROM", clash},
        {"three spellings",
         {"qv13-3n.rom", "Qv13-3N.rom"},
         false,
         "QV04-5S.ROM",
         "QV13-3N.ROM: two files in the folder: QV13-3N.ROM and Qv13-3N.rom and "
         "qv13-3n.rom"},
        {"a clash of files not in the set", {"readme.txt", "README.TXT"}, false, "QV04-5S.ROM", ""},
    };
    int folder = 0;
    for (const Clash& c : cases) {
        const fs::path set = dir / std::to_string(folder++);
        copyDemoSet(set);
        for (const std::string& leaf : c.extra) {
            std::vector<uint8_t> bytes = readWhole(set / "QV13-3N.ROM");
            if (!c.sameBytes) bytes[0] ^= 0xFF;
            writeWhole(set / leaf, bytes);
        }
        RetroFrontEnd f;
        if (c.refusal.empty()) {
            EXPECT_TRUE(f.load((set / c.picked).string())) << c.name;
            continue;
        }
        EXPECT_FALSE(f.load((set / c.picked).string())) << c.name << ": loaded";
        ASSERT_EQ(f.messages.size(), 1u) << c.name;
        EXPECT_EQ(f.messages[0], (set / c.refusal).string()) << c.name;
    }
}

// RetroArch's Browse Archive hands over ARCHIVE#ENTRY, whichever file of
// the archive was picked: the set is the archive's. A file whose own name
// holds '#' is that file.
TEST(LibretroContent, AFilePickedInsideTheArchiveLoadsTheArchivesSet) {
    const fs::path dir = scratchFolder();
    fs::copy_file(demoArchive(), dir / "set#1.zip");
    RetroFrontEnd zip;
    ASSERT_TRUE(zip.load(demoArchive()));
    zip.run(kFrames);
    const std::vector<uint32_t> want = zip.frame;
    const std::string paths[] = {
        demoArchive() + "#QV02-3H.ROM",
        demoArchive() + "#qv13-3n.rom",
        demoArchive() + "#readme.txt",
        (dir / "set#1.zip").string(),
        (dir / "set#1.zip").string() + "#QV04-5S.ROM",
    };
    for (const std::string& path : paths) {
        RetroFrontEnd f;
        ASSERT_TRUE(f.load(path)) << path << ": " << (f.errorLines.empty() ? "" : f.errorLines[0]);
        f.run(kFrames);
        EXPECT_EQ(f.frame, want) << path;
    }
    RetroFrontEnd missing;
    const std::string nowhere = (dir / "missing.zip").string() + "#QV02-3H.ROM";
    EXPECT_FALSE(missing.load(nowhere));
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_EQ(missing.messages[0], nowhere + ": No such file or directory");
}

// The work RAM is the system RAM, the same bytes the memory map shows at
// C000; a byte the front end writes (a cheat) reaches the machine through
// the board's handlers: a palette byte changes the picture.
TEST(LibretroMemory, TheFrontEndSeesAndChangesTheMachinesMemory) {
    RetroFrontEnd f;
    ASSERT_TRUE(f.load(demoArchive()));
    f.run(kFrames);
    const std::vector<uint8_t> ram = f.systemRam();
    ASSERT_EQ(ram.size(), 0x1000u);
    // Stops the test if C000 isn't mapped, since the next line reads through this pointer. That
    // line also needs all 4096 bytes to lie in one block.
    ASSERT_NE(f.mappedByte(0xC000), nullptr);
    EXPECT_TRUE(std::equal(ram.begin(), ram.end(), f.mappedByte(0xC000)));
    EXPECT_EQ(f.mappedByte(0xF800), nullptr) << "the I/O page is not memory";
    // 65536 - 256 = 65280 bytes: each address appears once, with only the I/O page left out.
    EXPECT_EQ(f.addressSpace().size(), 0x10000u - 0x100u) << "all but the I/O page";

    // Both frames compared below start from this state, so the palette bytes are the only
    // difference between them.
    const std::vector<uint8_t> state = f.serialize();
    f.run();
    const std::vector<uint32_t> plain = f.frame;
    ASSERT_TRUE(f.unserialize(state));
    // Fills E000 to E7FF through the memory map while no frame is running, as a front end's cheat
    // would.
    for (size_t address = 0xE000; address < 0xE800; ++address) *f.mappedByte(address) = 0xFF;
    f.run();
    EXPECT_NE(f.frame, plain) << "the palette written was not used";
    *f.mappedByte(0xC010) = 0x5A;
    // No frame runs between the write and this save, so the state must pick up the byte at once.
    // C010 is 0x10 into the work RAM.
    const std::vector<uint8_t> written = f.serialize();
    EXPECT_EQ(written[kWorkRamOffset + 0x10], 0x5A) << "a work RAM write did not reach the machine";
}

// The core asks before every frame whether the front end shows it, so that
// the frame-rate digits count only what the player sees
// (retro_frame_rate_test.cpp), and runs the frames it does not show all the
// same: the machine goes on exactly as with every frame shown.
TEST(LibretroVideo, EveryFrameAsksWhetherItIsShownAndRunsEither) {
    std::vector<uint8_t> states[2];
    for (int shown = 0; shown < 2; ++shown) {
        RetroFrontEnd f;
        f.options["quelvan_frame_rate"] = "hidden";
        f.audioVideo = shown ? 3 : 2;  // audio on; video as `shown`
        ASSERT_TRUE(f.load(demoArchive()));
        f.run(kFrames);
        EXPECT_EQ(f.audioVideoAsked, kFrames) << "shown " << shown;
        states[shown] = f.serialize();
    }
    EXPECT_EQ(states[0], states[1]) << "frames not shown ran otherwise";
}

// A frame the front end does not show is neither drawn nor turned: it is
// handed the last picture drawn. The next frame shown is exactly the picture
// of a run that drew every frame, however many were hidden before it.
TEST(LibretroVideo, HiddenFramesAreNotDrawnAndTheNextShownOneIsExact) {
    constexpr int kVideoOn = 3, kVideoOff = 2;  // audio on in both
    constexpr int kHiddenRuns[] = {1, 2, 5};
    // The picture handed over after each run of hidden frames and after the
    // shown frame that follows it; one module at a time.
    auto pictures = [&](bool hide) {
        std::vector<std::vector<uint32_t>> out;
        RetroFrontEnd f;
        f.options["quelvan_frame_rate"] = "hidden";
        EXPECT_TRUE(f.load(demoArchive()));
        f.run(kFrames);
        for (int run : kHiddenRuns) {
            out.push_back(f.frame);
            f.audioVideo = hide ? kVideoOff : kVideoOn;
            f.run(run);
            out.push_back(f.frame);
            f.audioVideo = kVideoOn;
            f.run();
            out.push_back(f.frame);
        }
        return out;
    };
    const auto drawn = pictures(false);
    const auto hidden = pictures(true);
    ASSERT_EQ(hidden.size(), drawn.size());
    for (size_t i = 0; i < std::size(kHiddenRuns); ++i) {
        const int run = kHiddenRuns[i];
        const auto& before = hidden[3 * i];
        ASSERT_NE(drawn[3 * i + 1], before) << "the demo's picture stood still; the check shows nothing";
        EXPECT_EQ(hidden[3 * i + 1], before) << run << " hidden: a new picture was handed over";
        EXPECT_EQ(hidden[3 * i + 2], drawn[3 * i + 2]) << "the frame shown after " << run << " hidden";
    }
}

// A front end that shows no frame at all (RetroArch's null video driver says
// video is off for every one) is still handed every picture drawn, as its
// screenshot takes it: after more hidden frames than any run-ahead runs.
TEST(LibretroVideo, AFrontEndThatShowsNoFrameIsStillHandedEveryPicture) {
    std::vector<uint32_t> pictures[2];
    for (int shown = 0; shown < 2; ++shown) {
        RetroFrontEnd f;
        f.options["quelvan_frame_rate"] = "hidden";
        f.audioVideo = shown ? 3 : 2;
        ASSERT_TRUE(f.load(demoArchive()));
        f.run(kFrames);
        pictures[shown] = f.frame;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

// The board's lines of progress as it sets up go to the front end's log,
// as every other line of the core, and none to standard output, which
// RetroArch leaves to the terminal it was started from.
TEST(LibretroLog, TheBoardsStartUpLinesGoToTheLog) {
    RetroFrontEnd f;
    testing::internal::CaptureStdout();
    const bool loaded = f.load(demoArchive());
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(printed, "") << "on standard output";
    for (const char* line : {"[Quelvan] [Z80]", "[Quelvan] Z80 at 7.600000 Mhz", "[Quelvan] 60 maximum fps",
                             "[Quelvan] Initializing z80 memory and io mapping...Ok", "[Quelvan] Reseting CPU...Ok"})
        EXPECT_EQ(linesWith(f.logLines, line), 1u) << line;
}

// Where the front end takes core options v2, the options have short labels
// ("Picture", which RetroArch's menu shows beside its value) and their
// explanation as info text; elsewhere the plain variables. Either way the
// value chosen is the one used.
TEST(LibretroOptions, ShortLabelsWithInfoWhereTheFrontEndTakesVersionTwo) {
    for (const int version : {-1, 1, 2, 3}) {
        RetroFrontEnd f(version);
        f.options["quelvan_orientation"] = "turned";
        ASSERT_TRUE(f.load(demoArchive()));
        EXPECT_EQ(f.rotation, 1) << "version " << version << ": the option was not read";
        if (version < 2) {
            EXPECT_TRUE(f.optionsV2.empty()) << version;
            EXPECT_EQ(f.variables.count("quelvan_orientation"), 1u) << version;
            EXPECT_EQ(f.variables.count("quelvan_frame_rate"), 1u) << version;
            continue;
        }
        EXPECT_TRUE(f.variables.empty()) << version << ": declared twice";
        ASSERT_EQ(f.optionsV2.size(), 2u) << version;
        const RetroFrontEnd::Option& picture = f.optionsV2["quelvan_orientation"];
        EXPECT_EQ(picture.label, "Picture");
        EXPECT_NE(picture.info.find("monitor on its side"), std::string::npos) << picture.info;
        EXPECT_EQ(picture.values, (std::vector<std::string>{"upright", "turned"}));
        EXPECT_EQ(picture.defaultValue, "upright");
        const RetroFrontEnd::Option& digits = f.optionsV2["quelvan_frame_rate"];
        EXPECT_EQ(digits.label, "Frame-rate digits");
        EXPECT_FALSE(digits.info.empty());
        EXPECT_EQ(digits.values, (std::vector<std::string>{"shown", "hidden"}));
        EXPECT_EQ(digits.defaultValue, "shown");
    }
}

// One setting of the orientation option, whether the front end agrees to rotate, and what must
// follow. A rotation of -1 means that no request was granted.
struct Turn {
    const char* option;
    bool accepted;
    int rotation;  // asked for
    float aspect;
};

TEST(LibretroVideo, TheTurnedPictureGoesThroughTheFrontEndsRotation) {
    const Turn turns[] = {
        {"upright", true, 0, 7.0f / 8.0f},
        {"turned", true, 1, 8.0f / 7.0f},
        {"turned", false, -1, 7.0f / 8.0f},
    };
    for (const Turn& turn : turns) {
        RetroFrontEnd f;
        // Both are set before loading, as the core asks for the option and the rotation by the
        // time load() returns.
        f.options["quelvan_orientation"] = turn.option;
        f.acceptRotation = turn.accepted;
        ASSERT_TRUE(f.load(demoArchive()));
        EXPECT_EQ(f.rotation, turn.rotation) << turn.option << turn.accepted;
        const retro_system_av_info info = f.avInfo();
        // 224 by 256 is 7 to 8, and turned on its side 8 to 7. When the front end refuses to
        // rotate, the aspect must stay upright, or the picture would be stretched.
        EXPECT_FLOAT_EQ(info.geometry.aspect_ratio, turn.aspect) << turn.option << turn.accepted;
        EXPECT_DOUBLE_EQ(info.timing.fps, 60.0);
        f.run();
        // The size is the same in all three cases, because turning the picture is left to the
        // front end.
        EXPECT_EQ(f.width, 224u);
        EXPECT_EQ(f.height, 256u) << "the core always sends the upright picture";
    }
}

// A module lives in its host's process: what the host's signals do is the
// host's to say. The programs of our own ignore SIGPIPE and SIGXFSZ; the
// core, which shares that code, must not.
TEST(LibretroHost, TheCoreLeavesTheHostsSignalsAlone) {
    for (const int number : {SIGPIPE, SIGXFSZ}) signal(number, SIG_DFL);
    {
        RetroFrontEnd f;
        ASSERT_TRUE(f.load(demoArchive()));
        f.run(2);
        EXPECT_TRUE(f.unserialize(f.serialize()));
    }
    for (const int number : {SIGPIPE, SIGXFSZ}) {
        struct sigaction now {};
        ASSERT_EQ(sigaction(number, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << number;
    }
}

}  // namespace
