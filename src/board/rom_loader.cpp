// Loading the ROM set: the program and banked ROMs are copied as they are,
// the graphics ROMs unpacked to one 4-bit pen per byte, upper nibble first.
//
// The set comes from a directory holding roms/ or from a zip archive of the
// fifteen files (a path naming a regular file is taken as an archive; see
// rom_archive.h). From a directory only the bytes used are read, from
// regular files opened read-only; a file that is missing, shorter than what
// is used, not a regular file, or whose path does not fit the path buffer
// fails the load, and what loaded before the failure stays. An archive is
// read and checked whole before anything is loaded, so a bad one loads
// nothing. Either way tn_lastLoadError names the file and the reason, every
// file's size, checksums and status are recorded for Rom info, and after a
// failure the remaining loose files are still looked at for that record.
// What touches the file system is in rom_files.h, so that a build without
// files (the web's) loads sets from bytes with this same code.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/known_rom_sets.h"
#include "board/rom_archive.h"
#include "board/rom_check.h"
#include "board/rom_files.h"
#include "board/rom_info.h"

namespace {

constexpr size_t kPathSize = 2048;
constexpr size_t kRomBytes = kRomSet[kProgramRom].bytesUsed;
constexpr size_t kCharRomBytes = kRomSet[kCharRom].bytesUsed;
constexpr size_t kPixelsPerRom = 2 * kRomBytes;
constexpr size_t kMergedPixels = 4 * kPixelsPerRom;
constexpr size_t kCharPixels = 2 * kCharRomBytes;

// The four files from `first` on, unpacked into one array.
uint8_t* mergeFrom(int first) {
    return tn_merge64kRoms(kRomSet[first].name, kRomSet[first + 1].name, kRomSet[first + 2].name,
                           kRomSet[first + 3].name);
}

// The base directory, ending in '/'; every loose ROM path is it followed by
// a name. For an archive, the archive's path.
char _execPath[kPathSize];
char lastError[kPathSize + 256];
RomSetRecord record;
// The checked contents of the archive being loaded; null for a directory.
const RomArchiveContents* archive;
// The files handed over as bytes being loaded; null otherwise.
const quelvan::RomSetBytes* handed;

using Buffer = std::unique_ptr<uint8_t[]>;

// "<what> too long (N bytes, at most M)": one wording for every path that
// does not fit the path buffer.
std::string tooLong(const char* what, size_t length) {
    return std::string(what) + " too long (" + std::to_string(length) + " bytes, at most " +
           std::to_string(kPathSize - 1) + ")";
}

// Records why the load failed; returns false so callers can return it.
__attribute__((format(printf, 1, 2))) bool fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastError, sizeof lastError, format, args);
    va_end(args);
    return false;
}

int setFileNamed(const char* name) {
    for (int file = 0; file < kRomFiles; ++file)
        if (std::strcmp(kRomSet[file].name, name) == 0) return file;
    return -1;
}

void recordGood(int file, const uint8_t* bytes, size_t used, int64_t size) {
    if (file < 0) return;
    RomFileRecord& entry = record.files[file];
    entry.size = size;
    entry.sums = romChecksums(bytes, used);
    entry.state = RomFileState::kGood;
    entry.problem.clear();
}

void recordBad(int file, const std::string& problem, int64_t size) {
    if (file < 0) return;
    RomFileRecord& entry = record.files[file];
    entry.size = size;
    entry.state = RomFileState::kBad;
    entry.problem = problem;
}

// The loose file `name` under the base directory, recorded whatever happens.
bool readLoose(const char* name, uint8_t* destination, size_t size, std::string& problem) {
    const int file = setFileNamed(name);
    char path[kPathSize];
    const int length = std::snprintf(path, sizeof path, "%s%s", _execPath, name);
    int64_t found = -1;
    if (length < 0 || size_t(length) >= sizeof path)
        problem = tooLong("path", size_t(length));
    else if (readRomFile(path, destination, size, found, problem)) {
        recordGood(file, destination, size, found);
        return true;
    }
    recordBad(file, problem, found);
    return false;
}

