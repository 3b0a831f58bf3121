// The save-state reader on arbitrary files: each input is read as it is and,
// when its CRC does not match, once more with the CRC made right, so that
// the checks behind the CRC are reached too. The reader must never read out
// of bounds, crash or leak; a refusal must give a reason and leave the
// caller's machine untouched; whatever it accepts must come back the same
// through the writer.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/frame_rotate.h"
#include "core/state_file.h"

namespace {

constexpr uint8_t kSentinel = 0xA5;

void checkOne(const uint8_t* data, size_t size) {
    StateFileHeader header;
    const std::string identity = readStateFileHeader(data, size, header).ok() ? header.setIdentity : "";
    auto machine = std::make_unique<MachineState>();
    std::memset(machine->mainRam, kSentinel, sizeof machine->mainRam);
    const std::string why = decodeStateFile(data, size, identity, *machine);
    if (!why.empty()) {
        for (uint8_t byte : machine->mainRam)
            if (byte != kSentinel) std::abort();  // a refusal touched the machine
        return;
    }
    static uint16_t picture[kPictureWidth * kPictureHeight];
    std::vector<uint8_t> again;
    if (!encodeStateFile(*machine, identity, 0, picture, again).ok()) std::abort();
    auto back = std::make_unique<MachineState>();
    if (!decodeStateFile(again.data(), again.size(), identity, *back).ok()) std::abort();
    if (!sameMachineState(*machine, *back)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkOne(data, size);
    if (size < 4) return 0;
    std::vector<uint8_t> signed_(data, data + size);
    const size_t end = size - 4;
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), signed_.data(), uInt(end)));
    for (int i = 0; i < 4; ++i) signed_[end + size_t(i)] = uint8_t(crc >> (8 * i));
    if (std::memcmp(signed_.data(), data, size) != 0) checkOne(signed_.data(), size);
    return 0;
}
