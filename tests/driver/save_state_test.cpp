// Saving and loading the running machine: a load puts back every part of
// the machine and shows its picture at once; a refused load changes nothing
// at all, neither the machine nor the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../support/video_scene.h"
#include "core/frame.h"
#include "core/machine_state.h"
#include "loop/save_state.h"
#include "video/video.h"
#include "z80/mz80.h"

namespace {

// Bytes are saved under this identity. The refused-load test also offers them under one that
// differs only in the last digit, and expects the message to quote this one.
const std::string kIdentity = "5a5a5a5a00000001";
constexpr uint8_t kHalt = 0x76;
constexpr size_t kRenderBytes = sizeof render_offscreen;

class SaveState : public testing::Test {
protected:
    void SetUp() override {
        scene::reset();
        testing::internal::CaptureStdout();
        tn_initZ80();
        testing::internal::GetCapturedStdout();
        main_ram[0] = kHalt;
        scramble(1);
    }
    // Video RAM, palette, work RAM, registers and bank all made new.
    static void scramble(unsigned seed) {
        // The generator is seeded afresh on each call, so a seed stands for one fixed sequence of
        // draws; reordering the draws below changes the machine a seed gives.
        std::mt19937 random(seed);
        // Covers 0xC000 to 0xEFFF, 12288 bytes, so the HALT that SetUp puts at address 0 survives.
        for (uint32_t a = 0xC000; a < 0xF000; ++a) main_ram[a] = uint8_t(random());
        for (uint8_t& byte : WrIOBuffer) byte = uint8_t(random());
        selectedBank = int(random() % 32);
        frameNumber = random() % 1000;
        Z80Context cpu;
        // The context is read first so that the registers not set below go back with the values
        // they had.
        mz80GetContext(&cpu);
        cpu.z80bc = uint16_t(random()), cpu.z80sp = uint16_t(random()), cpu.z80r = uint8_t(random());
        mz80SetContext(&cpu);
        // The memory above was written directly, so what the video derives from it is rebuilt
        // before the layers are drawn; otherwise pictureNow() could show the machine before the
        // scramble.
        tn_rebuildVideo();
        tn_drawLayers();
    }
    static std::unique_ptr<MachineState> machineNow() {
        auto machine = std::make_unique<MachineState>();
        captureMachineState(*machine);
        return machine;
    }
    static std::vector<uint8_t> pictureNow() {
        // Copied out because the next draw overwrites render_offscreen, and the tests compare
        // pictures from before and after.
        const auto* p = reinterpret_cast<const uint8_t*>(render_offscreen);
        return std::vector<uint8_t>(p, p + kRenderBytes);
    }
};

TEST_F(SaveState, ALoadPutsTheWholeMachineBackAndShowsItsPicture) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(saveStateToBytes(kIdentity, bytes), "");
    const auto saved = machineNow();
    const std::vector<uint8_t> picture = pictureNow();

    scramble(2);
    // Both the machine and the picture must differ here, or a load that did nothing would pass the
    // checks below.
    ASSERT_FALSE(sameMachineState(*machineNow(), *saved));
    ASSERT_NE(pictureNow(), picture);
    ASSERT_EQ(loadStateFromBytes(kIdentity, bytes), "");
    EXPECT_TRUE(sameMachineState(*machineNow(), *saved));
    EXPECT_EQ(pictureNow(), picture) << "the palette and the layers were not rebuilt from the loaded memory";
}

TEST_F(SaveState, ARefusedLoadChangesNothing) {
    std::vector<uint8_t> good;
    ASSERT_EQ(saveStateToBytes(kIdentity, good), "");
    // Moves the machine away from the one in the saved bytes, so that even a partly applied load
    // shows as a difference.
    scramble(3);
    const auto before = machineNow();
    const std::vector<uint8_t> picture = pictureNow();
    std::vector<uint8_t> damaged = good;
    // One flipped bit leaves the length unchanged, so this case meets the checksum and not the
    // truncation check.
    damaged[damaged.size() / 3] ^= 0x01;
    struct Case {
        std::string identity;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {kIdentity, {}, "empty file"},
        {kIdentity, damaged, "CRC mismatch"},
        {kIdentity, std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated"},
        {"5a5a5a5a00000002", good, "saved with ROM set 5a5a5a5a00000001"},
    };
    for (const Case& c : cases) {
        const std::string why = loadStateFromBytes(c.identity, c.bytes);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // Compared after each case with the one machine captured before the loop, so a failure
        // names the first case that altered it.
        EXPECT_TRUE(sameMachineState(*machineNow(), *before)) << c.says;
        EXPECT_EQ(pictureNow(), picture) << c.says;
    }
}

TEST_F(SaveState, NothingLoadsWithoutARomSet) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(saveStateToBytes(kIdentity, bytes), "");
    const auto before = machineNow();
    // The bytes and identity match, so the missing tiles are the only ground for refusal.
    tiles[1] = nullptr;
    EXPECT_EQ(loadStateFromBytes(kIdentity, bytes), "no ROM set is loaded");
    EXPECT_TRUE(sameMachineState(*machineNow(), *before));
}

}  // namespace
