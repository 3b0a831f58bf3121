/*
 * Reads the command line from left to right into a LaunchOptions and answers with a
 * LaunchDecision. Nothing is printed here: the answer carries the text and the exit status. The
 * first --help, --version or bad argument settles the answer at once, so what follows it is not
 * looked at and the options may be left half filled.
 */
#include "app/options.h"

#include <cstring>
#include <string_view>

#include "app/app_settings.h"
#include "core/version.h"

namespace {

constexpr char kUsage[] =
    "usage: quelvan [--boot [SET]] [--scale N] [--fullscreen] [--turned] [--roms PATH] [--help] [--version]\n"
    "  --boot [SET]   boot the ROM set at start, as File > Boot; SET, a zip archive\n"
    "                 or a directory holding roms/, is the same as --roms SET\n"
    "  --scale N      show the picture N times its size, N from 1 to 8\n"
    "  --fullscreen   start in full screen (F11 toggles it, Esc leaves it)\n"
    "  --turned       show the picture turned a quarter, for a monitor on its side\n"
    "  --roms PATH    the directory that holds roms/, or a zip archive of the set\n"
    "                 (default: the first that holds one of roms/ beside the program,\n"
    "                 $XDG_DATA_HOME/quelvan/roms/ or roms.zip there, the installed demo set)\n"
    "  --help         print this and exit\n"
    "  --version      print the version and exit\n"
    "Qt's own options (-platform NAME, -display DISPLAY, ...) are passed to Qt.\n";
constexpr char kVersion[] = "Quelvan v" QUELVAN_VERSION "\n";

// Qt's options that take the next argument as their value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "-platform",        "-platformpluginpath",
    "-platformtheme",   "-plugin",
    "-qwindowgeometry", "-qwindowtitle",
    "-qwindowicon",     "-display",
    "-geometry",        "-style",
    "-stylesheet",      "-session",
    "-title",           "-name",
};

// Matches the whole argument. An option that takes a value but is missing from the list has that
// value read as an argument of its own: in -foo bar, -foo is passed over and bar is refused as
// unknown.
bool isQtOptionWithValue(std::string_view arg) {
    for (std::string_view option : kQtOptionsWithValue)
        if (arg == option) return true;
    return false;
}

LaunchDecision refuse(const std::string& why) { return {false, 2, "quelvan: " + why + "\n" + kUsage}; }

bool readScale(std::string_view text, int& scale) { return parseIntegerIn(text, kMinScale, kMaxScale, scale); }

}  // namespace

LaunchDecision parseLaunchOptions(int argc, char** argv, LaunchOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") return {false, 0, kUsage};
        if (arg == "--version") return {false, 0, kVersion};
        // The next argument counts as SET only if it is not empty and has no leading dash, so
        // --boot --turned boots without one. SET and --roms fill the same field; the later one
        // wins.
        if (arg == "--boot") {
            options.boot = true;
            // `quelvan --boot %f`: the launcher's file is the set to boot.
            if (hasValue && argv[i + 1][0] != 0 && argv[i + 1][0] != '-') options.roms = argv[++i];
        } else if (arg == "--fullscreen") {
            options.fullScreen = true;
        } else if (arg == "--turned") {
            options.turned = true;
        } else if (arg == "--scale") {
            if (!hasValue) return refuse("--scale wants a number from 1 to 8");
            // The index moves on inside the test, so argv[i] in the message is already the value.
            if (!readScale(argv[++i], options.scale))
                return refuse("--scale wants a number from 1 to 8, not '" + std::string(argv[i]) + "'");
        } else if (arg == "--roms") {
            if (!hasValue || argv[i + 1][0] == 0) return refuse("--roms wants a path");
            options.roms = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
            // With such an option last, the index passes argc and the loop ends.
            if (isQtOptionWithValue(arg)) ++i;  // Qt's, with its value
        } else {
            return refuse("unknown option '" + std::string(arg) + "'");
        }
    }
    return {};
}
