// A message: a command code (`what`) and named data. Menu items carry one
// each and send a copy to their window when chosen; the application receives
// the file message, whose "refs" entry names a file (entry_ref).
//
// Only what the program uses is kept: the code, and any number of entry_refs
// under a name. B_QUIT_REQUESTED asks a window or the application to quit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/support.h"
#include "toolkit/storage.h"

constexpr uint32_t B_QUIT_REQUESTED = 0x5F515251;  // '_QRQ'
// Files dropped on a window, one "refs" entry each, posted to that window.
constexpr uint32_t B_SIMPLE_DATA = 0x44415441;  // 'DATA'

constexpr status_t B_NAME_NOT_FOUND = -2147454969;
constexpr status_t B_BAD_INDEX = -2147483640;

class BMessage {
public:
    BMessage() = default;
    explicit BMessage(uint32_t command) : what(command) {}

    uint32_t what = 0;

    status_t AddRef(const char* name, const entry_ref* ref);
    status_t FindRef(const char* name, entry_ref* ref) const;
    status_t FindRef(const char* name, int32_t index, entry_ref* ref) const;

private:
    std::vector<std::pair<std::string, entry_ref>> refs_;
};
