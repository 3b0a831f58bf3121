#include "loop/rewind_history.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "board/board.h"

namespace {

// A difference is a mask of the blocks that changed (bit b of byte b / 8)
// followed by the XOR of old and new of each changed block, in order. It is
// kept as it is when small, deflated when larger: deflate's fixed cost (its
// code tables are built afresh for every stream) outweighs what it saves on
// a few blocks, and recording runs every other frame. The first byte says
// which.
constexpr size_t kBlockSize = 256;
constexpr size_t kStateSize = sizeof(MachineState);
constexpr size_t kBlocks = (kStateSize + kBlockSize - 1) / kBlockSize;
constexpr size_t kMaskBytes = (kBlocks + 7) / 8;
constexpr size_t kLargestPlain = kMaskBytes + kStateSize;
constexpr size_t kDeflateFrom = 16 * kBlockSize;
constexpr uint8_t kStored = 0;
constexpr uint8_t kDeflated = 1;

// The least memory level: every difference begins by clearing the match
// finder's table, which at the default level is 64 KB, more than most
// differences deflate. What deflate then keeps follows zconf.h's formula.
constexpr int kMemLevel = 1;
// Raw deflate: a difference needs no header and no checksum of its own.
constexpr int kRawWindowBits = -MAX_WBITS;
constexpr size_t kDeflateWorkBytes = (size_t(1) << (MAX_WBITS + 2)) + (size_t(1) << (kMemLevel + 9));

uint8_t* bytesOf(MachineState& state) { return reinterpret_cast<uint8_t*>(&state); }
const uint8_t* bytesOf(const MachineState& state) { return reinterpret_cast<const uint8_t*>(&state); }

size_t blockLength(size_t block) { return std::min(kBlockSize, kStateSize - block * kBlockSize); }

// A state's bytes with its memory elsewhere: block `block` of it, from
// where it lies (put together in `scratch` when it spans both).
constexpr size_t kMemoryStart = offsetof(MachineState, mainRam);
constexpr size_t kMemoryEnd = kMemoryStart + kAddressSpaceSize;

const uint8_t* blockOf(const MachineState& rest, const uint8_t* memory, size_t block, uint8_t* scratch) {
    const size_t begin = block * kBlockSize, end = begin + blockLength(block);
    if (begin >= kMemoryStart && end <= kMemoryEnd) return memory + (begin - kMemoryStart);
    if (end <= kMemoryStart || begin >= kMemoryEnd) return bytesOf(rest) + begin;
    for (size_t at = begin; at < end; ++at)
        scratch[at - begin] = at >= kMemoryStart && at < kMemoryEnd ? memory[at - kMemoryStart] : bytesOf(rest)[at];
    return scratch;
}

// Word by word: blocks are whole words but for the state's last one.
void xorInto(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t length) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        x ^= y;
        std::memcpy(out + i, &x, sizeof x);
    }
    for (; i < length; ++i) out[i] = a[i] ^ b[i];
}

bool changed(const std::vector<uint8_t>& mask, size_t block) { return (mask[block / 8] >> (block % 8)) & 1; }

}  // namespace

// One deflate stream, reset for every difference: setting one up costs more
// than deflating a typical difference.
struct RewindHistory::Deflater {
    z_stream stream{};
    Deflater() { deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_RLE); }
    ~Deflater() { deflateEnd(&stream); }

    std::vector<uint8_t> pack(std::vector<uint8_t>& plain, std::vector<uint8_t>& work) {
        deflateReset(&stream);
        work.resize(deflateBound(&stream, uLong(plain.size())));
        stream.next_in = plain.data();
        stream.avail_in = uInt(plain.size());
        stream.next_out = work.data();
        stream.avail_out = uInt(work.size());
        deflate(&stream, Z_FINISH);  // the bound makes one call enough
        std::vector<uint8_t> packed{kDeflated};
        packed.insert(packed.end(), work.begin(), work.begin() + std::ptrdiff_t(stream.total_out));
        return packed;
    }
};

