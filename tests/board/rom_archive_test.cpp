// Loading the ROM set from a zip archive: the archives are written here with
// libzip from the board tests' patterns, then damaged where a case needs it.
// A good archive loads exactly what the loose set loads; every bad form is
// refused with one line naming the archive and the file, and loads nothing.
#include <sys/stat.h>
#include <zip.h>

#include "board/rom_archive.h"
#include "board/rom_check.h"
#include "board/rom_info.h"
#include "board_fixture.h"

namespace board_test {
namespace {

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::string leafOf(int file) { return std::string(kRomSet[file].name).substr(5); }  // after "roms/"

std::vector<Entry> wholeSet() {
    std::vector<Entry> entries;
    for (int file = 0; file < 15; ++file) entries.push_back({leafOf(file), romImage(file, kRomSet[file].size)});
    return entries;
}

enum class Method { kDeflate, kStore };

// Writes `entries` to `path`; a password encrypts every entry.
void writeArchive(const std::string& path, const std::vector<Entry>& entries, Method method = Method::kDeflate,
                  const char* password = nullptr) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "zip_open " << error;
    for (const Entry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        zip_set_file_compression(archive, zip_uint64_t(index), method == Method::kStore ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
        if (password) {
            ASSERT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

uint32_t get32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// Offsets of a field in the two headers that describe an entry, so that
// libzip's consistency check sees them agree.
struct Field {
    size_t local, central;
};
constexpr Field kCrcField{14, 16};
constexpr Field kSizeField{22, 24};  // uncompressed size
constexpr size_t kLocalNameAt = 30, kCentralNameAt = 46;
constexpr size_t kCentralLocalOffsetAt = 42;  // where the entry's local header is

// The start of the central header of the entry `name`.
size_t centralHeaderOf(const std::vector<uint8_t>& bytes, const std::string& name) {
    for (size_t at = kCentralNameAt; at + name.size() <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, name.data(), name.size()) == 0 &&
            std::memcmp(&bytes[at - kCentralNameAt], "PK\1\2", 4) == 0)
            return at - kCentralNameAt;
    return 0;
}

// Renames every entry called `from` to `to` (of the same length) in both
// its headers: libzip writes no two entries of one name, but a zip may hold them.
void renameEntries(const std::string& path, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::vector<uint8_t> bytes = readBytes(path);
    int renamed = 0;
    for (size_t at = 0; at + from.size() <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, from.data(), from.size()) == 0) {
            std::memcpy(bytes.data() + at, to.data(), to.size());
            ++renamed;
        }
    ASSERT_EQ(renamed, 2) << from;
    writeFile(path, bytes);
}

// Rewrites `field` of the entry `name` in both its headers.
void patchHeaders(const std::string& path, const std::string& name, Field field, uint32_t (*change)(uint32_t)) {
    std::vector<uint8_t> bytes = readBytes(path);
    int patched = 0;
    for (size_t at = 0; at + name.size() <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, name.data(), name.size()) != 0) continue;
        if (at >= kLocalNameAt && std::memcmp(&bytes[at - kLocalNameAt], "PK\3\4", 4) == 0) {
            put32(bytes, at - kLocalNameAt + field.local, change(get32(bytes, at - kLocalNameAt + field.local)));
            ++patched;
        }
        if (at >= kCentralNameAt && std::memcmp(&bytes[at - kCentralNameAt], "PK\1\2", 4) == 0) {
            put32(bytes, at - kCentralNameAt + field.central,
                  change(get32(bytes, at - kCentralNameAt + field.central)));
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2) << name;
    writeFile(path, bytes);
}

enum class Form {
    kGood,
    kLowerCaseInAFolder,
    kExtraEntries,
    kNotAZip,
    kEmptyFile,
    kTruncated,
    kBadCrc,
    kEncrypted,
    kDuplicate,
    kCaseClash,
    kExactDuplicate,
    kPastTheEnd,
    kShortEntry,
    kLongerEntry,
    kMissing,
    kInflatesHuge,
};

struct ArchiveCase {
    const char* label;
    Form form;
    const char* reason;  // after "<archive>: "; empty when it loads
};

constexpr int kVictim = kFirstUpperTile + 2;  // QV12-2NB.ROM
constexpr size_t kHugeBytes = size_t(16) << 20;

void makeArchive(const std::string& path, Form form) {
    std::vector<Entry> entries = wholeSet();
    Entry& victim = entries[kVictim];
    switch (form) {
    case Form::kGood:
        break;
    case Form::kLowerCaseInAFolder:
        for (Entry& entry : entries) {
            std::transform(entry.name.begin(), entry.name.end(), entry.name.begin(), ::tolower);
            entry.name = "set/" + entry.name;
        }
        break;
    case Form::kExtraEntries:
        entries.push_back({"readme.txt", {'h', 'i'}});
        break;
    case Form::kNotAZip:
        return writeFile(path, std::vector<uint8_t>(1000, 'x'));
    case Form::kEmptyFile:
        return writeFile(path, {});
    case Form::kTruncated: {
        writeArchive(path, entries);
        std::vector<uint8_t> bytes = readBytes(path);
        bytes.resize(bytes.size() / 2);
        return writeFile(path, bytes);
    }
    case Form::kBadCrc:
        writeArchive(path, entries, Method::kStore);
        return patchHeaders(path, victim.name, kCrcField, [](uint32_t crc) { return crc ^ 1u; });
    case Form::kEncrypted:
        return writeArchive(path, entries, Method::kDeflate, "secret");
    case Form::kDuplicate:
        entries.push_back({"more/" + victim.name, victim.bytes});
        break;
    case Form::kCaseClash: {
        // Another file of the name in lower case: neither is the one meant.
        std::string lower = victim.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        std::vector<uint8_t> other = victim.bytes;
        other[0] ^= 0xFF;
        entries.push_back({lower, other});
        break;
    }
    case Form::kExactDuplicate: {
        std::string standIn = victim.name;
        standIn.back() = '_';
        entries.push_back({standIn, victim.bytes});
        writeArchive(path, entries);
        return renameEntries(path, standIn, victim.name);
    }
    case Form::kPastTheEnd: {
        // The central directory is whole; the victim's local header is said
        // to lie beyond the last byte.
        writeArchive(path, entries);
        std::vector<uint8_t> bytes = readBytes(path);
        const size_t central = centralHeaderOf(bytes, victim.name);
        ASSERT_NE(central, 0u);
        put32(bytes, central + kCentralLocalOffsetAt, uint32_t(bytes.size() + 1000));
        return writeFile(path, bytes);
    }
    case Form::kShortEntry:
        victim.bytes.resize(32768);
        break;
    case Form::kLongerEntry:
        victim.bytes.push_back(0);
        break;
    case Form::kMissing:
        entries.erase(entries.begin() + kVictim);
        break;
    case Form::kInflatesHuge:
        // 16 MiB of zeros deflate to some 16 KB; the headers then claim the
        // 65536 bytes of a ROM.
        victim.bytes.assign(kHugeBytes, 0);
        writeArchive(path, entries);
        return patchHeaders(path, victim.name, kSizeField, [](uint32_t) { return uint32_t(65536); });
    }
    writeArchive(path, entries);
}

class RomArchive : public testing::TestWithParam<ArchiveCase> {
protected:
    void SetUp() override { resetBoardState(); }
    void TearDown() override {
        tn_freeGraphics();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    RomSetDir roms_;
    const std::string path_ = roms_.base() + "set.zip";
};

// What a load left, to compare a loose and an archived load with.
std::vector<uint8_t> loadedState() {
    constexpr size_t kMergedPixels = 4 * 131072;
    std::vector<uint8_t> state(std::begin(main_ram), std::end(main_ram));
    state.insert(state.end(), std::begin(bank_rom), std::end(bank_rom));
    state.insert(state.end(), chars, chars + 65536);
    for (const uint8_t* array : {sprites, tiles[0], tiles[1]}) state.insert(state.end(), array, array + kMergedPixels);
    return state;
}

bool nothingLoaded() {
    const bool memoryUntouched = std::all_of(main_ram, main_ram + 65536, [](uint8_t b) { return b == kRamSentinel; }) &&
                                 std::all_of(bank_rom, bank_rom + 65536, [](uint8_t b) { return b == kRamSentinel; });
    return memoryUntouched && !chars && !sprites && !tiles[0] && !tiles[1];
}

TEST_P(RomArchive, LoadsAsTheLooseSetOrIsRefusedWithItsReason) {
    const ArchiveCase& c = GetParam();
    makeArchive(path_, c.form);
    if (HasFatalFailure()) return;
    // A check beforehand finds what the load refuses first (and, of an
    // archive whose every entry is encrypted, the others as well).
    const std::string checked = faultLines(quelvan::checkRomSet(path_.c_str()));
    EXPECT_EQ(checked.substr(0, checked.find('\n')), c.reason);
    const int loaded = tn_loadRoms(path_.c_str());
    if (*c.reason == 0) {
        ASSERT_EQ(loaded, 1) << tn_lastLoadError();
        const std::vector<uint8_t> archived = loadedState();
        resetBoardState();
        ASSERT_EQ(tn_loadRoms(roms_.base().c_str()), 1) << tn_lastLoadError();
        EXPECT_TRUE(archived == loadedState()) << "the archive loaded other bytes than the loose set";
        return;
    }
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(tn_lastLoadError(), path_ + ": " + c.reason);
    EXPECT_TRUE(nothingLoaded());
    EXPECT_FALSE(tn_romSetRecord().loaded);
}

const ArchiveCase kArchiveCases[] = {
    {"good", Form::kGood, ""},
    {"lower_case_in_a_folder", Form::kLowerCaseInAFolder, ""},
    {"other_entries_ignored", Form::kExtraEntries, ""},
    {"not_a_zip", Form::kNotAZip, "not a zip archive"},
    {"empty_file", Form::kEmptyFile, "not a zip archive"},
    {"truncated", Form::kTruncated, "truncated zip archive (its central directory is missing)"},
    {"bad_crc", Form::kBadCrc, "QV12-2NB.ROM: the stored CRC does not match the data"},
    {"encrypted", Form::kEncrypted, "QV04-5S.ROM: encrypted entry"},
    {"duplicate", Form::kDuplicate, "QV12-2NB.ROM: two entries in the archive: QV12-2NB.ROM and more/QV12-2NB.ROM"},
    {"case_clash", Form::kCaseClash, "QV12-2NB.ROM: two entries in the archive: QV12-2NB.ROM and qv12-2nb.rom"},
    // libzip's own words were "File already exists", as if of the disk.
    {"exact_duplicate", Form::kExactDuplicate, "two entries named QV12-2NB.ROM"},
    // The central directory is there: not "truncated ... missing".
    {"offset_past_the_end", Form::kPastTheEnd,
     "damaged zip archive (entry QV12-2NB.ROM runs past the end of the file)"},
    {"short_entry", Form::kShortEntry, "QV12-2NB.ROM: 32768 bytes, expected 65536"},
    {"longer_entry", Form::kLongerEntry, "QV12-2NB.ROM: 65537 bytes, expected 65536"},
    {"missing", Form::kMissing, "QV12-2NB.ROM: not in the archive"},
    {"inflates_huge", Form::kInflatesHuge, "QV12-2NB.ROM: inflates to more than the 65536 bytes it claims"},
};

INSTANTIATE_TEST_SUITE_P(Forms, RomArchive, testing::ValuesIn(kArchiveCases),
                         [](const testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.label); });

// The reader never holds more of an entry than the bytes used and one more,
// whatever the entry inflates to.
TEST(RomArchiveReader, StopsOneByteAfterWhatItUses) {
    const RomSetDir roms;
    const std::string path = roms.base() + "huge.zip";
    makeArchive(path, Form::kInflatesHuge);
    const RomArchiveContents contents = readRomArchive(path.c_str());
    EXPECT_EQ(contents.files[kVictim].bytes.capacity(), 0u);
    EXPECT_EQ(contents.files[kVictim].problem, "inflates to more than the 65536 bytes it claims");
    EXPECT_TRUE(contents.files[kVictim - 1].problem.empty());
    EXPECT_FALSE(contents.good());
}

// The check names every bad file of the archive, where the load names the first.
TEST(RomArchiveCheck, NamesEveryBadFile) {
    const RomSetDir roms;
    const std::string path = roms.base() + "two-bad.zip";
    std::vector<Entry> entries = wholeSet();
    entries[kChars].bytes.resize(1000);
    entries.erase(entries.begin() + kVictim);
    writeArchive(path, entries);
    EXPECT_EQ(faultLines(quelvan::checkRomSet(path.c_str())),
              "QV02-3H.ROM: 1000 bytes, expected 32768\nQV12-2NB.ROM: not in the archive");
}

TEST(RomArchiveLoad, AFailedArchiveLeavesNoGraphicsOfTheSetBefore) {
    resetBoardState();
    const RomSetDir roms;
    ASSERT_EQ(tn_loadRoms(roms.base().c_str()), 1);
    const std::string path = roms.base() + "bad.zip";
    makeArchive(path, Form::kMissing);
    EXPECT_EQ(tn_loadRoms(path.c_str()), 0);
    EXPECT_FALSE(tn_romSetLoaded());
    EXPECT_TRUE(!chars && !sprites && !tiles[0] && !tiles[1]);
    tn_freeGraphics();
}

TEST(RomArchiveLoad, APathThatIsNeitherFailsNamingIt) {
    resetBoardState();
    EXPECT_EQ(tn_loadRoms("/nowhere/set.zip"), 0);
    EXPECT_STREQ(tn_lastLoadError(), "/nowhere/set.zip: No such file or directory");
}

// Neither a folder nor a regular file: said so, instead of the first ROM's
// path under it being "Not a directory". A FIFO is never opened.
TEST(RomArchiveLoad, APathThatIsNeitherAFolderNorAFileSaysWhatItIs) {
    const RomSetDir roms;
    const std::string fifo = roms.base() + "set.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path, error;
    } cases[] = {
        {fifo, fifo + ": a FIFO, neither a folder holding roms/ nor a zip archive"},
        {"/dev/zero", "/dev/zero: a device, neither a folder holding roms/ nor a zip archive"},
    };
    for (const auto& c : cases) {
        resetBoardState();
        EXPECT_EQ(tn_loadRoms(c.path.c_str()), 0) << c.path;
        EXPECT_EQ(tn_lastLoadError(), c.error);
        EXPECT_TRUE(nothingLoaded()) << c.path;
    }
    std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace board_test
