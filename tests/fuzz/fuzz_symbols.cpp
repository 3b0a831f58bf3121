// The symbol file reader on arbitrary text: it either fails with a message
// naming the file or fills a table whose every label reads back to its
// address, and it never reads outside the text (AddressSanitizer).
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
        if (table.addressOf(name) != address) std::abort();
        if (table.nearest(address).label == nullptr) std::abort();
    }
    return 0;
}