RewindHistory::RewindHistory(size_t points)
    : capacity_(std::max<size_t>(points, 1)),
      newest_(std::make_unique<MachineState>()),
      captured_(std::make_unique<MachineState>()),
      deflater_(std::make_unique<Deflater>()) {
    plain_.reserve(kLargestPlain);
}

RewindHistory::~RewindHistory() = default;

void RewindHistory::clear() {
    havePoint_ = false;
    differences_.clear();
    differenceBytes_ = 0;
}

size_t RewindHistory::bytes() const {
    return sizeof *this + 2 * sizeof(MachineState) + kDeflateWorkBytes + plain_.capacity() + packed_.capacity() +
           differenceBytes_ + differences_.size() * sizeof(std::vector<uint8_t>);
}

std::vector<uint8_t> RewindHistory::advance(const MachineState& rest, const uint8_t* memory) {
    uint8_t scratch[kBlockSize];
    plain_.assign(kMaskBytes, 0);
    for (size_t block = 0; block < kBlocks; ++block) {
        uint8_t* old = bytesOf(*newest_) + block * kBlockSize;
        const uint8_t* now = blockOf(rest, memory, block, scratch);
        const size_t length = blockLength(block);
        if (std::memcmp(old, now, length) == 0) continue;
        plain_[block / 8] |= uint8_t(1u << (block % 8));
        const size_t at = plain_.size();
        plain_.resize(at + length);
        xorInto(plain_.data() + at, old, now, length);
        std::memcpy(old, now, length);
    }
    if (plain_.size() >= kDeflateFrom) return deflater_->pack(plain_, packed_);
    std::vector<uint8_t> stored{kStored};
    stored.insert(stored.end(), plain_.begin(), plain_.end());
    return stored;
}

void RewindHistory::apply(const std::vector<uint8_t>& difference) {
    if (difference[0] == kStored) {
        plain_.assign(difference.begin() + 1, difference.end());
    } else {
        plain_.resize(kLargestPlain);
        z_stream stream{};
        inflateInit2(&stream, kRawWindowBits);
        stream.next_in = const_cast<uint8_t*>(difference.data() + 1);
        stream.avail_in = uInt(difference.size() - 1);
        stream.next_out = plain_.data();
        stream.avail_out = uInt(plain_.size());
        inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
    }
    uint8_t* point = bytesOf(*newest_);
    size_t at = kMaskBytes;
    for (size_t block = 0; block < kBlocks; ++block) {
        if (!changed(plain_, block)) continue;
        const size_t offset = block * kBlockSize;
        xorInto(point + offset, point + offset, plain_.data() + at, blockLength(block));
        at += blockLength(block);
    }
}

void RewindHistory::record(const MachineState& state) { add(state, state.mainRam); }

void RewindHistory::add(const MachineState& rest, const uint8_t* memory) {
    if (havePoint_ && rest.frameNumber <= newest_->frameNumber) clear();
    if (!havePoint_) {
        *newest_ = rest;
        std::memcpy(newest_->mainRam, memory, kAddressSpaceSize);
        havePoint_ = true;
        return;
    }
    differences_.push_back(advance(rest, memory));
    differenceBytes_ += differences_.back().size();
    while (points() > capacity_) {
        differenceBytes_ -= differences_.front().size();
        differences_.pop_front();
    }
}

void RewindHistory::recordMachine() {
    if (!due(frameNumber)) return;
    captureMachineStateButMemory(*captured_);
    add(*captured_, main_ram);
}

// Undoes the newest differences until the newest point is earlier than
// `frame`; false when no point is.
bool RewindHistory::backBefore(uint64_t frame) {
    if (!havePoint_) return false;
    while (newest_->frameNumber >= frame) {
        if (differences_.empty()) return false;
        apply(differences_.back());
        differenceBytes_ -= differences_.back().size();
        differences_.pop_back();
    }
    return true;
}

bool RewindHistory::stepBack(uint64_t now, MachineState& state) {
    if (!backBefore(now)) return false;
    state = *newest_;
    return true;
}

void RewindHistory::dropFrom(uint64_t frame) {
    if (!backBefore(frame)) clear();
}
