// All integers little-endian; the layout is docs/movies.md's. A change to
// it is a new format version, and the reader keeps reading the old ones.
#include "loop/movie_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "checksums/rom_checksums.h"
#include "core/byte_fields.h"
#include "core/state_file.h"
#include "core/version.h"
#include "files/regular_file.h"
#include "files/safe_file.h"
#include "loop/emulation_loop.h"

namespace quelvan {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'L', 'M', 'O', 'V', 'I', 'E'};
constexpr size_t kProgramVersionField = 8;
// magic, format version, program version, set identity, start, start
// speed, frames, final checksum, start state length, body length,
// compressed body length
constexpr size_t kHeaderSize = 8 + 4 + kProgramVersionField + kSetIdentityLength + 4 + 4 + 8 + 4 + 4 + 4 + 4;
constexpr size_t kCrcSize = 4;
// A recording as it grows (kRecordingFormatVersion): magic, format version,
// program version, set identity, start, start speed, start checksum, start
// state length; then the start state and a CRC, then the blocks.
constexpr size_t kRecordingHeaderSize = 8 + 4 + kProgramVersionField + kSetIdentityLength + 4 + 4 + 4 + 4;
// A block: its length, the records of kMovieCheckPeriod frames ending on
// their check, a CRC of both. No frame takes more than a reset, a speed
// and itself (10 bytes).
constexpr size_t kBlockFraming = 4 + 4;
constexpr size_t kMaxBlockRecords = kMovieCheckPeriod * 10 + 5;

// These two values go into the header's start field; checkStart refuses any other.
constexpr uint32_t kStartPowerOn = 0;
constexpr uint32_t kStartState = 1;

// The body's records, each a tag byte and what it carries.
constexpr uint8_t kFrameTag = 'F';  // f801, f803, f805: one frame run with them
constexpr uint8_t kSpeedTag = 'S';  // u32: cycles per frame from the next frame on
constexpr uint8_t kResetTag = 'R';  // the machine reset before the next frame (or at the end)
constexpr uint8_t kCheckTag = 'C';  // u32: the machine's checksum after the frames so far
constexpr uint8_t kPlayerBits = 0x0F;

// A movie's checks are CRC32s, which do not compress: 4 bytes of the 245 a
// body spends on every kMovieCheckPeriod frames. So no recording inflates
// to more than about 61 times its compressed size (a real one to about 40);
// a body that claims more holds frames nobody recorded, and is refused
// before it takes the memory they would. A short movie's body is mostly
// zlib's own bytes, hence the slack.
constexpr uint64_t kMaxInflation = 64;
constexpr uint64_t kInflationSlack = 4096;

// Four times the slowest speed this program offers: no movie can hold a
// frame up for long.
constexpr int32_t kMaxMovieCycles = 4 * kCyclesAt30;

// Each refusal below goes through here, so a Result carrying text is a failure and a default one
// is success.
Result fail(std::string why) { return Result{std::move(why)}; }

using Writer = quelvan::ByteWriter;
using Reader = quelvan::ByteReader;

// Bytes from a file, fit to be quoted in a message.
std::string printable(std::string s) {
    // Where char is signed, bytes from 0x80 up are negative and fall under the first test; where
    // it is unsigned, the second catches them.
    for (char& c : s)
        if (c < 0x20 || c > 0x7E) c = '?';
    return s;
}

std::string hexByte(uint8_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    // The high four bits pick the first digit and the low four the second: 0x2B gives digits 2 and
    // 11, so "0x2B".
    return std::string("0x") + kDigits[v >> 4] + kDigits[v & 15];
}

std::string truncated(size_t size, size_t wanted) {
    return "truncated: " + std::to_string(size) + " of " + std::to_string(wanted) + " bytes";
}

// The speed in force before the first record. Writer and reader both start from it, so the first
// frame never needs a speed record. A movie without frames still needs a value here, because
// checkStart refuses zero.
int32_t startCycles(const Movie& movie) { return movie.frames.empty() ? kCyclesAt60 : movie.frames[0].cycles; }