// The file `name` from the bytes handed over, checked as a loose file is
// and recorded whatever happens.
bool readHanded(const char* name, uint8_t* destination, size_t size, std::string& problem) {
    const int file = setFileNamed(name);
    if (file < 0) return problem = "not a file of the set", false;
    const std::span<const uint8_t> bytes = (*handed)[file];
    const int64_t found = int64_t(bytes.size());
    if (bytes.size() < size) {
        problem = romShortfall(found, size);
        recordBad(file, problem, found);
        return false;
    }
    std::memcpy(destination, bytes.data(), size);
    recordGood(file, destination, size, found);
    return true;
}

// The file `name` from the archive, already read and checked.
bool readArchived(const char* name, uint8_t* destination, size_t size, std::string& problem) {
    const int file = setFileNamed(name);
    if (file < 0) return problem = "not a file of the set", false;
    const RomArchiveFile& found = archive->files[file];
    if (!found.problem.empty()) return problem = found.problem, false;
    if (found.bytes.size() < size) return problem = "shorter than " + std::to_string(size) + " bytes", false;
    std::memcpy(destination, found.bytes.data(), size);
    return true;
}

// How an error names the file: its path when it is loose (its name in the
// set when even the path did not fit), the archive's path and the file's
// name when it was to come from an archive.
std::string fileLabel(const char* name) {
    const int file = setFileNamed(name);
    if (handed) return name;
    if (archive || record.kind == RomSourceKind::kArchive)
        return std::string(_execPath) + ": " + (file < 0 ? name : romLeafName(kRomSet[file]));
    const std::string path = std::string(_execPath) + name;
    return path.size() < kPathSize ? path : name;
}

// The file `name` from where this load reads.
bool readFrom(const char* name, uint8_t* destination, size_t size, std::string& problem) {
    if (archive) return readArchived(name, destination, size, problem);
    if (handed) return readHanded(name, destination, size, problem);
    return readLoose(name, destination, size, problem);
}

// The first `size` bytes of the ROM `name`, or null after recording why not.
Buffer readRom(const char* name, size_t size) {
    Buffer buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) {
        fail("%s: out of memory", name);
        return nullptr;
    }
    std::string problem;
    if (!readFrom(name, buffer.get(), size, problem)) {
        fail("%s: %s", fileLabel(name).c_str(), problem.c_str());
        return nullptr;
    }
    return buffer;
}

// Read into a buffer first, so a failed read leaves the destination as it was.
bool copyRom(const char* name, uint8_t* destination) {
    const Buffer rom = readRom(name, kRomBytes);
    if (!rom) return false;
    std::memcpy(destination, rom.get(), kRomBytes);
    return true;
}

void unpackNibbles(const uint8_t* source, size_t bytes, uint8_t* pixels) {
    for (size_t i = 0; i < bytes; ++i) {
        pixels[2 * i] = source[i] >> 4;
        pixels[2 * i + 1] = source[i] & 0x0F;
    }
}

// A second load in the same process replaces the arrays instead of leaking them.
void replace(uint8_t*& slot, uint8_t* fresh) {
    delete[] slot;
    slot = fresh;
}

bool loadInOrder() {
    if (!copyRom(kRomSet[kProgramRom].name, main_ram)) return false;
    if (!copyRom(kRomSet[kBankedRom].name, bank_rom)) return false;
    if (!tn_loadChars(kRomSet[kCharRom].name)) return false;
    if (!(sprites = mergeFrom(kFirstSpriteRom))) return false;
    if (!(tiles[0] = mergeFrom(kFirstUpperTileRom))) return false;
    if (!(tiles[1] = mergeFrom(kFirstLowerTileRom))) return false;
    std::memset(WrIOBuffer, 0, sizeof WrIOBuffer);
    selectedBank = kNoBankSelected;  // the window holds the program ROM's bytes again
    return true;
}

// After a failure, the loose (or handed) files not yet read are looked at
// all the same, so that Rom info can tell every file that is wrong.
void recordTheRest() {
    for (int file = 0; file < kRomFiles; ++file) {
        if (record.files[file].state != RomFileState::kNotRead) continue;
        const Buffer scratch(new (std::nothrow) uint8_t[kRomSet[file].bytesUsed]);
        std::string ignored;
        if (scratch) readFrom(kRomSet[file].name, scratch.get(), kRomSet[file].bytesUsed, ignored);
    }
}

