// All integers little-endian. The layout is docs/save-states.md's; a change
// to it is a new format version, and the reader keeps reading the old ones.
#include "core/state_file.h"

#include <cstring>
#include <memory>

#include "checksums/rom_checksums.h"
#include "core/byte_fields.h"
#include "core/frame_rotate.h"
#include "core/state_body.h"
#include "core/version.h"
#include "files/png_image.h"

namespace {

// Exactly eight characters with no terminating zero, so it is compared and written by size, not as
// a C string.
constexpr char kMagic[8] = {'Q', 'V', 'L', 'S', 'T', 'A', 'T', 'E'};
constexpr size_t kProgramVersionField = 8;
// magic, format version, program version, set identity, saved at, frame
// number, thumbnail length, body length, compressed body length
constexpr size_t kHeaderSize = 8 + 4 + kProgramVersionField + kSetIdentityLength + 8 + 8 + 4 + 4 + 4;
constexpr size_t kCrcSize = 4;
constexpr size_t kChunkHeaderSize = 8;  // tag, length
// A body cannot need more room than a whole state file may take; inflate refuses larger claims
// before allocating.
constexpr size_t kMaxBodySize = kMaxStateFileSize;

// Chunks of format version 1.
constexpr char kCpuTag[4] = {'C', 'P', 'U', ' '};
constexpr char kRamTag[4] = {'R', 'A', 'M', ' '};
constexpr char kIoTag[4] = {'I', 'O', 'W', 'R'};
constexpr char kBankTag[4] = {'B', 'A', 'N', 'K'};
// Five 32-bit, fifteen 16-bit and four 8-bit fields: 20 + 30 + 4 = 54 bytes. A field added to
// cpuChunk must be counted here too, or takeChunk refuses the program's own files.
constexpr size_t kCpuChunkSize = 5 * 4 + 15 * 2 + 4;
constexpr uint8_t kNoBankByte = 0xFF;
constexpr int kBanks = 32;
// Modes 0, 1 and 2 exist; readChunks refuses 3 and up.
constexpr uint32_t kInterruptModes = 3;

using Writer = quelvan::ByteWriter;
using Reader = quelvan::ByteReader;

// The order here is the file format. readCpuChunk must list the same fields in the same order and
// widths, and addCpu in core/machine_state.cpp follows it as well.
std::vector<uint8_t> cpuChunk(const Z80Context& c) {
    std::vector<uint8_t> out;
    Writer w(out);
    for (uint32_t v : {c.z80clockticks, c.z80inInterrupt, c.z80interruptMode, c.z80interruptState, c.z80halted})
        w.u32(v);
    for (uint16_t v : {c.z80af, c.z80bc, c.z80de, c.z80hl, c.z80afprime, c.z80bcprime, c.z80deprime, c.z80hlprime,
                       c.z80ix, c.z80iy, c.z80sp, c.z80pc, c.z80nmiAddr, c.z80intAddr, c.z80wz})
        w.u16(v);
    for (uint8_t v : {c.z80i, c.z80r, c.z80iff2, c.z80q}) w.u8(v);
    return out;
}

// Does no length check of its own: takeChunk has already made sure that exactly kCpuChunkSize
// bytes are there. The context's pointers are not touched and stay null in a fresh MachineState.
void readCpuChunk(Reader r, Z80Context& c) {
    for (uint32_t* v : {&c.z80clockticks, &c.z80inInterrupt, &c.z80interruptMode, &c.z80interruptState, &c.z80halted})
        *v = r.u32();
    for (uint16_t* v : {&c.z80af, &c.z80bc, &c.z80de, &c.z80hl, &c.z80afprime, &c.z80bcprime, &c.z80deprime,
                        &c.z80hlprime, &c.z80ix, &c.z80iy, &c.z80sp, &c.z80pc, &c.z80nmiAddr, &c.z80intAddr, &c.z80wz})
        *v = r.u16();
    for (uint8_t* v : {&c.z80i, &c.z80r, &c.z80iff2, &c.z80q}) *v = r.u8();
}

// With an 8-byte header for each of the four chunks, the plain body is 32 + 54 + 65536 + 256 + 1 =
// 65879 bytes. The frame number is not in it; it travels in the file header, where it can be read
// without decompressing.
std::vector<uint8_t> body(const MachineState& state) {
    std::vector<uint8_t> out;
    Writer w(out);
    const std::vector<uint8_t> cpu = cpuChunk(state.cpu);
    w.chunk(kCpuTag, cpu.data(), cpu.size());
    w.chunk(kRamTag, state.mainRam, sizeof state.mainRam);
    w.chunk(kIoTag, state.wrIo, sizeof state.wrIo);
    const uint8_t bank = state.selectedBank < 0 ? kNoBankByte : uint8_t(state.selectedBank);
    w.chunk(kBankTag, &bank, 1);
    return out;
}

// Takes the upright picture, 224 by 256 pixels with no gap between rows. Returns the reason for
// failure, or an empty string.
std::string thumbnail(const uint16_t* picture, std::vector<uint8_t>& png) {
    return encodePng(rgbFromRgb15(picture, kPictureWidth, kPictureHeight), png);
}

// Bytes from a file, fit to be quoted in a message.
std::string printable(const std::string& s) {
    std::string out = s;
    // Bytes from 0x80 up are caught whether char is signed (negative, so below 0x20) or unsigned
    // (above 0x7E).
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return out;
}

std::string tagName(const uint8_t* tag) { return printable(std::string(reinterpret_cast<const char*>(tag), 4)); }

std::string truncated(size_t size, size_t wanted) {
    return "truncated: " + std::to_string(size) + " of " + std::to_string(wanted) + " bytes";
}

// `compressed` points into the caller's file data, so a Layout must not outlive that buffer.
struct Layout {
    StateFileHeader header;
    uint32_t bodySize = 0;
    const uint8_t* compressed = nullptr;
    uint32_t compressedSize = 0;
};

// Checks from the outside in: magic, smallest size, version, exact size, then CRC. Each check
// makes the next reads possible and lets the message name the most telling fault. An empty string
// means the layout is filled.
std::string readLayout(const uint8_t* data, size_t size, Layout& layout) {
    if (size == 0) return "empty file";
    // The size test comes first so that memcmp never reads past a file shorter than the magic.
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return "not a Quelvan save state";
    if (size < kHeaderSize + kCrcSize) return truncated(size, kHeaderSize + kCrcSize);
    Reader r(data + sizeof kMagic, kHeaderSize - sizeof kMagic);
    StateFileHeader& h = layout.header;
    h.formatVersion = r.u32();
    // Tested before the other fields are read, as another version may lay them out differently.
    if (h.formatVersion < kOldestStateFormatVersion || h.formatVersion > kStateFormatVersion)
        return "made by format version " + std::to_string(h.formatVersion) + "; this program reads " +
               std::to_string(kOldestStateFormatVersion) + " to " + std::to_string(kStateFormatVersion);
    h.programVersion = printable(r.text(kProgramVersionField));
    // Kept byte for byte, since decodeStateFile compares it; it is made printable only when
    // quoted.
    h.setIdentity = std::string(reinterpret_cast<const char*>(r.take(kSetIdentityLength)), kSetIdentityLength);
    h.savedAt = int64_t(r.u64());
    h.frameNumber = r.u64();
    const uint32_t thumbnailSize = r.u32();
    layout.bodySize = r.u32();
    layout.compressedSize = r.u32();
    // Summed in 64 bits because three 32-bit lengths from the file could wrap a 32-bit size_t and
    // pass the size checks.
    const uint64_t total = uint64_t(kHeaderSize) + thumbnailSize + layout.compressedSize + kCrcSize;
    if (size < total) return truncated(size, size_t(total));
    if (size > total) return std::to_string(size) + " bytes where the header accounts for " + std::to_string(total);
    // The last four bytes hold the CRC of everything before them, header and thumbnail included.
    if (crc32Of(data, size - kCrcSize) != Reader(data + size - kCrcSize, kCrcSize).u32()) return "CRC mismatch";
    h.thumbnailPng.assign(data + kHeaderSize, data + kHeaderSize + thumbnailSize);
    layout.compressed = data + kHeaderSize + thumbnailSize;
    return {};
}

std::string inflate(const Layout& layout, std::vector<uint8_t>& out) {
    // bodySize becomes the capacity to decompress into, so it is bounded before any memory is set
    // aside for it.
    if (layout.bodySize > kMaxBodySize)
        return "a body of " + std::to_string(layout.bodySize) + " bytes is more than any state holds";
    if (std::string why = unpackStateBody(layout.compressed, layout.compressedSize, layout.bodySize, out); !why.empty())
        return why;
    // The capacity is only an upper limit; a stream that ends early would pass without this.
    if (out.size() != layout.bodySize)
        return "the body decompresses to " + std::to_string(out.size()) + " bytes, not " +
               std::to_string(layout.bodySize);
    return {};
}

// Which known chunks a body had; each must come exactly once.
struct Seen {
    bool cpu = false, ram = false, io = false, bank = false;
};

// Stores one chunk's data in `state` and marks it seen. The table pairs each known tag with its
// exact size and the Seen member to set, so a repeated chunk or a wrong length is refused before
// anything is copied.
std::string takeChunk(const uint8_t* tag, Reader data, MachineState& state, Seen& seen) {
    struct Known {
        const char* tag;
        size_t size;
        bool Seen::*flag;
    };
    static const Known kKnown[] = {
        {kCpuTag, kCpuChunkSize, &Seen::cpu},
        {kRamTag, sizeof(MachineState::mainRam), &Seen::ram},
        {kIoTag, sizeof(MachineState::wrIo), &Seen::io},
        {kBankTag, 1, &Seen::bank},
    };
    for (const Known& known : kKnown) {
        if (std::memcmp(tag, known.tag, 4) != 0) continue;
        if (seen.*known.flag) return "chunk " + tagName(tag) + " appears twice";
        if (data.left() != known.size)
            return "chunk " + tagName(tag) + " has " + std::to_string(data.left()) + " bytes; this program wants " +
                   std::to_string(known.size);
        seen.*known.flag = true;
        if (known.flag == &Seen::cpu) readCpuChunk(data, state.cpu);
        if (known.flag == &Seen::ram) std::memcpy(state.mainRam, data.take(known.size), known.size);
        if (known.flag == &Seen::io) std::memcpy(state.wrIo, data.take(known.size), known.size);
        if (known.flag == &Seen::bank) {
            const uint8_t bank = data.u8();
            // Banks 0 to 31 and the no-bank byte FF pass; 32 is refused.
            if (bank != kNoBankByte && bank >= kBanks) return "bank " + std::to_string(bank) + " does not exist";
            state.selectedBank = bank == kNoBankByte ? -1 : bank;
        }
        return {};
    }
    return {};  // a chunk of a later version: skipped
}

// Walks the chunks in whatever order they come. `state` may be partly filled when this fails, so
// callers pass a scratch machine.
std::string readChunks(const std::vector<uint8_t>& body, MachineState& state) {
    Reader r(body.data(), body.size());
    Seen seen;
    while (r.left() > 0) {
        // Offset of this chunk's header: after a leading CPU chunk (8 + 54 bytes) the next one is
        // at 62.
        const size_t at = body.size() - r.left();
        if (r.left() < kChunkHeaderSize)
            return "a chunk header is cut short at byte " + std::to_string(at) + " of the body";
        const uint8_t* tag = r.take(4);
        const uint32_t length = r.u32();
        // Must come before r.take(length) below, which relies on that many bytes being left.
        if (length > r.left())
            return "chunk " + tagName(tag) + " of " + std::to_string(length) +
                   " bytes runs past the end of the body (" + std::to_string(r.left()) + " left)";
        if (std::string why = takeChunk(tag, Reader(r.take(length), length), state, seen); !why.empty()) return why;
    }
    // Only the first missing chunk is named, in the order the writer puts them.
    const char* missing = !seen.cpu ? "CPU" : !seen.ram ? "RAM" : !seen.io ? "IOWR" : !seen.bank ? "BANK" : nullptr;
    if (missing) return std::string("chunk ") + missing + " is missing";
    if (state.cpu.z80interruptMode >= kInterruptModes)
        return "interrupt mode " + std::to_string(state.cpu.z80interruptMode) + " does not exist";
    return {};
}

}  // namespace