// The records of frames [from, to), `cycles` the speed in force before
// `from`, each check after its frame.
void appendRecords(const Movie& movie, size_t from, size_t to, int32_t cycles, Writer& w) {
    for (size_t i = from; i < to; ++i) {
        const MovieFrame& frame = movie.frames[i];
        if (frame.cycles != cycles) {
            w.u8(kSpeedTag);
            w.u32(uint32_t(frame.cycles));
            cycles = frame.cycles;
        }
        if (frame.resetBefore) w.u8(kResetTag);
        w.u8(kFrameTag);
        w.u8(frame.ports.f801);
        w.u8(frame.ports.f803);
        w.u8(frame.ports.f805);
        const uint64_t played = i + 1;
        if (played % kMovieCheckPeriod == 0 && played / kMovieCheckPeriod <= movie.checks.size()) {
            w.u8(kCheckTag);
            w.u32(movie.checks[played / kMovieCheckPeriod - 1]);
        }
    }
}

std::vector<uint8_t> body(const Movie& movie) {
    std::vector<uint8_t> out;
    out.reserve(movie.frames.size() * 4 + movie.checks.size() * 5 + 1);
    Writer w(out);
    appendRecords(movie, 0, movie.frames.size(), startCycles(movie), w);
    if (movie.resetAtEnd) w.u8(kResetTag);
    return out;
}

struct Layout {
    uint32_t formatVersion = 0;
    std::string programVersion;
    std::string setIdentity;
    uint32_t start = 0;
    uint32_t startCycles = 0;
    uint64_t frames = 0;
    uint32_t finalChecksum = 0;
    std::span<const uint8_t> startState;
    uint32_t bodySize = 0;
    std::span<const uint8_t> compressed;
    // A recording: the records of its whole blocks, one after another.
    std::vector<uint8_t> blocks;
};

// The fields both forms open with.
void writeStartFields(const Movie& movie, uint32_t formatVersion, int32_t cycles, Writer& w) {
    w.bytes(kMagic, sizeof kMagic);
    w.u32(formatVersion);
    w.text(QUELVAN_VERSION, kProgramVersionField);
    w.text(movie.setIdentity, kSetIdentityLength);
    w.u32(movie.fromPowerOn() ? kStartPowerOn : kStartState);
    w.u32(uint32_t(cycles));
}

// The same read back, from after the format version.
void readStartFields(Reader& r, Layout& layout) {
    layout.programVersion = printable(r.text(kProgramVersionField));
    layout.setIdentity = std::string(reinterpret_cast<const char*>(r.take(kSetIdentityLength)), kSetIdentityLength);
    layout.start = r.u32();
    layout.startCycles = r.u32();
}

// The whole blocks after the start, up to the first that is cut short or
// whose CRC fails: where a recording was killed or the power went, or
// what a file system left of a tail it never wrote.
void readBlocks(std::span<const uint8_t> bytes, size_t at, Layout& layout) {
    uint64_t blocks = 0;
    while (bytes.size() - at >= kBlockFraming) {
        const uint32_t length = Reader(bytes.data() + at, 4).u32();
        if (length > kMaxBlockRecords || bytes.size() - at - kBlockFraming < length) break;
        const uint32_t crc = Reader(bytes.data() + at + 4 + length, kCrcSize).u32();
        if (crc32Of(bytes.data() + at, 4 + length) != crc) break;
        layout.blocks.insert(layout.blocks.end(), bytes.begin() + std::ptrdiff_t(at + 4),
                             bytes.begin() + std::ptrdiff_t(at + 4 + length));
        ++blocks;
        at += kBlockFraming + length;
    }
    layout.frames = blocks * kMovieCheckPeriod;
}

