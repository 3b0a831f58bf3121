/*
 * Pins down the key script format: key names, the order of changes, the wording of errors and
 * reading from disk. Most scripts go through parse(), which wraps a string in a stream for
 * parseKeyScript(); the last test writes a real file for readKeyScript(). An empty error means
 * success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "key_script.h"

namespace {

KeyScript parse(const std::string& text) {
    std::istringstream in(text);
    return parseKeyScript(in);
}

TEST(KeyScript, NamesAndCodesGiveTheBoardsRawKeys) {
    const struct {
        const char* name;
        uint8_t raw;
    } cases[] = {{"lalt", 0x5D}, {"space", 0x5E}, {"left", 0x61}, {"right", 0x63}, {"down", 0x62},
                 {"up", 0x57},   {"1", 0x12},     {"4", 0x15},    {"0x00", 0x00},  {"0x7F", 0x7F}};
    for (const auto& c : cases) {
        const auto raw = rawKeyNamed(c.name);
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(raw) << c.name;
        EXPECT_EQ(*raw, c.raw) << c.name;
    }
    // 0x80 is one past the highest code. "5" and "12" show that bare digits count as key names,
    // not codes, and "SPACE" that names are case-sensitive.
    for (const char* bad : {"0x80", "5", "SPACE", "0x", "12", ""}) EXPECT_FALSE(rawKeyNamed(bad)) << bad;
}

TEST(KeyScript, ChangesComeInFrameOrder) {
    // Frame 5 is written after frame 30 but must come out first, while the changes of frame 30
    // keep their written order across two lines: space down, 1 up, space up. 0x12 is the code of
    // key 1, so both spellings give the same raw key.
    const KeyScript script = parse("# keys\n30 +space -1   # a comment\n\n5 +0x12\n30 -space\n");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.changes.size(), 4u);
    const KeyChange expected[] = {{5, 0x12, true}, {30, 0x5E, true}, {30, 0x12, false}, {30, 0x5E, false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(script.changes[i].frame, expected[i].frame) << i;
        EXPECT_EQ(script.changes[i].rawKey, expected[i].rawKey) << i;
        EXPECT_EQ(script.changes[i].down, expected[i].down) << i;
    }
}

// The upper bound is inclusive; BadLinesAreNamed has 1000000001 refused.
TEST(KeyScript, TheLastFrameNumberIsTaken) {
    const KeyScript script = parse("1000000000 +space\n");
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.changes.size(), 1u);
    EXPECT_EQ(script.changes[0].frame, 1000000000);
}

TEST(KeyScript, BadLinesAreNamed) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"10 +space\nx +1\n", "line 2: 'x' is not a frame number"},
        {"10 space\n", "line 1: 'space' is not +KEY"},
        {"10 +jump\n", "line 1: '+jump' is not +KEY"},
        {"10 +\n", "line 1: '+' is not +KEY"},
        {"10\n", "line 1: a frame number without key changes"},
        {"-3 +1\n", "line 1: '-3' is not a frame number (0 to 1000000000)"},
        // A number, but out of range: the message says which range.
        {"2147483647 +1\n", "line 1: '2147483647' is not a frame number (0 to 1000000000)"},
        {"1000000001 +1\n", "line 1: '1000000001' is not a frame number (0 to 1000000000)"},
        // Bytes of the script are quoted escaped: a NUL cut the message short,
        // an escape sequence reached the terminal.
        {std::string("10 +sp\0ce\x1b[2J\n", 15), "line 1: '+sp\\x00ce\\x1b[2J' is not +KEY"},
        {"\x7f\xff +1\n", "line 1: '\\x7f\\xff' is not a frame number"},
        {"1 +space\n" + std::string(kMaxKeyScriptLine + 1, ' ') + "\n", "line 2: longer than 4096 characters"},
    };
    for (const auto& c : cases) {
        const KeyScript script = parse(c.text);
        // rfind from position 0 matches only a prefix, so a table entry may leave off the end of a
        // message.
        EXPECT_EQ(script.error.rfind(c.error, 0), 0u) << c.text << " gave: " << script.error;
        // One bad line voids the whole script: the first case opens with a valid "10 +space", and
        // even that change must not survive.
        EXPECT_TRUE(script.changes.empty()) << c.text;
    }
}

// The file reader; the runner's tests cover the refusals a user meets
// (a folder, a device, a FIFO, an oversized file).
TEST(KeyScript, AFileIsReadWhole) {
    const std::string dir = std::string(TEST_SCRATCH_DIR) + "/key-files";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/whole.keys";
    std::string text;
    for (int frame = 0; frame < 2000; ++frame) text += std::to_string(frame) + " +space -space\n";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path) << text;  // longer than one read
    const KeyScript script = readKeyScript(path);
    EXPECT_EQ(script.error, "");
    // 2000 lines with a press and a release each.
    EXPECT_EQ(script.changes.size(), 4000u);
    EXPECT_EQ(readKeyScript(dir + "/missing.keys").error, "cannot read: No such file or directory");
}

}  // namespace