// Builds the thumbnail and the compressed body first, because the header stores their lengths.
// `bytes` is cleared only once both have succeeded, so a failure leaves it as it was.
quelvan::Result encodeStateFile(const MachineState& state, const std::string& setIdentity, int64_t savedAt,
                                const uint16_t* picture, std::vector<uint8_t>& bytes) {
    // The identity field has a fixed width, and a reader compares all of it.
    if (setIdentity.size() != kSetIdentityLength)
        return "the ROM set's identity \"" + printable(setIdentity) + "\" is not 16 characters";
    std::vector<uint8_t> png;
    if (std::string why = thumbnail(picture, png); !why.empty()) return "the thumbnail: " + why;
    const std::vector<uint8_t> plain = body(state);
    std::vector<uint8_t> packed;
    if (std::string why = packStateBody(plain, packed); !why.empty()) return why;
    const size_t packedSize = packed.size();

    bytes.clear();
    bytes.reserve(kHeaderSize + png.size() + packedSize + kCrcSize);
    Writer w(bytes);
    w.bytes(kMagic, sizeof kMagic);
    w.u32(kStateFormatVersion);
    w.text(QUELVAN_VERSION, kProgramVersionField);
    w.text(setIdentity, kSetIdentityLength);
    w.u64(uint64_t(savedAt));
    w.u64(state.frameNumber);
    w.u32(uint32_t(png.size()));
    // The uncompressed length, which inflate uses as its capacity and then demands exactly.
    w.u32(uint32_t(plain.size()));
    w.u32(uint32_t(packedSize));
    w.bytes(png.data(), png.size());
    w.bytes(packed.data(), packedSize);
    // Written last, as it covers every byte already in `bytes`.
    w.u32(crc32Of(bytes.data(), bytes.size()));
    return {};
}