Result readRecordingHeader(std::span<const uint8_t> bytes, Layout& layout) {
    const size_t size = bytes.size();
    if (size < kRecordingHeaderSize + kCrcSize) return fail(truncated(size, kRecordingHeaderSize + kCrcSize));
    Reader r(bytes.data() + sizeof kMagic + 4, kRecordingHeaderSize - sizeof kMagic - 4);
    readStartFields(r, layout);
    layout.finalChecksum = r.u32();
    const uint32_t stateSize = r.u32();
    const uint64_t started = uint64_t(kRecordingHeaderSize) + stateSize + kCrcSize;
    if (size < started) return fail(truncated(size, size_t(started)));
    if (crc32Of(bytes.data(), size_t(started) - kCrcSize) != Reader(bytes.data() + started - kCrcSize, kCrcSize).u32())
        return fail("CRC mismatch");
    layout.startState = bytes.subspan(kRecordingHeaderSize, stateSize);
    readBlocks(bytes, size_t(started), layout);
    return {};
}

Result readHeader(std::span<const uint8_t> bytes, Layout& layout) {
    const size_t size = bytes.size();
    if (size == 0) return fail("empty file");
    if (size < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a Quelvan movie");
    if (size < sizeof kMagic + 4) return fail(truncated(size, sizeof kMagic + 4));
    layout.formatVersion = Reader(bytes.data() + sizeof kMagic, 4).u32();
    if (layout.formatVersion < kOldestMovieFormatVersion || layout.formatVersion > kNewestMovieFormatVersion)
        return fail("made by format version " + std::to_string(layout.formatVersion) + "; this program reads " +
                    std::to_string(kOldestMovieFormatVersion) + " to " + std::to_string(kNewestMovieFormatVersion));
    if (layout.formatVersion == kRecordingFormatVersion) return readRecordingHeader(bytes, layout);
    if (size < kHeaderSize + kCrcSize) return fail(truncated(size, kHeaderSize + kCrcSize));
    Reader r(bytes.data() + sizeof kMagic + 4, kHeaderSize - sizeof kMagic - 4);
    readStartFields(r, layout);
    layout.frames = r.u64();
    layout.finalChecksum = r.u32();
    const uint32_t stateSize = r.u32();
    layout.bodySize = r.u32();
    const uint32_t compressedSize = r.u32();
    const uint64_t total = uint64_t(kHeaderSize) + stateSize + compressedSize + kCrcSize;
    if (size < total) return fail(truncated(size, size_t(total)));
    if (size > total)
        return fail(std::to_string(size) + " bytes where the header accounts for " + std::to_string(total));
    if (crc32Of(bytes.data(), size - kCrcSize) != Reader(bytes.data() + size - kCrcSize, kCrcSize).u32())
        return fail("CRC mismatch");
    layout.startState = bytes.subspan(kHeaderSize, stateSize);
    layout.compressed = bytes.subspan(kHeaderSize + stateSize, compressedSize);
    return {};
}

Result checkStart(const Layout& layout, const std::string& setIdentity) {
    if (layout.setIdentity != setIdentity)
        return fail("recorded with ROM set " + printable(layout.setIdentity) + "; this one is " +
                    printable(setIdentity));
    if (layout.start != kStartPowerOn && layout.start != kStartState)
        return fail("the start " + std::to_string(layout.start) + " is neither a reset nor a state");
    // The start kind and the presence of state bytes must agree: a state start needs some, a
    // power-on start must have none.
    if ((layout.start == kStartState) != !layout.startState.empty())
        return fail(layout.start == kStartState ? "the start state is missing" : "a start state after a reset start");
    // Compared as unsigned, so a value too large for int32_t is refused here, before decodeMovie
    // casts it.
    if (layout.startCycles < 1 || layout.startCycles > uint32_t(kMaxMovieCycles))
        return fail("a speed of " + std::to_string(layout.startCycles) + " cycles a frame; this program runs 1 to " +
                    std::to_string(kMaxMovieCycles));
    if (layout.start != kStartState) return {};
    // The state is decoded only to learn whether it can be. The result is dropped, and the movie
    // keeps the encoded bytes.
    auto scratch = std::make_unique<MachineState>();
    const std::string why = decodeStateFile(layout.startState.data(), layout.startState.size(), setIdentity, *scratch);
    return why.empty() ? Result{} : fail("the start state: " + why);
}

Result inflateBody(const Layout& layout, std::vector<uint8_t>& out) {
    if (layout.bodySize > kMaxMovieBodySize)
        return fail("a body of " + std::to_string(layout.bodySize) + " bytes is more than this program reads");
    if (layout.bodySize > layout.compressed.size() * kMaxInflation + kInflationSlack)
        return fail("a body of " + std::to_string(layout.bodySize) + " bytes from " +
                    std::to_string(layout.compressed.size()) + " compressed: more than its checks let a movie shrink");
    out.resize(layout.bodySize);
    uLongf size = layout.bodySize;
    const int result = uncompress(out.data(), &size, layout.compressed.data(), uLong(layout.compressed.size()));
    if (result != Z_OK) return fail(std::string("the body does not decompress (zlib: ") + zError(result) + ")");
    if (size != layout.bodySize)
        return fail("the body decompresses to " + std::to_string(size) + " bytes, not " +
                    std::to_string(layout.bodySize));
    return {};
}

// Walks the records into `movie`: frames, their speed and resets, and the
// checks, each exactly where one is due.
class BodyReader {
public:
    // Keeps a pointer into `body` and a reference to `movie`, so both must outlive the reader.
    // `cycles` is the header's start speed, already range-checked.
    BodyReader(const std::vector<uint8_t>& body, int32_t cycles, Movie& movie)
        : r_(body.data(), body.size()), size_(body.size()), cycles_(cycles), movie_(movie) {}

    Result read() {
        while (r_.left() > 0) {
            // Taken before the tag is read, so the message gives the offset of the record's tag.
            const size_t at = size_ - r_.left();
            const uint8_t tag = r_.u8();
            if (Result why = record(tag); !why.ok())
                return fail("record at byte " + std::to_string(at) + " of the body: " + why.message);
        }
        // record() notices a missing check only when another record follows. A body that stops
        // right after frame 60 has to be caught here.
        if (checkDue()) return fail("the check after frame " + std::to_string(movie_.frames.size()) + " is missing");
        // A reset still pending has no frame after it, so it belongs to the end of the movie.
        movie_.resetAtEnd = reset_;
        return {};
    }

private:
    bool checkDue() const {
        const uint64_t played = movie_.frames.size();
        // At 60 frames with no checks read, 0 < 1 makes one due; once it is read, 1 < 1 does not.
        // Between multiples of the period none is due.
        return played > 0 && played % kMovieCheckPeriod == 0 && movie_.checks.size() < played / kMovieCheckPeriod;
    }

    // Called before each payload is read, so a body cut off inside a record gives an error and no
    // read goes past the end.
    Result need(size_t bytes) const {
        return r_.left() >= bytes ? Result{} : fail("cut short (" + std::to_string(r_.left()) + " bytes left)");
    }

    Result frame() {
        if (Result why = need(3); !why.ok()) return why;
        MovieFrame frame;
        // Elements of a braced list are evaluated left to right, so the three reads keep the
        // file's order. Ordinary function arguments would not promise that.
        frame.ports = {r_.u8(), r_.u8(), r_.u8()};
        // Only the low four bits may be set: 0x1F leaves 0x10 after masking and is refused.
        for (uint8_t v : {frame.ports.f801, frame.ports.f803, frame.ports.f805})
            if (v & ~kPlayerBits) return fail("port value " + hexByte(v) + " has bits the player has not");
        frame.cycles = cycles_;
        frame.resetBefore = reset_;
        // The pending reset is used up by this frame; left set, it would mark every later frame
        // too.
        reset_ = false;
        movie_.frames.push_back(frame);
        return {};
    }

    Result speed() {
        if (Result why = need(4); !why.ok()) return why;
        const uint32_t cycles = r_.u32();
        if (cycles < 1 || cycles > uint32_t(kMaxMovieCycles))
            return fail("a speed of " + std::to_string(cycles) + " cycles a frame; this program runs 1 to " +
                        std::to_string(kMaxMovieCycles));
        // Stays in force for all following frames until the next speed record.
        cycles_ = int32_t(cycles);
        return {};
    }

    Result check() {
        // This also refuses a second check after the same frame, since the first one has already
        // met what was due.
        if (!checkDue())
            return fail("a check after frame " + std::to_string(movie_.frames.size()) + ", where none is due");
        if (Result why = need(4); !why.ok()) return why;
        movie_.checks.push_back(r_.u32());
        return {};
    }

    Result record(uint8_t tag) {
        // A due check must be the very next record, before even a speed change or reset. That
        // keeps the checks in step with the frames, so one comparison in checkDue() is enough.
        if (tag != kCheckTag && checkDue())
            return fail("the check after frame " + std::to_string(movie_.frames.size()) + " is missing");
        switch (tag) {
        case kFrameTag:
            return frame();
        case kSpeedTag:
            return speed();
        case kCheckTag:
            return check();
        case kResetTag:
            // Only a frame clears the flag, so two resets with just a speed change between them
            // are refused as well.
            if (reset_) return fail("two resets in a row");
            reset_ = true;
            return {};
        default:
            return fail("unknown record " + hexByte(tag));
        }
    }

    Reader r_;
    size_t size_;
    int32_t cycles_;
    bool reset_ = false;
    Movie& movie_;
};

}  // namespace

