// The save-state file format: a machine survives the trip through its
// bytes, and every kind of damaged, foreign or newer file is refused with
// its reason while the caller's machine stays as it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/frame_rotate.h"
#include "core/state_file.h"
#include "files/png_image.h"

namespace {

// Sixteen characters, the length the identity field holds. It must not start with 'f', because the
// "another ROM set" case swaps the first character for that letter and needs a real change.
const std::string kIdentity = "0123456789abcdef";
constexpr int64_t kSavedAt = 1797948300;  // 22 Dec 2026 14:05 UTC

// Where docs/save-states.md puts the header's fields.
constexpr size_t kVersionAt = 8;
constexpr size_t kIdentityAt = 20;
constexpr size_t kThumbnailLengthAt = 52;
constexpr size_t kBodyLengthAt = 56;
constexpr size_t kCompressedLengthAt = 60;
// The thumbnail follows at byte 64, then the compressed body, then a 4-byte CRC. The smallest file
// is therefore 64 + 4 = 68 bytes, the number the truncated header case expects to read.
constexpr size_t kHeaderSize = 64;

// The seed drives only mainRam and wrIo; the registers, bank and frame number are the same for any
// seed. Equal seeds give equal machines, so a test can build a second one as its reference copy.
std::unique_ptr<MachineState> sampleMachine(unsigned seed) {
    auto machine = std::make_unique<MachineState>();
    std::mt19937 random(seed);
    for (uint8_t& byte : machine->mainRam) byte = uint8_t(random());
    for (uint8_t& byte : machine->wrIo) byte = uint8_t(random());
    Z80Context& cpu = machine->cpu;
    // The register pairs all hold different values, so a reader that swapped two of them would
    // fail the comparison.
    cpu.z80af = 0x1234, cpu.z80bc = 0x2345, cpu.z80de = 0x3456, cpu.z80hl = 0x4567;
    cpu.z80afprime = 0x5678, cpu.z80bcprime = 0x6789, cpu.z80deprime = 0x789A, cpu.z80hlprime = 0x89AB;
    cpu.z80ix = 0x9ABC, cpu.z80iy = 0xABCD, cpu.z80sp = 0xBCDE, cpu.z80pc = 0xCDEF;
    cpu.z80i = 0x12, cpu.z80r = 0x9F, cpu.z80iff2 = 1, cpu.z80q = 0x28, cpu.z80wz = 0x4321;
    cpu.z80interruptMode = 1, cpu.z80interruptState = 1, cpu.z80halted = 1, cpu.z80inInterrupt = 0;
    cpu.z80clockticks = 123456, cpu.z80nmiAddr = 0x66, cpu.z80intAddr = 0x38;
    machine->selectedBank = 17;
    machine->frameNumber = 4242;
    return machine;
}

std::vector<uint16_t> samplePicture() {
    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    // The cast wraps at 65536: i = 1771 gives 65527 and i = 1772 gives 28. Neighbouring pixels
    // differ, so a shifted or mirrored thumbnail shows up.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint16_t(i * 37);
    return picture;
}

std::vector<uint8_t> encoded(const MachineState& machine) {
    std::vector<uint8_t> bytes;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void. The
    // temporary picture lives until the end of this statement, long enough for the pointer into
    // it.
    EXPECT_EQ(encodeStateFile(machine, kIdentity, kSavedAt, samplePicture().data(), bytes), "");
    return bytes;
}

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) {
    // Lowest byte first: E8 03 00 00 reads as 1000. Each byte is widened to uint32_t before its
    // shift, because a byte of 128 or more shifted by 24 would overflow a signed int. The caller
    // makes sure that four bytes are there.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// The CRC made right again after a change, so that what is tested is the
// check behind it.
void resign(std::vector<uint8_t>& bytes) {
    // The CRC covers all that comes before its own four bytes, header included, so this must be
    // the last step after any change. The file must hold at least four bytes, or the subtraction
    // wraps.
    const size_t end = bytes.size() - 4;
    putU32(bytes, end, uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(end))));
}

