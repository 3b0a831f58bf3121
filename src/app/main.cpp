// Quelvan: the application with its one window. Takes no options; the
// program's own path locates the roms/ directory beside it.
#include "app/application.h"
#include "app/window.h"

int main(int argc, char** argv) {
    auto* app = new TarnixApp();
    setProgramPath(argc > 0 ? argv[0] : "");
    app->Run();
    delete app;
    return 0;
}