Result encodeMovie(const Movie& movie, std::vector<uint8_t>& bytes) {
    if (movie.setIdentity.size() != kSetIdentityLength)
        return fail("the ROM set's identity \"" + printable(movie.setIdentity) + "\" is not 16 characters");
    const std::vector<uint8_t> plain = body(movie);
    if (plain.size() > kMaxMovieBodySize) return fail("the movie is longer than this program can play back");
    uLongf packedSize = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(packedSize);
    const int result = compress2(packed.data(), &packedSize, plain.data(), uLong(plain.size()), Z_BEST_COMPRESSION);
    if (result != Z_OK) return fail(std::string("compressing the movie failed (zlib: ") + zError(result) + ")");

    bytes.clear();
    bytes.reserve(kHeaderSize + movie.startState.size() + packedSize + kCrcSize);
    Writer w(bytes);
    writeStartFields(movie, kMovieFormatVersion, startCycles(movie), w);
    w.u64(movie.frames.size());
    w.u32(movie.finalChecksum);
    w.u32(uint32_t(movie.startState.size()));
    w.u32(uint32_t(plain.size()));
    w.u32(uint32_t(packedSize));
    w.bytes(movie.startState.data(), movie.startState.size());
    w.bytes(packed.data(), packedSize);
    w.u32(crc32Of(bytes.data(), bytes.size()));
    return {};
}

