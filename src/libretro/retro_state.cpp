/*
 * Packs a MachineState into a fixed-size block of bytes and unpacks it again. The writing and
 * reading halves each spell out the layout, so field order and widths must be changed in both,
 * along with the version and size constants. Decoding checks the frame first, then the values, and
 * only then touches the caller's state. Within one process the CRC is neither computed nor
 * checked, so both calls need the same RetroStateUse.
 */
#include "libretro/retro_state.h"

#include <cstring>

#include "checksums/rom_checksums.h"

namespace quelvan {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'L', 'R', 'E', 'T', 'R', 'O'};
constexpr size_t kIdentityLength = kRomSetIdentityLength;
constexpr size_t kCrcSize = 4;
constexpr uint8_t kNoBankByte = 0xFF;
constexpr int kBanks = 32;
constexpr uint32_t kInterruptModes = 3;

class Writer {
public:
    explicit Writer(uint8_t* out) : p_(out) {}
    void bytes(const void* data, size_t size) {
        std::memcpy(p_, data, size);
        p_ += size;
    }
    // Least significant byte first whatever the host's order: 0x1234 in two bytes is 34 12.
    void number(uint64_t v, int size) {
        for (int i = 0; i < size; ++i) *p_++ = uint8_t(v >> (8 * i));
    }

private:
    uint8_t* p_;
};

// Reads from bytes whose length the caller has checked.
class Reader {
public:
    explicit Reader(const uint8_t* data) : p_(data) {}
    const uint8_t* take(size_t size) {
        const uint8_t* at = p_;
        p_ += size;
        return at;
    }
    uint64_t number(int size) {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v |= uint64_t(p_[i]) << (8 * i);
        p_ += size;
        return v;
    }

private:
    const uint8_t* p_;
};

void writeCpu(Writer& w, const Z80Context& c) {
    for (uint32_t v : {c.z80clockticks, c.z80inInterrupt, c.z80interruptMode, c.z80interruptState, c.z80halted})
        w.number(v, 4);
    for (uint16_t v : {c.z80af, c.z80bc, c.z80de, c.z80hl, c.z80afprime, c.z80bcprime, c.z80deprime, c.z80hlprime,
                       c.z80ix, c.z80iy, c.z80sp, c.z80pc, c.z80nmiAddr, c.z80intAddr, c.z80wz})
        w.number(v, 2);
    for (uint8_t v : {c.z80i, c.z80r, c.z80iff2, c.z80q}) w.number(v, 1);
}

void readCpu(Reader& r, Z80Context& c) {
    // The reset gives fields that are not stored their default values instead of leftovers.
    c = Z80Context{};
    for (uint32_t* v : {&c.z80clockticks, &c.z80inInterrupt, &c.z80interruptMode, &c.z80interruptState, &c.z80halted})
        *v = uint32_t(r.number(4));
    for (uint16_t* v : {&c.z80af, &c.z80bc, &c.z80de, &c.z80hl, &c.z80afprime, &c.z80bcprime, &c.z80deprime,
                        &c.z80hlprime, &c.z80ix, &c.z80iy, &c.z80sp, &c.z80pc, &c.z80nmiAddr, &c.z80intAddr, &c.z80wz})
        *v = uint16_t(r.number(2));
    for (uint8_t* v : {&c.z80i, &c.z80r, &c.z80iff2, &c.z80q}) *v = uint8_t(r.number(1));
}

// Bytes outside printable ASCII become '?' before they go into a message. Those from 0x80 up are
// caught whether char is signed (below 0x20) or unsigned (above 0x7E).
std::string printable(const uint8_t* bytes, size_t size) {
    std::string out(reinterpret_cast<const char*>(bytes), size);
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return out;
}

// Everything about the bytes but what they hold for the machine.
std::string checkFrame(const uint8_t* data, size_t size, const std::string& setIdentity, RetroStateUse use) {
    if (size < sizeof kMagic + 4 || std::memcmp(data, kMagic, sizeof kMagic) != 0) return "not a state of this core";
    Reader r(data + sizeof kMagic);
    const auto version = uint32_t(r.number(4));
    // Compared before the size, so that a state of another format is reported by its version and
    // not by a length that differs with it.
    if (version != kRetroStateVersion)
        return "made by state format version " + std::to_string(version) + "; this core reads version " +
               std::to_string(kRetroStateVersion);
    // The reads that follow, here and in decodeRetroState, have no bounds checks and rely on this
    // exact size.
    if (size != kRetroStateSize)
        return std::to_string(size) + " bytes where a state has " + std::to_string(kRetroStateSize);
    const uint8_t* identity = r.take(kIdentityLength);
    if (std::memcmp(identity, setIdentity.data(), kIdentityLength) != 0)
        return "saved with ROM set " + printable(identity, kIdentityLength) + "; this one is " + setIdentity;
    if (use == RetroStateUse::kInProcess) return {};
    Reader crc(data + size - kCrcSize);
    if (crc32Of(data, size - kCrcSize) != uint32_t(crc.number(4))) return "CRC mismatch";
    return {};
}

}  // namespace

void encodeRetroState(const MachineState& state, const std::string& setIdentity, uint8_t* out, RetroStateUse use) {
    Writer w(out);
    w.bytes(kMagic, sizeof kMagic);
    w.number(kRetroStateVersion, 4);
    // Cut or padded with zeros to a fixed width, so the fields after it stay at the same offsets.
    std::string identity = setIdentity.substr(0, kIdentityLength);
    identity.resize(kIdentityLength, '\0');
    w.bytes(identity.data(), kIdentityLength);
    writeCpu(w, state.cpu);
    w.bytes(state.mainRam, sizeof state.mainRam);
    w.bytes(state.wrIo, sizeof state.wrIo);
    w.number(state.selectedBank < 0 ? kNoBankByte : uint8_t(state.selectedBank), 1);
    w.number(state.frameNumber, 8);
    // Must come last: the CRC covers the bytes before it, already written to out.
    w.number(use == RetroStateUse::kInProcess ? 0 : crc32Of(out, kRetroStateSize - kCrcSize), 4);
}

quelvan::Result decodeRetroState(const uint8_t* data, size_t size, const std::string& setIdentity, MachineState& state,
                                 RetroStateUse use) {
    // checkFrame compares kIdentityLength bytes of setIdentity, so a string of another length is
    // refused first.
    if (setIdentity.size() != kIdentityLength) return "no ROM set is loaded";
    if (std::string why = checkFrame(data, size, setIdentity, use); !why.empty()) return why;
    Reader r(data + sizeof kMagic + 4 + kIdentityLength);
    Z80Context cpu;
    readCpu(r, cpu);
    if (cpu.z80interruptMode >= kInterruptModes)
        return "interrupt mode " + std::to_string(cpu.z80interruptMode) + " does not exist";
    const uint8_t* memory = r.take(sizeof state.mainRam);
    const uint8_t* io = r.take(sizeof state.wrIo);
    const auto bank = uint8_t(r.number(1));
    // 0 to 31 are banks and 0xFF means none selected, which is -1 in MachineState; 32 to 254 are
    // refused.
    if (bank != kNoBankByte && bank >= kBanks) return "bank " + std::to_string(bank) + " does not exist";
    // The checks are done by now, so a refused state leaves the caller's machine as it was.
    state.cpu = cpu;
    std::memcpy(state.mainRam, memory, sizeof state.mainRam);
    std::memcpy(state.wrIo, io, sizeof state.wrIo);
    state.selectedBank = bank == kNoBankByte ? -1 : bank;
    state.frameNumber = r.number(8);
    return {};
}

}  // namespace quelvan
