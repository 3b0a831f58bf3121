// Console alert: tests and tools must never block on a dialog.
#include <cstdio>

#include "platform/alert.h"

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width, alert_type type)
    : title_(title ? title : ""), text_(text ? text : ""),
      buttons_{button0 ? button0 : "", button1 ? button1 : "", button2 ? button2 : ""}, type_(type) {}

int32_t BAlert::Go() {
    std::fprintf(stderr, "%s %s\n", title_.c_str(), text_.c_str());
    delete this;
    return 0;
}
