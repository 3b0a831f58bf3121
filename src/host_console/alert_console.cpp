// Console alert: tests and tools must never block on a dialog.
#include <cstdio>

#include "host/alert.h"

int32_t BAlert::Go() {
    std::fprintf(stderr, "%s %s\n", title_.c_str(), text_.c_str());
    delete this;
    return 0;
}
