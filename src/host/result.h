// What a call that can fail says: nothing on success, otherwise one line of
// why, naming the file where there is one. Every function of the programs
// that reports a failure as text returns this one type; it is [[nodiscard]],
// so that a failure cannot be dropped unseen.
//
// It reads as the line itself where older callers take a std::string
// (`std::string why = save(...)`, `return why;`), so a unit can move to it
// without its callers changing at once.
#pragma once

#include <ostream>
#include <string>
#include <utility>

namespace quelvan {

struct [[nodiscard]] Result {
    std::string message;

    Result() = default;
    Result(std::string why) : message(std::move(why)) {}  // NOLINT: a line of why is a failed Result
    Result(const char* why) : message(why) {}             // NOLINT

    bool ok() const { return message.empty(); }
    operator const std::string&() const { return message; }  // NOLINT: read as the line

    friend bool operator==(const Result& result, const std::string& text) { return result.message == text; }
    friend bool operator==(const Result& result, const char* text) { return result.message == text; }
    friend std::ostream& operator<<(std::ostream& out, const Result& result) {
        return out << (result.ok() ? "ok" : result.message);
    }
};

}  // namespace quelvan
