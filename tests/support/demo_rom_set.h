// The demo ROM set the build writes under <build>/roms, loaded into the
// board for tests and benches that run real frames. tn_init prints its
// set-up lines on standard output; callers that care capture them.
#pragma once

#include <string>

#include "board/board.h"

// Loads the set and puts the machine at frame 0. An empty string on
// success, else why not. The graphics arrays in place before are dropped,
// not freed: a test scene (video_scene.h) points them at buffers of its
// own. Release the set's with tn_freeGraphics when done.
inline std::string loadDemoRomSet(const std::string& binaryDir) {
    chars = tiles[0] = tiles[1] = nullptr;
    tn_init((binaryDir + "/").c_str());
    if (!tn_romSetLoaded()) return "no demo ROM set in " + binaryDir + "/roms: " + tn_lastLoadError();
    tn_reset();
    return {};
}
