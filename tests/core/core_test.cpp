// The core interface: one handle at a time, the ROM set handed over as
// bytes loading as the same set from its directory does, the two picture
// forms, and the debugger's views of memory.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/core.h"

namespace {

using quelvan::Core;

// Drives the emulator through a Core handle: it loads the demo set from its directory or as bytes,
// runs frames, and compares pictures, memory and saved states. CoreTest holds the one handle for
// the length of a test. Tests that compare two runs rely on a reset followed by the same number of
// frames with the same input giving the same result, which pictureAfterFrames packs into one call.
constexpr int kFrames = 120;
// Ends in a slash because the file names are appended to it directly.
const std::string kDemoDir = std::string(QUELVAN_BINARY_DIR) + "/";

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<uint8_t>> demoFiles() {
    std::vector<std::vector<uint8_t>> files;
    for (const RomFile& file : kRomSet) files.push_back(readWhole(kDemoDir + file.name));
    return files;
}

// Expects an entry for each of the kRomFiles files, in the order of kRomSet; the index is not
// checked. demoFiles provides exactly that.
quelvan::RomSetBytes spansOf(const std::vector<std::vector<uint8_t>>& files) {
    quelvan::RomSetBytes bytes;
    for (int i = 0; i < kRomFiles; ++i) bytes[i] = files[i];
    return bytes;
}

// Needs a loaded set. It resets the machine first, so whatever ran before is lost and the picture
// depends only on the set and the frame count.
std::vector<uint16_t> pictureAfterFrames(Core& core) {
    core.reset();
    for (int frame = 0; frame < kFrames; ++frame) core.runFrame({});
    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    core.pictureRgb15(picture.data(), kPictureWidth);
    return picture;
}

class CoreTest : public testing::Test {
protected:
    void SetUp() override {
        core = Core::acquire();
        ASSERT_NE(core, nullptr);
        testing::internal::CaptureStdout();  // the set-up lines
    }
    // Ends the capture and drops the text. The handle goes back a little later, when the fixture
    // object is destroyed, which is still before the next test asks for one.
    void TearDown() override { testing::internal::GetCapturedStdout(); }
    std::unique_ptr<Core> core;
};

TEST(CoreHandle, ASecondHandleIsRefusedWhileOneIsHeld) {
    auto first = Core::acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Core::acquire(), nullptr);
    first.reset();
    EXPECT_NE(Core::acquire(), nullptr) << "the handle was not given back";
}

TEST_F(CoreTest, TheSetAsBytesLoadsAsTheSameSetFromItsDirectory) {
    ASSERT_TRUE(core->loadRomSet(kDemoDir).ok());
    const std::string identity = core->romSetIdentity();
    const std::vector<std::string> rows = core->romInfoLines();
    const std::vector<uint16_t> fromDirectory = pictureAfterFrames(*core);

    const auto files = demoFiles();
    const quelvan::Result loaded = core->loadRomSet(spansOf(files));
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    EXPECT_EQ(core->romSet().kind, RomSourceKind::kBytes);
    EXPECT_EQ(core->romSetIdentity(), identity);
    EXPECT_EQ(core->romSet().verdict, RomSetVerdict::kOurDemoSet);
    const std::vector<std::string> bytesRows = core->romInfoLines();
    ASSERT_EQ(bytesRows.size(), rows.size());
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(bytesRows[i], rows[i]);  // all but the source
    // Equal rows prove that the same bytes were read; equal pictures prove that they also ended up
    // in the right places.
    EXPECT_EQ(pictureAfterFrames(*core), fromDirectory) << "the pictures differ";
}

// The bytes get the checks a loose file gets: too short fails and names the
// file, longer is fine (only the bytes used are read), and the rest of the
// set is still looked at for Rom info.
TEST_F(CoreTest, BytesAreCheckedAsLooseFilesAre) {
    auto files = demoFiles();
    // One file is too short and a later one is a byte too long. As the long one comes after the
    // failure, its state below shows whether the check went on through the set.
    files[kBankedRom].resize(100);
    files[kFirstLowerTileRom].push_back(0xAA);
    const quelvan::Result loaded = core->loadRomSet(spansOf(files));
    // Bytes have no directory, so the message starts with the name from the table and not with a
    // full path.
    EXPECT_EQ(loaded.message, std::string(kRomSet[kBankedRom].name) + ": 100 bytes, expected 65536");
    EXPECT_FALSE(core->romSetLoaded());
    const RomSetRecord& record = core->romSet();
    EXPECT_EQ(record.files[kBankedRom].state, RomFileState::kBad);
    EXPECT_EQ(record.files[kBankedRom].size, 100);
    EXPECT_EQ(record.files[kFirstLowerTileRom].state, RomFileState::kGood) << "the rest was not looked at";
    EXPECT_EQ(record.files[kFirstLowerTileRom].size, 65537);

    // Only the short file is repaired. The other keeps its extra byte, so this load also shows
    // that a longer file is accepted.
    files[kBankedRom] = demoFiles()[kBankedRom];
    EXPECT_TRUE(core->loadRomSet(spansOf(files)).ok());
}

