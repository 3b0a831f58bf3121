/*
 * Escapes text byte by byte; quotedText cuts before it escapes, so its limit counts source bytes
 * and the quoted part can grow to four times that.
 */
#include "host/shown_text.h"

namespace quelvan {

namespace {

constexpr char kFirstPrintable = 0x20, kLastPrintable = 0x7E;

}  // namespace

std::string escapedText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        if (c >= kFirstPrintable && c <= kLastPrintable) {
            shown += c;
            continue;
        }
        // Unsigned first, as a negative char would give a negative index: 0xE9 gives 14 and 9, so
        // \xe9.
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0x0F];
    }
    return shown;
}

std::string quotedText(std::string_view text, size_t shownBytes) {
    const bool cut = text.size() > shownBytes;
    return '"' + escapedText(text.substr(0, shownBytes)) + '"' + (cut ? "..." : "");
}

}  // namespace quelvan
