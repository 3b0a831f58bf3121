#include "board/rom_archive.h"

#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "files/regular_file.h"

namespace {

constexpr char kLocalHeaderSignature[] = "PK\x03\x04";
constexpr size_t kSignatureBytes = 4;
// A file source's length that means "to the end of the file" (libzip 1.7 names no constant for it).
constexpr zip_int64_t kToTheEnd = -1;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

char foldCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The entry's name after its last folder, compared without case.
bool sameLeaf(const char* entry, const char* leaf) {
    const char* start = entry;
    for (const char* p = entry; *p; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    for (; *start && *leaf; ++start, ++leaf)
        if (foldCase(*start) != foldCase(*leaf)) return false;
    return *start == *leaf;
}

int setFileOf(const char* entry) {
    for (int file = 0; file < kRomFiles; ++file)
        if (sameLeaf(entry, romLeafName(kRomSet[file]))) return file;
    return -1;
}

std::string describe(zip_error_t* error) { return zip_error_strerror(error); }

// The first name that two entries share; empty when none does. The
// consistency check refuses such an archive without saying which name.
std::string sharedName(zip_t* archive) {
    std::set<std::string> seen;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < entries; ++index) {
        const char* name = zip_get_name(archive, zip_uint64_t(index), 0);
        if (name && !seen.insert(name).second) return name;
    }
    return {};
}

// Why an archive whose central directory reads (opened without the
// consistency check) failed that check: the first entry that cannot be
// opened. libzip refuses one with ZIP_ER_INVAL when its local header would
// lie past the end of the file.
std::string entryProblem(zip_t* archive) {
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < entries; ++index) {
        if (const Entry opened(zip_fopen_index(archive, zip_uint64_t(index), 0)); opened) continue;
        const char* name = zip_get_name(archive, zip_uint64_t(index), 0);
        const std::string entry = std::string("entry ") + (name ? name : "#" + std::to_string(index));
        zip_error_t* error = zip_get_error(archive);
        if (zip_error_code_zip(error) == ZIP_ER_INVAL)
            return "damaged zip archive (" + entry + " runs past the end of the file)";
        return "damaged zip archive (" + entry + ": " + describe(error) + ")";
    }
    return "damaged zip archive (its entries and its central directory disagree)";
}

// What the archive's consistency check refused, once the archive has been
// opened without it: entries that share a name, or an entry out of place.
std::string inconsistency(zip_t* archive, int code) {
    if (code == ZIP_ER_EXISTS)
        if (const std::string name = sharedName(archive); !name.empty()) return "two entries named " + name;
    return entryProblem(archive);
}

// Why libzip would not open the archive; `startsLikeZip` tells a cut-off
// archive (its central directory, at the end, is gone) from another file.
// Where the central directory reads after all, the source is opened again
// without the consistency check to name the entry at fault.
std::string openProblem(zip_source_t* source, zip_error_t* error, bool startsLikeZip) {
    const int code = zip_error_code_zip(error);
    if (code == ZIP_ER_EXISTS || (code == ZIP_ER_NOZIP && startsLikeZip)) {
        zip_error_t again;
        zip_error_init(&again);
        const Archive unchecked(zip_open_from_source(source, ZIP_RDONLY, &again));
        zip_error_fini(&again);
        if (unchecked) {
            zip_source_keep(source);  // the caller's still, to free
            return inconsistency(unchecked.get(), code);
        }
    }
    switch (code) {
    case ZIP_ER_NOZIP:
        return startsLikeZip ? "truncated zip archive (its central directory is missing)" : "not a zip archive";
    case ZIP_ER_INCONS:
        return "damaged zip archive (" + describe(error) + ")";
    default:
        return describe(error);
    }
}

std::string readProblem(zip_error_t* error) {
    if (zip_error_code_zip(error) == ZIP_ER_CRC) return "the stored CRC does not match the data";
    return describe(error);
}