// The labels belong to the set: every load of a set drops them, whether it
// loads or not, and the C lines with them; the ones beside the demo come with it, and a set with none
// beside it brings none.
TEST_F(CoreTest, LabelsGoWithTheSetTheyCameWith) {
    const std::string nowhere = kDemoDir + "no-such-set.zip";
    const auto withDemoLabels = [&] {
        EXPECT_TRUE(core->loadRomSet(kDemoDir).ok());
        EXPECT_TRUE(core->loadSymbolsBeside(kDemoDir).ok());
        EXPECT_TRUE(core->symbols().addressOf("_put_field"));
        EXPECT_FALSE(core->sourceLines().startingAt(*core->symbols().addressOf("_put_field")).empty())
            << "the C lines of the debug file beside it come too";
    };
    const struct {
        const char* name;
        std::function<void()> replace;
    } cases[] = {
        {"the same set loaded again", [&] { EXPECT_TRUE(core->loadRomSet(kDemoDir).ok()); }},
        {"a set that does not load", [&] { EXPECT_FALSE(core->loadRomSet(nowhere).ok()); }},
        {"a set as bytes", [&] { EXPECT_TRUE(core->loadRomSet(spansOf(demoFiles())).ok()); }},
        {"cleared", [&] { core->clearSymbols(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        withDemoLabels();
        c.replace();
        EXPECT_TRUE(core->symbols().empty());
        EXPECT_TRUE(core->sourceLines().empty());
    }
    withDemoLabels();
    EXPECT_TRUE(core->loadSymbolsBeside(nowhere).ok()) << "no symbol file beside it is no failure";
    EXPECT_TRUE(core->symbols().addressOf("_put_field")) << "and changes nothing";
}

TEST_F(CoreTest, BothPictureFormsShowTheSameFrame) {
    ASSERT_TRUE(core->loadRomSet(kDemoDir).ok());
    const std::vector<uint16_t> rgb15 = pictureAfterFrames(*core);
    constexpr int kPitch = kPictureWidth + 3;  // a pitch wider than the picture is kept
    std::vector<uint32_t> xrgb(size_t(kPitch) * kPictureHeight, 0xDEADBEEF);
    core->pictureXrgb8888(xrgb.data(), kPitch);
    // Widens 5 bits to 8 by repeating the top three bits at the bottom, so 0 stays 0, 16 becomes
    // 132 and 31 becomes the full 255.
    const auto widen = [](unsigned level) { return level << 3 | level >> 2; };
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const unsigned p = rgb15[size_t(y) * kPictureWidth + x];
            const uint32_t want = widen(p >> 10 & 31) << 16 | widen(p >> 5 & 31) << 8 | widen(p & 31);
            ASSERT_EQ(xrgb[size_t(y) * kPitch + x], want) << x << "," << y;
        }
        // The three extra columns of each row must keep their filler; a conversion that ignored
        // the pitch would overwrite them.
        for (int x = kPictureWidth; x < kPitch; ++x) ASSERT_EQ(xrgb[size_t(y) * kPitch + x], 0xDEADBEEFu);
    }
}

TEST_F(CoreTest, MemoryIsReadAndWrittenAsTheCpuSeesIt) {
    ASSERT_TRUE(core->loadRomSet(kDemoDir).ok());
    core->reset();
    // Each input comes back from its address with the upper four bits set: 0x02 reads as 0xF2,
    // 0x08 as 0xF8 and 0x01 as 0xF1.
    core->runFrame({0x02, 0x08, 0x01});
    EXPECT_EQ(core->readMemory(0xF801), 0xF2);
    EXPECT_EQ(core->readMemory(0xF803), 0xF8);
    EXPECT_EQ(core->readMemory(0xF805), 0xF1);
    core->writeMemory(0xC123, 0x5A);
    EXPECT_EQ(core->readMemory(0xC123), 0x5A);
    // Palette entry 3 is bytes E006-E007: the write converts it.
    core->writeMemory(0xE006, 0xFF);
    core->writeMemory(0xE007, 0xFF);
    EXPECT_NE(core->paletteRam()[3], 0);
    core->writeMemory(0xE006, 0x00);
    core->writeMemory(0xE007, 0x00);
    EXPECT_EQ(core->paletteRam()[3], 0);
    EXPECT_EQ(core->bankedRom().size(), 65536u);
    EXPECT_EQ(core->layerCache(quelvan::LayerCache::kUpperBackground).size(), 512u * 256u);
    // The registers are handed out without the pointer to the machine's memory, which is set
    // inside the running CPU; callers go through readMemory and writeMemory.
    EXPECT_EQ(core->registers().z80Base, nullptr);
}

TEST_F(CoreTest, AStateAsBytesComesBackExactly) {
    ASSERT_TRUE(core->loadRomSet(kDemoDir).ok());
    core->reset();
    for (int frame = 0; frame < 30; ++frame) core->runFrame({});
    auto saved = std::make_unique<MachineState>();
    core->captureState(*saved);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(core->saveStateBytes(0, bytes).ok());
    // Moves the machine on to frame 60, so a load that did nothing would fail both checks at the
    // end. The frame counter must come back too, to 30.
    for (int frame = 0; frame < 30; ++frame) core->runFrame({});
    const quelvan::Result loaded = core->loadStateBytes(bytes);
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    auto now = std::make_unique<MachineState>();
    core->captureState(*now);
    EXPECT_TRUE(sameMachineState(*now, *saved));
    EXPECT_EQ(core->frameNumber(), 30u);
}

// The counter's digits show the figure handed in, unless hidden: then two
// runs at different rates give one picture, and it is the counter that
// made the difference.
TEST_F(CoreTest, AHiddenFrameRateLeavesTheDigitsOut) {
    ASSERT_TRUE(core->loadRomSet(kDemoDir).ok());
    const auto pictureAt = [&](int frameRate, bool hide) {
        core->reset();
        for (int frame = 0; frame < 10; ++frame) core->runFrame({}, {.frameRate = frameRate, .hideFrameRate = hide});
        std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
        core->pictureRgb15(picture.data(), kPictureWidth);
        return picture;
    };
    EXPECT_NE(pictureAt(12, false), pictureAt(987, false)) << "the digits do not show the rate";
    EXPECT_EQ(pictureAt(12, true), pictureAt(987, true)) << "hidden digits still show";
    EXPECT_NE(pictureAt(12, true), pictureAt(12, false));
}

}  // namespace
