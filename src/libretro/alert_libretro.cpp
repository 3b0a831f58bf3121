// The alert of the libretro core: silent. A ROM set that does not load is
// reported by retro_load_game through the front end's log and on its
// screen, naming the file; the board's own alert would only say it again
// ("FATAL ERROR!!! ROM LOAD ERROR"), and a core must never wait for a user.
#include "host/alert.h"

int32_t BAlert::Go() {
    delete this;
    return 0;
}
