#include "driver/rewind_history.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "board/board.h"

namespace {

// A difference is a mask of the blocks that changed (bit b of byte b / 8)
// followed by the XOR of old and new of each changed block, in order.
constexpr size_t kBlockSize = 256;
constexpr size_t kStateSize = sizeof(MachineState);
constexpr size_t kBlocks = (kStateSize + kBlockSize - 1) / kBlockSize;
constexpr size_t kMaskBytes = (kBlocks + 7) / 8;
constexpr size_t kLargestPlain = kMaskBytes + kStateSize;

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
        return std::vector<uint8_t>(work.begin(), work.begin() + std::ptrdiff_t(stream.total_out));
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

std::vector<uint8_t> RewindHistory::advance(const MachineState& state) {
    uint8_t* old = bytesOf(*newest_);
    const uint8_t* now = bytesOf(state);
    plain_.assign(kMaskBytes, 0);
    for (size_t block = 0; block < kBlocks; ++block) {
        const size_t offset = block * kBlockSize;
        const size_t length = blockLength(block);
        if (std::memcmp(old + offset, now + offset, length) == 0) continue;
        plain_[block / 8] |= uint8_t(1u << (block % 8));
        const size_t at = plain_.size();
        plain_.resize(at + length);
        for (size_t i = 0; i < length; ++i) plain_[at + i] = old[offset + i] ^ now[offset + i];
        std::memcpy(old + offset, now + offset, length);
    }
    return deflater_->pack(plain_, packed_);
}

void RewindHistory::apply(const std::vector<uint8_t>& difference) {
    plain_.resize(kLargestPlain);
    z_stream stream{};
    inflateInit2(&stream, kRawWindowBits);
    stream.next_in = const_cast<uint8_t*>(difference.data());
    stream.avail_in = uInt(difference.size());
    stream.next_out = plain_.data();
    stream.avail_out = uInt(plain_.size());
    inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    uint8_t* point = bytesOf(*newest_);
    size_t at = kMaskBytes;
    for (size_t block = 0; block < kBlocks; ++block) {
        if (!changed(plain_, block)) continue;
        const size_t offset = block * kBlockSize;
        for (size_t i = 0; i < blockLength(block); ++i) point[offset + i] ^= plain_[at + i];
        at += blockLength(block);
    }
}

void RewindHistory::record(const MachineState& state) {
    if (havePoint_ && state.frameNumber <= newest_->frameNumber) clear();
    if (!havePoint_) {
        *newest_ = state;
        havePoint_ = true;
        return;
    }
    differences_.push_back(advance(state));
    differenceBytes_ += differences_.back().size();
    while (points() > capacity_) {
        differenceBytes_ -= differences_.front().size();
        differences_.pop_front();
    }
}

void RewindHistory::recordMachine() {
    if (!due(frameNumber)) return;
    captureMachineState(*captured_);
    record(*captured_);
}

bool RewindHistory::stepBack(uint64_t now, MachineState& state) {
    if (!havePoint_) return false;
    while (newest_->frameNumber >= now) {
        if (differences_.empty()) return false;
        apply(differences_.back());
        differenceBytes_ -= differences_.back().size();
        differences_.pop_back();
    }
    state = *newest_;
    return true;
}