// Reads the offsets and lengths from the file's own header, so it needs a file whose header and
// body are still whole.
std::vector<uint8_t> plainBody(const std::vector<uint8_t>& file) {
    const size_t compressedAt = kHeaderSize + u32At(file, kThumbnailLengthAt);
    std::vector<uint8_t> plain(u32At(file, kBodyLengthAt));
    // In and out: the room in the buffer on the way in, the number of bytes inflated on the way
    // out.
    uLongf size = plain.size();
    EXPECT_EQ(uncompress(plain.data(), &size, file.data() + compressedAt, u32At(file, kCompressedLengthAt)), Z_OK);
    return plain;
}

// The file with its body replaced by `plain`, lengths and CRC made right.
std::vector<uint8_t> withBody(const std::vector<uint8_t>& file, const std::vector<uint8_t>& plain) {
    const size_t compressedAt = kHeaderSize + u32At(file, kThumbnailLengthAt);
    // Keeps the header and thumbnail as they are; the old body and CRC are dropped.
    std::vector<uint8_t> out(file.begin(), file.begin() + long(compressedAt));
    // The worst case for this input. compress() then sets packedSize to what it really used, and
    // only that much is appended.
    uLongf packedSize = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, plain.data(), uLong(plain.size())), Z_OK);
    out.insert(out.end(), packed.begin(), packed.begin() + long(packedSize));
    out.resize(out.size() + 4);
    // Both lengths go in before resign(), as the CRC covers the header too.
    putU32(out, kBodyLengthAt, uint32_t(plain.size()));
    putU32(out, kCompressedLengthAt, uint32_t(packedSize));
    resign(out);
    return out;
}

// Chunk `tag`'s position in a plain body (its tag's offset), or npos.
size_t chunkAt(const std::vector<uint8_t>& plain, const char* tag) {
    // Steps from chunk to chunk: 4 bytes of tag, 4 of length, then the data, so a chunk with one
    // byte of data puts the next tag 9 bytes on. The loop condition keeps the length field inside
    // the body.
    for (size_t at = 0; at + 8 <= plain.size(); at += 8 + u32At(plain, at + 4))
        if (std::memcmp(plain.data() + at, tag, 4) == 0) return at;
    return std::string::npos;
}