// Inflates exactly the bytes used into file.bytes; a probe for one byte
// more tells an entry that inflates longer than it claims, and reading to
// the entry's end is what has libzip check the CRC.
void readEntry(zip_t* archive, zip_uint64_t index, size_t used, RomArchiveFile& file) {
    const Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        file.problem = describe(zip_get_error(archive));
        return;
    }
    std::vector<uint8_t> bytes(used);
    size_t done = 0;
    while (done < used) {
        const zip_int64_t got = zip_fread(entry.get(), bytes.data() + done, used - done);
        if (got < 0) {
            file.problem = readProblem(zip_file_get_error(entry.get()));
            return;
        }
        if (got == 0) break;
        done += size_t(got);
    }
    if (done < used) {
        file.problem = "inflates to " + std::to_string(done) + " bytes, expected " + std::to_string(used);
        return;
    }
    uint8_t probe;
    const zip_int64_t extra = zip_fread(entry.get(), &probe, 1);
    if (extra < 0)
        file.problem = readProblem(zip_file_get_error(entry.get()));
    else if (extra > 0)
        file.problem = "inflates to more than the " + std::to_string(used) + " bytes it claims";
    else
        file.bytes = std::move(bytes);
}

void checkEntry(zip_t* archive, zip_uint64_t index, size_t used, RomArchiveFile& file) {
    zip_stat_t info;
    if (zip_stat_index(archive, index, 0, &info) != 0) {
        file.problem = describe(zip_get_error(archive));
        return;
    }
    file.size = info.size;
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) {
        file.problem = "encrypted entry";
        return;
    }
    if (info.size != used) {
        file.problem = std::to_string(info.size) + " bytes, expected " + std::to_string(used);
        return;
    }
    readEntry(archive, index, used, file);
}

// Which entry holds each file of the set; a second entry for a file is a
// problem of that file, since either could be the one meant.
void readFiles(zip_t* archive, RomArchiveContents& contents) {
    std::array<zip_int64_t, kRomFiles> entryOf;
    entryOf.fill(-1);
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < entries; ++index) {
        const char* name = zip_get_name(archive, zip_uint64_t(index), 0);
        const int file = name ? setFileOf(name) : -1;
        if (file < 0) continue;
        RomArchiveFile& found = contents.files[file];
        if (entryOf[file] >= 0) {
            if (found.problem.empty()) found.problem = "two entries in the archive: " + found.entry;
            found.problem += std::string(" and ") + name;
            continue;
        }
        entryOf[file] = index;
        found.entry = name;
    }
    for (int file = 0; file < kRomFiles; ++file) {
        RomArchiveFile& found = contents.files[file];
        if (entryOf[file] < 0)
            found.problem = "not in the archive";
        else if (found.problem.empty())
            checkEntry(archive, zip_uint64_t(entryOf[file]), kRomSet[file].bytesUsed, found);
    }
}

RomArchiveContents readFromSource(zip_source_t* source, bool startsLikeZip) {
    RomArchiveContents contents;
    zip_error_t error;
    zip_error_init(&error);
    const Archive archive(zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error));
    if (!archive) {
        contents.problem = openProblem(source, &error, startsLikeZip);
        zip_source_free(source);
    } else {
        readFiles(archive.get(), contents);
    }
    zip_error_fini(&error);
    return contents;
}

RomArchiveContents archiveProblem(std::string problem) {
    RomArchiveContents contents;
    contents.problem = std::move(problem);
    return contents;
}

}  // namespace

bool RomArchiveContents::good() const {
    if (!problem.empty()) return false;
    for (const RomArchiveFile& file : files)
        if (!file.problem.empty()) return false;
    return true;
}

RomArchiveContents readRomArchive(const char* path) {
    platform::RegularFile file(path);
    if (!file.ok()) return archiveProblem(file.problem());
    char start[kSignatureBytes] = {};
    const bool startsLikeZip = pread(file.descriptor(), start, sizeof start, 0) == ssize_t(sizeof start) &&
                               std::memcmp(start, kLocalHeaderSignature, kSignatureBytes) == 0;
    FILE* stream = fdopen(file.descriptor(), "rb");
    if (!stream) return archiveProblem(std::strerror(errno));
    file.release();  // the stream's now
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(stream, 0, kToTheEnd, &error);
    if (!source) {
        std::fclose(stream);
        RomArchiveContents contents = archiveProblem(describe(&error));
        zip_error_fini(&error);
        return contents;
    }
    zip_error_fini(&error);
    return readFromSource(source, startsLikeZip);
}

RomArchiveContents readRomArchive(const uint8_t* data, size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(size ? data : nullptr, size, 0, &error);
    if (!source) {
        RomArchiveContents contents = archiveProblem(describe(&error));
        zip_error_fini(&error);
        return contents;
    }
    zip_error_fini(&error);
    const bool startsLikeZip =
        size >= kSignatureBytes && std::memcmp(data, kLocalHeaderSignature, kSignatureBytes) == 0;
    return readFromSource(source, startsLikeZip);
}
