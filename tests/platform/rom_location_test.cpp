// Where the ROM set is looked for without --roms: the order of the places,
// what counts as holding a set, the places taken from the environment, and
// the line Rom info shows.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/rom_location.h"

namespace fs = std::filesystem;
using quelvan::RomPlace;

namespace {

// A fresh temporary folder with the places in it, removed at the end.
struct Tree {
    Tree() {
        std::string pattern = (fs::temp_directory_path() / "quelvan_romloc_XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        root = pattern;
        places.programFolder = root + "/bin";
        places.userFolder = root + "/data/quelvan";
        places.installedDemo = root + "/share/quelvan/demo-roms.zip";
        fs::create_directories(places.programFolder);
        fs::create_directories(places.userFolder);
        fs::create_directories(root + "/share/quelvan");
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
    quelvan::RomSearchPlaces places;
};

void makeFile(const std::string& path) { std::ofstream(path) << "PK"; }

// Which places hold something, and of what kind.
enum What { kNothing, kFolder, kFile };

struct Case {
    const char* label;
    What beside;       // bin/roms
    What userFolder;   // data/quelvan/roms
    What userArchive;  // data/quelvan/roms.zip
    What demo;         // share/quelvan/demo-roms.zip
    RomPlace taken;
    const char* path;  // below the tree's root
};

void make(What what, const std::string& path) {
    if (what == kFolder) fs::create_directories(path);
    if (what == kFile) makeFile(path);
}

class Environment : public ::testing::Test {
protected:
    void SetUp() override {
        saveVariable("HOME", home);
        saveVariable("XDG_DATA_HOME", dataHome);
    }
    void TearDown() override {
        restore("HOME", home);
        restore("XDG_DATA_HOME", dataHome);
    }

private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void saveVariable(const char* name, Saved& saved) {
        const char* value = getenv(name);
        saved.set = value != nullptr;
        if (value) saved.value = value;
    }
    static void restore(const char* name, const Saved& saved) {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }
    Saved home, dataHome;
};

}  // namespace

TEST(RomLocation, TheFirstPlaceHoldingSomethingIsTaken) {
    const Case cases[] = {
        {"all four", kFolder, kFolder, kFile, kFile, RomPlace::kBesideProgram, "/bin/"},
        {"the user's folder and archive", kNothing, kFolder, kFile, kFile, RomPlace::kUserFolder, "/data/quelvan/"},
        {"the user's archive", kNothing, kNothing, kFile, kFile, RomPlace::kUserArchive, "/data/quelvan/roms.zip"},
        {"the demo alone", kNothing, kNothing, kNothing, kFile, RomPlace::kInstalledDemo,
         "/share/quelvan/demo-roms.zip"},
        {"nothing", kNothing, kNothing, kNothing, kNothing, RomPlace::kNowhere, "/bin/"},
        // A file named roms is no folder of ROMs, a folder named roms.zip no
        // archive: passed over.
        {"a file named roms", kFile, kFile, kNothing, kFile, RomPlace::kInstalledDemo, "/share/quelvan/demo-roms.zip"},
        {"a folder named roms.zip", kNothing, kNothing, kFolder, kNothing, RomPlace::kNowhere, "/bin/"},
        // The first place is taken even when its set is damaged (here,
        // empty): the load then says what is wrong with the user's set.
        {"an empty roms/ of the user's", kNothing, kFolder, kNothing, kFile, RomPlace::kUserFolder, "/data/quelvan/"},
    };
    for (const Case& c : cases) {
        Tree tree;
        make(c.beside, tree.places.programFolder + "/roms");
        make(c.userFolder, tree.places.userFolder + "/roms");
        make(c.userArchive, tree.places.userFolder + "/roms.zip");
        make(c.demo, tree.places.installedDemo);
        const quelvan::RomLocation found = quelvan::findRomSet(tree.places);
        EXPECT_EQ(found.place, c.taken) << c.label;
        EXPECT_EQ(found.path, tree.root + c.path) << c.label;
    }
}

TEST(RomLocation, EmptyPlacesAreNotSearched) {
    Tree tree;
    make(kFolder, tree.root + "/roms");  // what a place "" + "/roms" would name
    quelvan::RomSearchPlaces places;
    places.programFolder = tree.root + "/bin/";
    const quelvan::RomLocation found = quelvan::findRomSet(places);
    EXPECT_EQ(found.place, RomPlace::kNowhere);
    EXPECT_EQ(found.path, tree.root + "/bin/");
}

TEST_F(Environment, ThePlacesComeFromTheDataFolderAndTheProgramsFolder) {
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_DATA_HOME", "/elsewhere/data", 1);
    const quelvan::RomSearchPlaces places = quelvan::romSearchPlaces("/opt/q/bin");
    EXPECT_EQ(places.programFolder, "/opt/q/bin");
    EXPECT_EQ(places.userFolder, "/elsewhere/data/quelvan");
    EXPECT_EQ(places.installedDemo, fs::path("/opt/q/bin/" QUELVAN_DEMO_FROM_BINDIR).lexically_normal().string());
    EXPECT_EQ(places.installedDemo.find(".."), std::string::npos) << places.installedDemo;

    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(quelvan::romSearchPlaces("/opt/q/bin").userFolder, "/home/someone/.local/share/quelvan");
    // No folder given: the one this test program runs from, as for a
    // program started through PATH.
    const quelvan::RomSearchPlaces own = quelvan::romSearchPlaces("");
    EXPECT_FALSE(own.programFolder.empty());
    EXPECT_EQ(own.programFolder, quelvan::runningProgramFolder());
    EXPECT_TRUE(fs::exists(own.programFolder + "/" + fs::path(fs::read_symlink("/proc/self/exe")).filename().string()));
}

TEST(RomLocation, TheLineNamesThePathAndThePlace) {
    quelvan::RomSearchPlaces places;
    places.programFolder = "/usr/bin";
    places.userFolder = "/h/.local/share/quelvan";
    places.installedDemo = "/usr/share/quelvan/demo-roms.zip";
    const struct {
        quelvan::RomLocation location;
        std::string line;
    } cases[] = {
        {{RomPlace::kBesideProgram, "/usr/bin/"}, "Set from: /usr/bin/roms/ (beside the program)"},
        {{RomPlace::kUserFolder, "/h/.local/share/quelvan/"},
         "Set from: /h/.local/share/quelvan/roms/ (the user's data folder)"},
        {{RomPlace::kUserArchive, "/h/.local/share/quelvan/roms.zip"},
         "Set from: /h/.local/share/quelvan/roms.zip (the user's data folder)"},
        {{RomPlace::kInstalledDemo, "/usr/share/quelvan/demo-roms.zip"},
         "Set from: /usr/share/quelvan/demo-roms.zip (the installed demo set)"},
        {{RomPlace::kNowhere, "/usr/bin/"},
         "Set from: none found; looked for /usr/bin/roms/, /h/.local/share/quelvan/roms/, "
         "/h/.local/share/quelvan/roms.zip, /usr/share/quelvan/demo-roms.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(quelvan::romLocationLine(c.location, places), c.line);
}