bool loadDirectory(const char* baseDir, size_t length) {
    const bool slash = length > 0 && baseDir[length - 1] == '/';
    if (length + (slash ? 0 : 1) >= sizeof _execPath)
        return fail("%s", tooLong("base directory", length + (slash ? 0 : 1)).c_str());
    std::snprintf(_execPath, sizeof _execPath, "%s%s", baseDir, slash ? "" : "/");
    record.kind = RomSourceKind::kDirectory;
    record.path = fromTheRoot(_execPath);
    if (loadInOrder()) return true;
    recordTheRest();
    return false;
}

// Every file of the archive is read and checked before anything is loaded.
bool loadArchive(const char* path) {
    std::snprintf(_execPath, sizeof _execPath, "%s", path);
    record.kind = RomSourceKind::kArchive;  // its path is recorded already
    const RomArchiveContents contents = readRomArchive(path);
    if (!contents.problem.empty()) return fail("%s: %s", path, contents.problem.c_str());
    for (int file = 0; file < kRomFiles; ++file) {
        const RomArchiveFile& found = contents.files[file];
        record.files[file].entry = found.entry;
        const int64_t size = found.entry.empty() ? -1 : int64_t(found.size);
        if (found.problem.empty())
            recordGood(file, found.bytes.data(), found.bytes.size(), size);
        else
            recordBad(file, found.problem, size);
    }
    for (int file = 0; file < kRomFiles; ++file)
        if (!contents.files[file].problem.empty())
            return fail("%s: %s", fileLabel(kRomSet[file].name).c_str(), contents.files[file].problem.c_str());
    archive = &contents;
    const bool loaded = loadInOrder();
    archive = nullptr;
    return loaded;
}

// What a path that is neither a folder nor a regular file is, for the
// message (else the first ROM's path would be called "Not a directory").
const char* kindOf(RomPathKind kind) {
    switch (kind) {
    case RomPathKind::kFifo:
        return "a FIFO";
    case RomPathKind::kDevice:
        return "a device";
    case RomPathKind::kSocket:
        return "a socket";
    default:
        return "not a file";
    }
}

// What a path names for a load, or why it names none: a path ending in '/'
// is a directory even when it does not exist (the error then names the
// first file); otherwise it must exist, and a regular file is an archive.
struct RomSource {
    bool archive = false;
    std::string fault;  // about the path as a whole; empty when it can be read
};

RomSource sourceOf(const char* baseDir) {
    const size_t length = std::strlen(baseDir);
    if (length >= kPathSize) return {false, tooLong("base directory", length)};
    int why = 0;
    const RomPathKind kind = romPathKind(baseDir, why);
    if (kind == RomPathKind::kMissing && (length == 0 || baseDir[length - 1] != '/'))
        return {false, std::strerror(why)};
    if (kind == RomPathKind::kRegularFile) return {true, {}};
    if (kind != RomPathKind::kMissing && kind != RomPathKind::kFolder)
        return {false, std::string(kindOf(kind)) + ", neither a folder holding roms/ nor a zip archive"};
    return {};
}

bool loadFrom(const char* baseDir) {
    const size_t length = std::strlen(baseDir);
    const RomSource source = sourceOf(baseDir);
    if (length >= kPathSize) return fail("%s", source.fault.c_str());
    record.path = fromTheRoot(baseDir);
    if (!source.fault.empty()) return fail("%s: %s", baseDir, source.fault.c_str());
    return source.archive ? loadArchive(baseDir) : loadDirectory(baseDir, length);
}

void identify() {
    std::array<Sha1Digest, kRomFiles> sha1s;
    for (int file = 0; file < kRomFiles; ++file) sha1s[file] = record.files[file].sums.sha1;
    record.identity = identityOfRomSet(sha1s);
    record.verdict = record.identity == kDemoRomSet.identity ? RomSetVerdict::kOurDemoSet : RomSetVerdict::kUnknownSet;
}

}  // namespace

uint8_t* sprites;

