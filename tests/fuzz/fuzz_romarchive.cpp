// The ROM archive reader on arbitrary bytes, from seeds of our own (a whole
// set, a truncated one, a bad CRC, a duplicate entry, an entry that
// inflates far past what its headers claim; make-romarchive-seeds.py
// writes them). The reader must never crash, leak or read out of bounds,
// and what it hands back must be consistent: a good file holds exactly the
// bytes the board uses, a bad one none and a reason.
#include <cstdint>
#include <cstdlib>

#include "board/rom_archive.h"

namespace {

// A file the reader could use holds exactly the bytes the board uses; one
// it refused, or one of an archive that did not open, holds none.
bool consistent(const RomArchiveContents& contents, int file) {
    const RomArchiveFile& found = contents.files[file];
    if (!contents.problem.empty() || !found.problem.empty()) return found.bytes.empty();
    return !found.entry.empty() && found.bytes.size() == kRomSet[file].bytesUsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RomArchiveContents contents = readRomArchive(data, size);
    bool allGood = contents.problem.empty();
    for (int file = 0; file < kRomFiles; ++file) {
        if (!consistent(contents, file)) std::abort();
        allGood = allGood && contents.files[file].problem.empty();
    }
    if (contents.good() != allGood) std::abort();
    return 0;
}
