#include "driver/set_identity.h"

// Until the ROM loader computes an identity from the set's files, every set
// shares this one.
const char* stateSetIdentity() { return "0000000000000000"; }
