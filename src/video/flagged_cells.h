// Walking a layer's redraw flags: each layer has two flags a cell (one for its
// code byte, one for its attribute byte, in two runs of the same length), and
// redraws a cell when either is set, clearing both afterwards. Most frames
// change few cells, so the walk skips eight clean cells at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace video_detail {

template <typename Redraw>
inline void forEachFlaggedCell(uint8_t* codeFlags, uint8_t* attributeFlags, int cells, Redraw redraw) {
    constexpr int kStep = sizeof(uint64_t);
    for (int first = 0; first < cells; first += kStep) {
        uint64_t codes, attributes;
        std::memcpy(&codes, codeFlags + first, kStep);
        std::memcpy(&attributes, attributeFlags + first, kStep);
        if (!(codes | attributes)) continue;
        for (int i = first; i < first + kStep; ++i) {
            if (!(codeFlags[i] | attributeFlags[i])) continue;
            redraw(i);
            codeFlags[i] = 0;
            attributeFlags[i] = 0;
        }
    }
}

}  // namespace video_detail