namespace {

// A recording's blocks end on their checks, and its end is its last check:
// no reset can follow it, as the check came before any.
Result endRecording(const Layout& layout, Movie& read) {
    if (read.frames.size() != layout.frames || read.resetAtEnd)
        return fail("the blocks hold " + std::to_string(read.frames.size()) + " frames" +
                    (read.resetAtEnd ? " and a reset" : "") + " where " + std::to_string(layout.frames) + " are due");
    read.finalChecksum = read.checks.empty() ? layout.finalChecksum : read.checks.back();
    read.cut = true;
    return {};
}

}  // namespace

Result decodeMovie(std::span<const uint8_t> bytes, const std::string& setIdentity, Movie& movie) {
    Layout layout;
    if (Result why = readHeader(bytes, layout); !why.ok()) return why;
    if (Result why = checkStart(layout, setIdentity); !why.ok()) return why;
    const bool recording = layout.formatVersion == kRecordingFormatVersion;
    std::vector<uint8_t> plain;
    if (recording)
        plain = std::move(layout.blocks);
    else if (Result why = inflateBody(layout, plain); !why.ok())
        return why;
    Movie read;
    // Each frame takes at least its record's 4 bytes of the body.
    read.frames.reserve(size_t(std::min<uint64_t>(layout.frames, plain.size() / 4)));
    if (Result why = BodyReader(plain, int32_t(layout.startCycles), read).read(); !why.ok()) return why;
    read.finalChecksum = layout.finalChecksum;
    if (recording) {
        if (Result why = endRecording(layout, read); !why.ok()) return why;
    } else if (read.frames.size() != layout.frames) {
        return fail("the body holds " + std::to_string(read.frames.size()) + " frames where the header says " +
                    std::to_string(layout.frames));
    }
    read.programVersion = layout.programVersion;
    read.setIdentity = layout.setIdentity;
    read.startState.assign(layout.startState.begin(), layout.startState.end());
    movie = std::move(read);
    return {};
}