// Checks the whole file's CRC but does not decompress the body, so a file accepted here can still
// fail in decodeStateFile. `header` is changed only on success.
quelvan::Result readStateFileHeader(const uint8_t* data, size_t size, StateFileHeader& header) {
    Layout layout;
    if (std::string why = readLayout(data, size, layout); !why.empty()) return why;
    header = std::move(layout.header);
    return {};
}

// `state` and `header` are written only after every check has passed, so a refused file leaves the
// caller's machine intact. `header` may be null.
quelvan::Result decodeStateFile(const uint8_t* data, size_t size, const std::string& setIdentity, MachineState& state,
                                StateFileHeader* header) {
    Layout layout;
    if (std::string why = readLayout(data, size, layout); !why.empty()) return why;
    // Compared before decompressing, so a state of another ROM set is turned down early and by
    // name.
    if (layout.header.setIdentity != setIdentity)
        return "saved with ROM set " + printable(layout.header.setIdentity) + "; this one is " + printable(setIdentity);
    std::vector<uint8_t> plain;
    if (std::string why = inflate(layout, plain); !why.empty()) return why;
    // On the heap because a MachineState holds more than 64 KB, a lot for a stack.
    auto scratch = std::make_unique<MachineState>();
    if (std::string why = readChunks(plain, *scratch); !why.empty()) return why;
    // The body has no frame number, so it is taken from the header.
    scratch->frameNumber = layout.header.frameNumber;
    state = *scratch;
    if (header) *header = std::move(layout.header);
    return {};
}
