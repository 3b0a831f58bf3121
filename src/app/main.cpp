// Quelvan: the application with its one window. The command line is read
// before anything else (app/options.h); unless --roms names the ROM set,
// it is looked for as files/rom_location.h says.
#include <cstdio>

#include "app/debugger_seam.h"
#include "app/options.h"
#include "app/tarnix_app.h"
#include "debugger_qt/debugger_window.h"
#include "files/std_streams.h"
#include "gamepad_sdl/gamepad_sdl.h"
#include "host/gamepad.h"
#include "input_dialog_qt/input_dialog_qt.h"

int main(int argc, char** argv) {
    // Before the display connection can take descriptor 0 and the monitor
    // read it as commands.
    if (!platform::ensureStandardStreams()) {
        std::fprintf(stderr, "quelvan: cannot open /dev/null onto a closed standard stream\n");
        return 1;
    }
    // A message or the frame rate written to a pipe whose reader has gone,
    // or a picture or state past the file size limit, must not end the
    // session: the write fails and says so.
    platform::ignoreWriteSignals();
    LaunchOptions options;
    const LaunchDecision decision = parseLaunchOptions(argc, argv, options);
    if (!decision.run) {
        std::fputs(decision.text.c_str(), decision.status == 0 ? stdout : stderr);
        return decision.status;
    }
    // The start-up lines and the frame rate at quit show as they are written
    // even when standard output is a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::setCommandLine(argc, argv);
    // Controller > Joystick reads the host's game controllers through SDL.
    platform::setGamepadReader(platform::readSdlGamepad);
    platform::setGamepadNameReader(platform::sdlGamepadName);
    // Debug > Debugger opens the debugger window on Qt Widgets.
    quelvan::setDebuggerMaker(quelvan::makeQtDebuggerWindow);
    // Controller > Configure... opens the input dialog on Qt Widgets.
    quelvan::setInputDialogMaker(quelvan::makeQtInputDialog);
    auto* app = new TarnixApp(options, argc > 0 && argv[0] ? argv[0] : "");
    app->Run();
    delete app;
    return 0;
}