Result encodeRecordingStart(const Movie& movie, int32_t cycles, uint32_t checksum, std::vector<uint8_t>& bytes) {
    if (movie.setIdentity.size() != kSetIdentityLength)
        return fail("the ROM set's identity \"" + printable(movie.setIdentity) + "\" is not 16 characters");
    bytes.clear();
    Writer w(bytes);
    writeStartFields(movie, kRecordingFormatVersion, cycles, w);
    w.u32(checksum);
    w.u32(uint32_t(movie.startState.size()));
    w.bytes(movie.startState.data(), movie.startState.size());
    w.u32(crc32Of(bytes.data(), bytes.size()));
    return {};
}

void appendRecordingBlock(const Movie& movie, int32_t startCycles, size_t block, std::vector<uint8_t>& bytes) {
    const size_t from = block * kMovieCheckPeriod;
    const int32_t cycles = from == 0 ? startCycles : movie.frames[from - 1].cycles;
    std::vector<uint8_t> records;
    Writer r(records);
    appendRecords(movie, from, from + kMovieCheckPeriod, cycles, r);
    const size_t at = bytes.size();
    Writer w(bytes);
    w.u32(uint32_t(records.size()));
    w.bytes(records.data(), records.size());
    w.u32(crc32Of(bytes.data() + at, bytes.size() - at));
}

Result writeMovieFile(const std::string& path, const Movie& movie) {
    std::vector<uint8_t> bytes;
    // Encoding finishes before the path is touched, so a refused movie does not disturb a file
    // already there.
    if (Result why = encodeMovie(movie, bytes); !why.ok()) return fail(path + ": " + why.message);
    if (std::string why = platform::writeFileAtomically(path, bytes); !why.empty()) return fail(path + ": " + why);
    return {};
}

Result readMovieFile(const std::string& path, const std::string& setIdentity, Movie& movie) {
    platform::RegularFile file(path);
    // An error number of zero means the refusal has no system error behind it, and the file
    // object's own text is used.
    if (!file.ok())
        return fail(path + ": " + (file.error() != 0 ? std::string(std::strerror(file.error())) : file.problem()));
    // Tested before the buffer is allocated, as the buffer takes its size from the file.
    if (uint64_t(file.size()) > kMaxMovieFileSize)
        return fail(path + ": " + std::to_string(file.size()) + " bytes, more than a movie this program reads");
    // One byte more than the limit tells a file that grew while we read it.
    std::vector<uint8_t> bytes(size_t(file.size()) + 1);
    const ssize_t got = file.readUpTo(bytes.data(), bytes.size());
    if (got < 0) return fail(path + ": " + std::strerror(errno));
    if (size_t(got) > kMaxMovieFileSize) return fail(path + ": more bytes than a movie this program reads");
    // Cut to what was actually read, because readHeader compares this length exactly with the
    // header's sizes; the spare byte alone would make it fail.
    bytes.resize(size_t(got));
    if (Result why = decodeMovie(bytes, setIdentity, movie); !why.ok()) return fail(path + ": " + why.message);
    return {};
}

}  // namespace quelvan
