// The one type of a call that reports its failure as a line of text, for
// every unit from the core down (the core interface, core/core.h, hands it
// to the front ends).
#pragma once

#include <string>

namespace quelvan {

// What a call that can fail says: nothing on success, otherwise one line of
// why (naming the file where there is one).
struct [[nodiscard]] Result {
    std::string message;
    bool ok() const { return message.empty(); }
};

}  // namespace quelvan
