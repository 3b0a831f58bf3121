// A modal message box with up to three buttons. Go() shows it, waits for a
// button and returns its index; the alert deletes itself, so it is always
// created with new and never touched after Go().
//
// Which Go() runs is chosen at link time: the console one
// (quelvan_host_console) writes the title and text as one line to standard
// error and returns 0 at once; the window program's (quelvan_qt) shows a
// real dialog.
#pragma once

#include <cstdint>
#include <string>

// Every button is as wide as usual; the width is taken and not used.
enum button_width { B_WIDTH_AS_USUAL };
enum alert_type { B_INFO_ALERT, B_WARNING_ALERT };

class BAlert {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
    int32_t Go();

private:
    ~BAlert() = default;
    std::string title_, text_, buttons_[3];
    alert_type type_;
};
