/*
 * Stores refs in the order added and finds them by name and position, telling an unknown name from
 * an index out of range.
 */
#include "toolkit/message.h"

status_t BMessage::AddRef(const char* name, const entry_ref* ref) {
    if (!name || !ref) return B_ERROR;
    refs_.emplace_back(name, *ref);
    return B_OK;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }

status_t BMessage::FindRef(const char* name, int32_t index, entry_ref* ref) const {
    if (!name || !ref) return B_ERROR;
    int32_t seen = 0;
    bool nameFound = false;
    for (const auto& [entryName, value] : refs_) {
        if (entryName != name) continue;
        nameFound = true;
        // Counts matching names only: with refs a, b, a, index 1 of "a" is the third entry.
        if (seen++ == index) {
            *ref = value;
            return B_OK;
        }
    }
    return nameFound ? B_BAD_INDEX : B_NAME_NOT_FOUND;
}