namespace {

// A load from nothing: a second load starts from no graphics, so that a
// failure cannot leave arrays of the earlier set beside those of this one.
void startLoad() {
    lastError[0] = '\0';
    record = RomSetRecord{};
    tn_freeGraphics();
}

int finishLoad(bool loaded) {
    record.loaded = loaded;
    if (record.loaded) identify();
    record.error = lastError;
    return record.loaded ? 1 : 0;
}

bool loadHanded(const quelvan::RomSetBytes& files) {
    record.kind = RomSourceKind::kBytes;
    handed = &files;
    const bool loaded = loadInOrder();
    if (!loaded) recordTheRest();
    handed = nullptr;
    return loaded;
}

}  // namespace

namespace {

// Every file of a folder set read into scratch bytes, as a load reads it.
std::vector<quelvan::RomSetFault> checkFolder(const std::string& folder) {
    if (folder.size() >= kPathSize) return {{"", tooLong("base directory", folder.size())}};
    std::vector<quelvan::RomSetFault> faults;
    for (const RomFile& file : kRomSet) {
        const std::string path = folder + file.name;
        std::vector<uint8_t> scratch(file.bytesUsed);
        int64_t found = -1;
        std::string problem;
        if (path.size() >= kPathSize)
            problem = tooLong("path", path.size());
        else if (readRomFile(path.c_str(), scratch.data(), scratch.size(), found, problem))
            continue;
        faults.push_back({file.name, problem});
    }
    return faults;
}

std::vector<quelvan::RomSetFault> checkArchive(const char* path) {
    const RomArchiveContents contents = readRomArchive(path);
    if (!contents.problem.empty()) return {{"", contents.problem}};
    std::vector<quelvan::RomSetFault> faults;
    for (int file = 0; file < kRomFiles; ++file)
        if (!contents.files[file].problem.empty())
            faults.push_back({romLeafName(kRomSet[file]), contents.files[file].problem});
    return faults;
}

}  // namespace

std::vector<quelvan::RomSetFault> quelvan::checkRomSet(const char* path) {
    const RomSource source = sourceOf(path);
    if (!source.fault.empty()) return {{"", source.fault}};
    if (source.archive) return checkArchive(path);
    const std::string folder(path);
    return checkFolder(!folder.empty() && folder.back() == '/' ? folder : folder + "/");
}

int tn_loadRoms(const char* baseDir) {
    startLoad();
    return finishLoad(loadFrom(baseDir));
}

int quelvan::loadRomsFromBytes(const RomSetBytes& files) {
    startLoad();
    return finishLoad(loadHanded(files));
}

int tn_loadChars(const char* name) {
    const Buffer rom = readRom(name, kCharRomBytes);
    if (!rom) return 0;
    uint8_t* pixels = new (std::nothrow) uint8_t[kCharPixels];
    if (!pixels) return fail("%s: out of memory", name);
    unpackNibbles(rom.get(), kCharRomBytes, pixels);
    replace(chars, pixels);
    return 1;
}

uint8_t* tn_merge64kRoms(const char* name1, const char* name2, const char* name3, const char* name4) {
    const char* names[4] = {name1, name2, name3, name4};
    Buffer roms[4];
    for (int k = 0; k < 4; ++k)
        if (!(roms[k] = readRom(names[k], kRomBytes))) return nullptr;
    uint8_t* pixels = new (std::nothrow) uint8_t[kMergedPixels];
    if (!pixels) {
        fail("%s: out of memory", name1);
        return nullptr;
    }
    for (int k = 0; k < 4; ++k) unpackNibbles(roms[k].get(), kRomBytes, pixels + k * kPixelsPerRom);
    return pixels;
}

std::string romShortfall(int64_t bytes, size_t size) {
    return std::to_string(bytes) + " bytes, expected " + std::to_string(size);
}

const char* tn_lastLoadError() { return lastError; }

const RomSetRecord& tn_romSetRecord() { return record; }

const std::string& romSetIdentity() { return record.identity; }

void tn_freeGraphics() {
    replace(chars, nullptr);
    replace(sprites, nullptr);
    replace(tiles[0], nullptr);
    replace(tiles[1], nullptr);
}
