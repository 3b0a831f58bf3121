// What the web build's calls out to the page hand back (the SHA-1, the state
// body's compression, the PNG encoder: web/library.js). The page answers
// them asynchronously and the wasm waits through Asyncify; a call returns
// a length and leaves in *out either that many bytes or, for a length of
// -1, a NUL-terminated reason, both allocated with malloc for the C++ side
// to take over.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace quelvan {

// Moves the call's answer into `bytes`, or returns its reason.
inline std::string takeWebResult(int length, uint8_t* out, std::vector<uint8_t>& bytes) {
    std::string why;
    if (length < 0)
        why = out ? reinterpret_cast<const char*>(out) : "the page gave no answer";
    else
        bytes.assign(out, out + length);
    std::free(out);
    return why;
}

}  // namespace quelvan
