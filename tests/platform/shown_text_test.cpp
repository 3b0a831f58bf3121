// Outside text as a message quotes it: escaped byte by byte, cut short.
#include <gtest/gtest.h>

#include <string>

#include "host/shown_text.h"

namespace {

TEST(ShownText, BytesOutsidePrintableAsciiAreEscapedAndALongTextIsCut) {
    struct Case {
        std::string text;
        // Counts bytes of the text, not characters of the quoted form: three ESC bytes with a
        // limit of 2 give two whole escapes and then the dots, while six letters with a limit of 6
        // are quoted without dots.
        size_t shown;
        const char* quoted;
    };
    const Case cases[] = {
        {"key:12", 64, "\"key:12\""},
        {std::string("a\0b", 3), 64, "\"a\\x00b\""},
        {"\x1b[2J\x07\t\x7f\xc3\xa9", 64, "\"\\x1b[2J\\x07\\x09\\x7f\\xc3\\xa9\""},
        {"abcdef", 6, "\"abcdef\""},
        {"abcdefg", 6, "\"abcdef\"..."},
        {"\x1b\x1b\x1b", 2, "\"\\x1b\\x1b\"..."},
        {"", 4, "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quelvan::quotedText(c.text, c.shown), c.quoted) << c.quoted;
}

}  // namespace
