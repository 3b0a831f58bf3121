/*
 * Turns a key script into a list of key changes sorted by frame. The path version first reads the
 * whole file under a size limit, then hands the text to the stream parser, which works line by
 * line and looks up keys by name or hex code. Errors travel as text in the result, and a failed
 * parse returns no changes, so a caller need only test whether the error is empty.
 */
#include "key_script.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "files/regular_file.h"
#include "host/shown_text.h"

namespace {

struct NamedKey {
    std::string_view name;
    uint8_t rawKey;
};

// The keys the board reads (see the input ports).
constexpr std::array<NamedKey, 10> kNamedKeys{{
    {"lalt", 0x5D},
    {"space", 0x5E},
    {"left", 0x61},
    {"right", 0x63},
    {"down", 0x62},
    {"up", 0x57},
    {"1", 0x12},
    {"2", 0x13},
    {"3", 0x14},
    {"4", 0x15},
}};

// Exclusive limit: 0x7F is the highest code accepted.
constexpr int kRawKeys = 128;
// Far beyond any run (the runner's --frames stops at 100000000), and the
// frame numbers go on across saved states.
constexpr long kLastFrame = 1000000000L;

// Accepts a word only if strtol consumes it to the end, so "12x" is refused. Overflow needs no
// errno check, since strtol then returns the largest or smallest long, which the range test
// rejects. The upper limit also keeps the cast to int lossless.
std::optional<int> number(const std::string& text, int base) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, base);
    if (*end != 0 || value < 0 || value > kLastFrame) return std::nullopt;
    return int(value);
}

// The whole file, or why it cannot be had.
std::string readScriptFile(const std::string& path, std::string& text) {
    platform::RegularFile file(path);
    if (!file.ok()) return "cannot read: " + file.problem();
    // One byte more than the limit tells a script that is too large.
    std::string data(kMaxKeyScriptBytes + 1, '\0');
    const ssize_t got = file.readUpTo(reinterpret_cast<uint8_t*>(data.data()), data.size());
    if (got < 0) return std::string("cannot read: ") + std::strerror(errno);
    // Cut to what was read before the size test: only a read that filled the extra byte still
    // exceeds the limit.
    data.resize(size_t(got));
    if (data.size() > kMaxKeyScriptBytes) return "larger than " + std::to_string(kMaxKeyScriptBytes) + " bytes";
    // The caller's text changes only on success, which the empty return value signals.
    text = std::move(data);
    return {};
}

}  // namespace

std::optional<uint8_t> rawKeyNamed(std::string_view name) {
    for (const auto& key : kNamedKeys)
        if (key.name == name) return key.rawKey;
    // Names are tried first and a code needs its 0x, so "1" means the key with code 0x12, while
    // code 1 is written 0x1.
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        const auto code = number(std::string(name.substr(2)), 16);
        if (code && *code < kRawKeys) return uint8_t(*code);
    }
    return std::nullopt;
}

KeyScript parseKeyScript(std::istream& in) {
    KeyScript script;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // Drops the changes gathered from earlier lines, so a script is never half applied.
        const auto fail = [&](const std::string& why) {
            script.changes.clear();
            script.error = "line " + std::to_string(lineNumber) + ": " + why;
            return script;
        };
        // Measured before the comment is cut off, so long comments count too.
        if (line.size() > kMaxKeyScriptLine)
            return fail("longer than " + std::to_string(kMaxKeyScriptLine) + " characters");
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        const auto frame = number(word, 10);
        if (!frame)
            return fail("'" + quelvan::escapedText(word) + "' is not a frame number (0 to " +
                        std::to_string(kLastFrame) + ")");
        bool any = false;
        while (words >> word) {
            // A lone sign has no key and falls through to the error below.
            const auto key = word.size() > 1 ? rawKeyNamed(std::string_view(word).substr(1)) : std::nullopt;
            if ((word[0] != '+' && word[0] != '-') || !key)
                return fail("'" + quelvan::escapedText(word) +
                            "' is not +KEY or -KEY with a key name or a code 0x00-0x7F");
            script.changes.push_back({*frame, *key, word[0] == '+'});
            any = true;
        }
        if (!any) return fail("a frame number without key changes");
    }
    // Lines may come in any frame order. The sort must be stable: "+1 -1" on one frame has to stay
    // a press followed by a release.
    std::stable_sort(script.changes.begin(), script.changes.end(),
                     [](const KeyChange& a, const KeyChange& b) { return a.frame < b.frame; });
    return script;
}

KeyScript readKeyScript(const std::string& path) {
    std::string text;
    if (std::string why = readScriptFile(path, text); !why.empty()) return {{}, why};
    std::istringstream in(text);
    return parseKeyScript(in);
}
