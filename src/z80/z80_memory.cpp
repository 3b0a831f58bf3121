// The handler tables: the reference walk, the page maps that stand in for
// it, and the port tables.
//
// The walk is what the core promises: the first entry with low <= address <=
// high (both taken as 16 bits) serves the access; a table ends at the entry
// whose low address has 0xFFFF in its low 16 bits; a null table has no
// entries. The page maps (see z80_cpu.h) give the same answer faster.
#include "z80_cpu.h"

namespace z80 {
namespace {

template <class Entry>
bool isEnd(const Entry& entry) {
    return (entry.low & 0xFFFF) == 0xFFFF;
}

template <class Entry>
bool covers(const Entry& entry, uint16_t address) {
    return uint16_t(entry.low) <= address && address <= uint16_t(entry.high);
}

template <class Entry>
Entry* firstMatch(Entry* table, uint16_t address) {
    if (!table) return nullptr;
    for (Entry* entry = table; !isEnd(*entry); ++entry)
        if (covers(*entry, address)) return entry;
    return nullptr;
}

uint8_t walkRead(uint32_t address, MemoryReadByte*) {
    const uint16_t a = uint16_t(address);
    MemoryReadByte* entry = firstMatch(cpu.memRead, a);
    return entry ? entry->handler(a, entry) : cpu.base[a];
}

void walkWrite(uint32_t address, uint8_t value, MemoryWriteByte*) {
    const uint16_t a = uint16_t(address);
    MemoryWriteByte* entry = firstMatch(cpu.memWrite, a);
    if (entry)
        entry->handler(a, value, entry);
    else
        cpu.base[a] = value;
}

// The watched pages, and what serves each of them when nothing watches.
bool readWatched[256];
bool writeWatched[256];
MemoryReadByte* readOwner[256];
MemoryWriteByte* writeOwner[256];

uint8_t watchRead(uint32_t address, MemoryReadByte*) {
    const uint16_t a = uint16_t(address);
    MemoryReadByte* owner = readOwner[a >> 8];
    const uint8_t value = owner ? owner->handler(a, owner) : cpu.base[a];
    if (Z80Probe* probe = watchingProbe()) probe->watchedRead(a, value);
    return value;
}

void watchWrite(uint32_t address, uint8_t value, MemoryWriteByte*) {
    const uint16_t a = uint16_t(address);
    if (Z80Probe* probe = watchingProbe()) probe->watchedWrite(a, value);
    MemoryWriteByte* owner = writeOwner[a >> 8];
    if (owner)
        owner->handler(a, value, owner);
    else
        cpu.base[a] = value;
}

MemoryReadByte watchedReadPage = {0, 0, watchRead, nullptr};
MemoryWriteByte watchedWritePage = {0, 0, watchWrite, nullptr};

// Stand-ins for the pages that more than one entry (or an entry and base
// memory) share: their handlers do the full walk.
MemoryReadByte mixedReadPage = {0, 0, walkRead, nullptr};
MemoryWriteByte mixedWritePage = {0, 0, walkWrite, nullptr};

// What serves page `page`: the first entry that overlaps it, if it covers
// the whole page (null, base memory, if that entry is plain memory);
// `mixed` if it covers only part of it; null if no entry overlaps it.
template <class Entry>
Entry* pageOwner(Entry* table, unsigned page, Entry* mixed) {
    if (!table) return nullptr;
    const unsigned first = page << 8, last = first | 0xFF;
    for (Entry* entry = table; !isEnd(*entry); ++entry) {
        const unsigned low = uint16_t(entry->low), high = uint16_t(entry->high);
        if (low > high || high < first || low > last) continue;
        if (low > first || high < last) return mixed;
        return entry->user == kMz80PlainMemory ? nullptr : entry;
    }
    return nullptr;
}

}  // namespace

void buildPageMaps() {
    for (unsigned page = 0; page < 256; ++page) {
        readOwner[page] = pageOwner(cpu.memRead, page, &mixedReadPage);
        writeOwner[page] = pageOwner(cpu.memWrite, page, &mixedWritePage);
        cpu.readPage[page] = readWatched[page] ? &watchedReadPage : readOwner[page];
        cpu.writePage[page] = writeWatched[page] ? &watchedWritePage : writeOwner[page];
    }
}

}  // namespace z80

char mz80PlainMemoryTag;

void mz80WatchPages(const bool* readPages, const bool* writePages) {
    using namespace z80;
    for (unsigned page = 0; page < 256; ++page) {
        readWatched[page] = readPages && readPages[page];
        writeWatched[page] = writePages && writePages[page];
    }
    buildPageMaps();
}

namespace z80 {

uint8_t portIn(uint8_t port) {
    z80PortRead* entry = firstMatch(cpu.ioRead, port);
    return entry ? entry->handler(port, entry) : 0xFF;
}

void portOut(uint8_t port, uint8_t value) {
    z80PortWrite* entry = firstMatch(cpu.ioWrite, port);
    if (entry) entry->handler(port, value, entry);
}

}  // namespace z80
