// The program path the window starts from, and the keys the keyboard
// configuration offers, each of which must be reachable from a key position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/keyboard_config.h"
#include "app/tarnix_window.h"
#include "toolkit/raw_keys.h"

// Tests free functions without a window: cutToDirectory shortens a path in place to end at its
// last slash, copyProgramPath tells whether a path fits its buffer, and raw_key_for_evdev is
// searched for each key on offer.
TEST(ProgramPath, IsCutToItsDirectory) {
    struct Case {
        const char* program;
        const char* directory;
    };
    const Case cases[] = {{"/boot/apps/Emu/emu", "/boot/apps/Emu/"}, {"./emu", "./"}, {"/emu", "/"}, {"emu", ""}};
    for (const Case& c : cases) {
        char path[kPathSize];
        std::strcpy(path, c.program);
        cutToDirectory(path);
        EXPECT_STREQ(path, c.directory) << c.program;
    }
}

TEST(ProgramPath, LongerThanTheBufferIsRefused) {
    char execPath[kPathSize];
    // With the terminating zero this fills the buffer exactly.
    const std::string fits(kPathSize - 1, 'a');
    EXPECT_TRUE(copyProgramPath(execPath, fits.c_str()));
    EXPECT_EQ(std::string(execPath), fits);
    const std::string tooLong = "/" + std::string(kPathSize, 'b') + "/quelvan";
    EXPECT_FALSE(copyProgramPath(execPath, tooLong.c_str()));
    // The buffer held the path of a's until now, so a refusal must also empty it.
    EXPECT_STREQ(execPath, "");
    EXPECT_TRUE(copyProgramPath(execPath, "./quelvan"));
    EXPECT_STREQ(execPath, "./quelvan");
}

TEST(RawKeys, EveryConfigurableKeyHasAPosition) {
    for (uint8_t wanted : keyCodesArray) {
        bool found = false;
        // The lookup goes from position to key, so the reverse is found by trying codes 0 to 255.
        for (uint32_t evdev = 0; evdev < 256 && !found; ++evdev) found = raw_key_for_evdev(evdev) == wanted;
        EXPECT_TRUE(found) << "raw key " << int(wanted);
    }
}
