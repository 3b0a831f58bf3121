// Little-endian fields in a byte buffer, for the program's own file formats
// (save states, input movies): a writer that appends them, and a reader
// over bytes whose length the caller has checked before it reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quelvan {

// Keeps a reference to the caller's vector, which must outlive the writer; each call appends at
// its end.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { number(v, 2); }
    void u32(uint32_t v) { number(v, 4); }
    void u64(uint64_t v) { number(v, 8); }
    // Fills exactly `field` bytes: "abc" in a field of 5 is followed by two zeros, while a string
    // of 5 or more is cut to 5 and has no terminator.
    void text(const std::string& s, size_t field) {
        std::string padded = s.substr(0, field);
        padded.resize(field, '\0');
        bytes(padded.data(), field);
    }
    // The tag is written as four raw bytes, then the size as a u32, so a reader can step over the
    // data.
    void chunk(const char (&tag)[4], const void* data, size_t size) {
        bytes(tag, 4);
        u32(uint32_t(size));
        bytes(data, size);
    }

private:
    void number(uint64_t v, int size) {
        // Shifting makes the byte order independent of the host: 0x1234 in two bytes goes out as
        // 34 12.
        for (int i = 0; i < size; ++i) out_.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    size_t left() const { return size_t(end_ - p_); }
    // Advances without consulting end_, so compare `size` with left() first; the result points
    // into the caller's buffer.
    const uint8_t* take(size_t size) {
        const uint8_t* at = p_;
        p_ += size;
        return at;
    }
    uint8_t u8() { return *take(1); }
    uint16_t u16() { return uint16_t(number(2)); }
    uint32_t u32() { return uint32_t(number(4)); }
    uint64_t u64() { return number(8); }
    std::string text(size_t field) {
        const char* at = reinterpret_cast<const char*>(take(field));
        // Stops at the first zero or the field's end; take has already passed the whole field.
        return std::string(at, strnlen(at, field));
    }

private:
    uint64_t number(int size) {
        uint64_t v = 0;
        // Widened before the shift, because u64 shifts by up to 56 bits, too far for an int.
        for (int i = 0; i < size; ++i) v |= uint64_t(p_[i]) << (8 * i);
        p_ += size;
        return v;
    }
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace quelvan
