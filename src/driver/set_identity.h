// The identity of the loaded ROM set as save states record it: 16
// characters, the same for every load of the same fifteen files. A state
// made with one set is refused with another. The ROM loader provides the
// identity; this is the one place the save states take it from.
#pragma once

const char* stateSetIdentity();
