// The symbol file reader on arbitrary text, up to 1 MiB (fuzz_symbols.flags)
// so that size itself is tried: many labels at one address once took time
// growing with their square, which the flags' timeout reports. It either
// fails with a message naming the file or fills a table whose every label
// is cut to length, reads back to its address and is named there by the
// first label of that address; it never reads outside the text
// (AddressSanitizer).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "debug/symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quelvan::SymbolTable table;
    const quelvan::Result result = quelvan::parseSymbols(text, "fuzz.noi", table);
    if (!result.ok()) {
        if (!result.message.starts_with("fuzz.noi: ") || !table.empty()) std::abort();
        return 0;
    }
    if (table.empty()) std::abort();
    for (const auto& [name, address] : table.all()) {
        if (name.empty() || name.size() > quelvan::kMaxLabelLength) std::abort();
        if (table.addressOf(name) != address) std::abort();
        const std::string* first = table.labelAt(address);
        if (first == nullptr || *first > name || table.nearest(address).label != first) std::abort();
    }
    return 0;
}
