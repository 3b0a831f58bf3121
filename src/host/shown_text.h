// Text that came from outside the program (a script, a settings file) as a
// message may quote it: a NUL would cut the message short and control bytes
// (an escape sequence, BEL) would reach the terminal, so every byte outside
// printable ASCII is shown as \xNN; a long value is cut, so that one entry
// cannot make a line of many kilobytes. The key script reader and the
// settings' readers quote what they refuse this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quelvan {

// Printable ASCII as it is, every other byte as \xNN (lower-case hex).
std::string escapedText(std::string_view text);

// The first `shownBytes` bytes of the text, escaped, in double quotes, and
// "..." after the quotes when there was more.
std::string quotedText(std::string_view text, size_t shownBytes);

}  // namespace quelvan
