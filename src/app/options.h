// The window program's command line:
//
//   quelvan [--boot [SET]] [--scale N] [--fullscreen] [--turned] [--roms PATH] [--help] [--version]
//
// A SET after --boot (what a launcher's `--boot %f` passes) stands for
// --roms SET. Options of one dash (-platform xcb, -display :1, ...) are Qt's own and
// are left to it, with their values. Parsing happens before any window
// opens: --help and --version print and end the program with status 0, an
// unknown option or a bad value prints the usage on standard error and ends
// it with status 2. main hands what it parsed to the application, which
// hands it to the window.
#pragma once

#include <string>

struct LaunchOptions {
    bool boot = false;        // boot at start, as File > Boot
    int scale = 0;            // 1-8; 0: the stored one, or one that fits the screen
    bool fullScreen = false;  // start in full screen
    bool turned = false;      // the picture turned a quarter, as Emulation > Picture > Turned
    std::string roms;         // what holds roms/; empty: beside the program
};

constexpr int kMinScale = 1;
constexpr int kMaxScale = 8;

struct LaunchDecision {
    bool run = true;  // false: end now with `status` after printing `text`
    int status = 0;
    std::string text;  // to standard output when status is 0, else to standard error
};

LaunchDecision parseLaunchOptions(int argc, char** argv, LaunchOptions& options);
