// The alert's model, the same for every backend; each backend defines Go().
#include "host/alert.h"

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1, const char* button2,
               button_width, alert_type type)
    : title_(title ? title : ""),
      text_(text ? text : ""),
      buttons_{button0 ? button0 : "", button1 ? button1 : "", button2 ? button2 : ""},
      type_(type) {}
