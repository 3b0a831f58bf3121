// The libretro core's state reader (retro_unserialize's check) on arbitrary
// bytes: each input is read as it is and, when its CRC does not match, once
// more with the CRC made right, so that the checks behind the CRC are
// reached too; the set identity is taken from the input itself, so that
// the check of it passes. The reader must never read out of bounds, crash
// or leak; a refusal must give a reason and leave the caller's machine
// untouched; whatever it accepts must come back the same through the writer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checksums/rom_checksums.h"
#include "libretro/retro_state.h"

namespace {

constexpr uint8_t kSentinel = 0xA5;
constexpr size_t kIdentityOffset = 12;
constexpr size_t kCrcSize = 4;

void checkOne(const uint8_t* data, size_t size) {
    const std::string identity =
        size >= kIdentityOffset + kRomSetIdentityLength
            ? std::string(reinterpret_cast<const char*>(data) + kIdentityOffset, kRomSetIdentityLength)
            : std::string(kRomSetIdentityLength, '0');
    auto machine = std::make_unique<MachineState>();
    std::memset(machine->mainRam, kSentinel, sizeof machine->mainRam);
    const std::string why = quelvan::decodeRetroState(data, size, identity, *machine);
    if (!why.empty()) {
        for (uint8_t byte : machine->mainRam)
            if (byte != kSentinel) std::abort();  // a refusal touched the machine
        return;
    }
    std::vector<uint8_t> again(quelvan::kRetroStateSize);
    quelvan::encodeRetroState(*machine, identity, again.data());
    auto back = std::make_unique<MachineState>();
    if (!quelvan::decodeRetroState(again.data(), again.size(), identity, *back).ok()) std::abort();
    if (!sameMachineState(*machine, *back)) std::abort();
    if (std::memcmp(again.data(), data, size) != 0) std::abort();  // the layout is one to one
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkOne(data, size);
    if (size < kCrcSize) return 0;
    std::vector<uint8_t> sealed(data, data + size);
    const size_t end = size - kCrcSize;
    const uint32_t crc = crc32Of(sealed.data(), end);
    for (size_t i = 0; i < kCrcSize; ++i) sealed[end + i] = uint8_t(crc >> (8 * i));
    if (std::memcmp(sealed.data(), data, size) != 0) checkOne(sealed.data(), size);
    return 0;
}