std::vector<uint8_t> chunk(const char* tag, std::vector<uint8_t> data) {
    // Takes exactly four characters, so shorter tags are padded with a space, as in "RAM ".
    std::vector<uint8_t> out(tag, tag + 4);
    out.resize(8);
    putU32(out, 4, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> withoutChunk(std::vector<uint8_t> plain, const char* tag) {
    const size_t at = chunkAt(plain, tag);
    // Cuts out the 8-byte chunk header together with its data. The chunk must be present, since
    // the offset is used without a test for npos.
    plain.erase(plain.begin() + long(at), plain.begin() + long(at + 8 + u32At(plain, at + 4)));
    return plain;
}

std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StateFile, AMachineComesBackFieldByFieldWithItsHeader) {
    const auto machine = sampleMachine(1);
    const std::vector<uint8_t> bytes = encoded(*machine);
    auto back = std::make_unique<MachineState>();
    StateFileHeader header;
    ASSERT_EQ(decodeStateFile(bytes.data(), bytes.size(), kIdentity, *back, &header), "");
    EXPECT_TRUE(sameMachineState(*machine, *back));
    EXPECT_EQ(header.formatVersion, kStateFormatVersion);
    EXPECT_EQ(header.programVersion, "0.80");
    EXPECT_EQ(header.setIdentity, kIdentity);
    EXPECT_EQ(header.savedAt, kSavedAt);
    EXPECT_EQ(header.frameNumber, 4242u);
    RgbImage thumbnail;
    ASSERT_EQ(decodePng(header.thumbnailPng, thumbnail), "");
    EXPECT_EQ(thumbnail.width, kPictureWidth);
    EXPECT_EQ(thumbnail.height, kPictureHeight);
    // The PNG must give back the same colours as a direct conversion of the picture that was
    // encoded.
    EXPECT_EQ(thumbnail.rgb, rgbFromRgb15(samplePicture().data(), kPictureWidth, kPictureHeight).rgb);

    // No bank selected yet is a state of its own.
    machine->selectedBank = -1;
    const std::vector<uint8_t> unbanked = encoded(*machine);
    ASSERT_EQ(decodeStateFile(unbanked.data(), unbanked.size(), kIdentity, *back), "");
    // `back` still held bank 17 from the first decode, so -1 can only have come from the file.
    EXPECT_EQ(back->selectedBank, -1);
}

// The first format this program wrote, as it wrote it: every later version
// must still read it.
TEST(StateFile, TheFirstFormatVersionStillReads) {
    std::ifstream in(std::string(QUELVAN_SOURCE_DIR) + "/tests/fuzz/corpus/state/demo-v1.state", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened also gives an empty vector, so this catches a wrong path as
    // well.
    ASSERT_FALSE(bytes.empty());
    StateFileHeader header;
    ASSERT_EQ(readStateFileHeader(bytes.data(), bytes.size(), header), "");
    EXPECT_EQ(header.formatVersion, 1u);
    auto machine = std::make_unique<MachineState>();
    // The identity comes from the file's own header, so the ROM set check passes and only the
    // format is on trial.
    EXPECT_EQ(decodeStateFile(bytes.data(), bytes.size(), header.setIdentity, *machine), "");
    EXPECT_EQ(machine->frameNumber, header.frameNumber);
}

// One way to spoil a good file. `damage` gets its own copy of the bytes and returns the spoilt
// one; each string in `says` must appear somewhere in the refusal.
struct Refusal {
    const char* name;
    std::vector<uint8_t> (*damage)(std::vector<uint8_t>);
    std::vector<std::string> says;
};

// Cases that aim at a check behind the CRC must call resign() or go through withBody(); otherwise
// the CRC mismatch would answer first.
const Refusal kRefusals[] = {
    {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }, {"empty file"}},
    {"truncated header",
     [](std::vector<uint8_t> b) {
         b.resize(40);
         return b;
     },
     {"truncated: 40 of 68 bytes"}},
    {"truncated body",
     [](std::vector<uint8_t> b) {
         b.resize(b.size() - 100);
         return b;
     },
     {"truncated", "bytes"}},
    {"bytes after the end",
     [](std::vector<uint8_t> b) {
         b.push_back(0);
         return b;
     },
     {"the header accounts for"}},
    {"CRC mismatch",
     [](std::vector<uint8_t> b) {
         // One flipped bit with the CRC left as it was.
         b[b.size() / 2] ^= 0x10;
         return b;
     },
     {"CRC mismatch"}},
    {"CRC itself damaged",
     [](std::vector<uint8_t> b) {
         b.back() ^= 1;
         return b;
     },
     {"CRC mismatch"}},
    {"not a state",
     [](std::vector<uint8_t> b) {
         b[0] = 'P';
         return b;
     },
     {"not a Quelvan save state"}},
    {"newer version",
     [](std::vector<uint8_t> b) {
         putU32(b, kVersionAt, kStateFormatVersion + 1);
         resign(b);
         return b;
     },
     {"format version 2", "reads 1 to 1"}},
    {"version zero",
     [](std::vector<uint8_t> b) {
         putU32(b, kVersionAt, 0);
         resign(b);
         return b;
     },
     {"format version 0"}},
    {"another ROM set",
     [](std::vector<uint8_t> b) {
         b[kIdentityAt] = 'f';
         resign(b);
         return b;
     },
     {"saved with ROM set f123456789abcdef", "this one is 0123456789abcdef"}},
    {"body does not inflate",
     [](std::vector<uint8_t> b) {
         // The last 4 bytes are the CRC and the 4 before them the zlib stream's own checksum, so
         // this hits the end of the deflate data. The file's CRC is then made right, leaving the
         // damage for the inflater to find.
         b[b.size() - 10] ^= 0xFF;
         resign(b);
         return b;
     },
     {"the body"}},
    {"body longer than said",
     [](std::vector<uint8_t> b) {
         // One byte less than the body really inflates to, so the output does not fit the length
         // the header gives.
         putU32(b, kBodyLengthAt, u32At(b, kBodyLengthAt) - 1);
         resign(b);
         return b;
     },
     {"the body does not decompress"}},
    {"body larger than any state",
     [](std::vector<uint8_t> b) {
         putU32(b, kBodyLengthAt, 0x7FFFFFFF);
         resign(b);
         return b;
     },
     {"more than any state holds"}},
    {"a chunk missing",
     [](std::vector<uint8_t> b) { return withBody(b, withoutChunk(plainBody(b), "RAM ")); },
     {"chunk RAM is missing"}},
    {"a chunk twice",
     [](std::vector<uint8_t> b) { return withBody(b, joined(plainBody(b), chunk("BANK", {3}))); },
     {"chunk BANK appears twice"}},
    {"a chunk of the wrong length",
     [](std::vector<uint8_t> b) {
         // The good chunk is taken out first, or the reader could complain of a duplicate and not
         // of the length.
         return withBody(b, joined(withoutChunk(plainBody(b), "IOWR"), chunk("IOWR", std::vector<uint8_t>(255))));
     },
     {"chunk IOWR has 255 bytes; this program wants 256"}},
    {"a chunk past the end",
     [](std::vector<uint8_t> b) {
         std::vector<uint8_t> plain = plainBody(b);
         // The length field sits 4 bytes after the tag; the data behind it is not changed.
         putU32(plain, chunkAt(plain, "BANK") + 4, 1000);
         return withBody(b, plain);
     },
     {"chunk BANK of 1000 bytes runs past the end"}},
    {"a chunk header cut short",
     [](std::vector<uint8_t> b) {
         // Three bytes, where a chunk header needs eight.
         return withBody(b, joined(plainBody(b), {'X', 'T', 'R'}));
     },
     {"a chunk header is cut short"}},
    {"a bank that does not exist",
     [](std::vector<uint8_t> b) {
         return withBody(b, joined(withoutChunk(plainBody(b), "BANK"), chunk("BANK", {32})));
     },
     {"bank 32 does not exist"}},
    {"an interrupt mode that does not exist",
     [](std::vector<uint8_t> b) {
         std::vector<uint8_t> plain = plainBody(b);
         // 8 bytes of chunk header, then two 32-bit fields. The mode was 1, so changing its low
         // byte alone makes it 3.
         plain[chunkAt(plain, "CPU ") + 8 + 8] = 3;  // the third 32-bit field
         return withBody(b, plain);
     },
     {"interrupt mode 3 does not exist"}},
};

class StateFileRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(StateFileRefusal, SaysWhyAndLeavesTheMachineAlone) {
    const Refusal& refusal = GetParam();
    // The file comes from seed 2 and the caller's machine from seed 3, so even a partly loaded RAM
    // would differ from `before`.
    const std::vector<uint8_t> bytes = refusal.damage(encoded(*sampleMachine(2)));
    const auto before = sampleMachine(3);
    auto machine = sampleMachine(3);
    StateFileHeader header;
    // A marker that must survive, as the header too may only be filled in on success.
    header.programVersion = "untouched";
    const std::string why = decodeStateFile(bytes.data(), bytes.size(), kIdentity, *machine, &header);
    ASSERT_FALSE(why.empty());
    for (const std::string& part : refusal.says) EXPECT_NE(why.find(part), std::string::npos) << why;
    EXPECT_TRUE(sameMachineState(*machine, *before));
    EXPECT_EQ(header.programVersion, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Damaged, StateFileRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, so "CRC mismatch" becomes "CRC_mismatch".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A later version's chunk, one this program does not know, is skipped.
TEST(StateFile, UnknownChunksAreSkipped) {
    const auto machine = sampleMachine(4);
    const std::vector<uint8_t> original = encoded(*machine);
    const std::vector<uint8_t> plain = plainBody(original);
    // The unknown chunk goes in front, so the reader has to step over its five bytes correctly to
    // find any of the others.
    const std::vector<uint8_t> later = withBody(original, joined(chunk("SND ", {1, 2, 3, 4, 5}), plain));
    auto back = std::make_unique<MachineState>();
    ASSERT_EQ(decodeStateFile(later.data(), later.size(), kIdentity, *back), "");
    EXPECT_TRUE(sameMachineState(*machine, *back));
}

}  // namespace
