/*
 * Turns the viewer's columns and rows into text layer addresses, writes codes and attributes
 * there, and puts colours into palette RAM. Writers find their cells through text_cell, then step
 * 32 bytes per column or go through put_char. Coordinates are used as given, so callers must keep
 * them on the screen.
 */
#include "screen.h"

#include "hw.h"

static const char hex_digits[] = "0123456789ABCDEF";

uint8_t *text_cell(uint8_t column, uint8_t row)
{
    /* Column 0, row 0 gives offset 29 * 32 = 928; column 27, row 31 gives 2 * 32 + 31 = 95. */
    return TEXT_CODES + ((uint16_t)(29 - column) << 5) + row;
}

void put_char(uint8_t column, uint8_t row, uint8_t code, uint8_t attr)
{
    uint8_t *cell = text_cell(column, row);
    cell[0] = code;
    cell[TEXT_ATTR_OFFSET] = attr;
}

void put_text(uint8_t column, uint8_t row, const char *text, uint8_t attr)
{
    uint8_t *cell = text_cell(column, row);
    while (*text) {
        cell[0] = (uint8_t)*text++;
        cell[TEXT_ATTR_OFFSET] = attr;
        cell -= 32;
    }
}

void put_field(uint8_t column, uint8_t row, const char *text, uint8_t width, uint8_t attr)
{
    uint8_t *cell = text_cell(column, row);
    while (width--) {
        /* Once the text ends, the pointer stays on its terminator, so spaces cover whatever stood
           in the remaining cells. */
        cell[0] = *text ? (uint8_t)*text++ : ' ';
        cell[TEXT_ATTR_OFFSET] = attr;
        cell -= 32;
    }
}

void put_hex(uint8_t column, uint8_t row, uint16_t value, uint8_t digits, uint8_t attr)
{
    /* Starts at the rightmost digit because the low four bits come off first; 0x1234 in two digits
       shows 34. */
    uint8_t *cell = text_cell(column + digits - 1, row);
    while (digits--) {
        cell[0] = (uint8_t)hex_digits[value & 0x0F];
        cell[TEXT_ATTR_OFFSET] = attr;
        value >>= 4;
        cell += 32;
    }
}

void put_title(uint8_t column, uint8_t row, const char *text, uint8_t attr)
{
    while (*text) {
        /* Each character has four consecutive codes: 'A' (0x41) gives 0x21 * 4 = 0x84, hence 0x84
           to 0x87. */
        uint8_t code = (uint8_t)((*text++ - 0x20) << 2);
        put_char(column, row, code, attr);
        put_char(column + 1, row, code + 1, attr);
        put_char(column, row + 1, code + 2, attr);
        put_char(column + 1, row + 1, code + 3, attr);
        column += 2;
    }
}

void put_panel(uint8_t column, uint8_t row, uint8_t width, uint8_t height, uint8_t attr)
{
    uint8_t last_column = column + width - 1;
    uint8_t last_row = row + height - 1;
    uint8_t r, c;
    for (r = row; r <= last_row; ++r) {
        uint8_t left = PANEL_LEFT, middle = ' ', right = PANEL_RIGHT;
        if (r == row) {
            left = PANEL_TOP_LEFT, middle = PANEL_TOP, right = PANEL_TOP_RIGHT;
        } else if (r == last_row) {
            left = PANEL_BOTTOM_LEFT, middle = PANEL_BOTTOM, right = PANEL_BOTTOM_RIGHT;
        }
        put_char(column, r, left, attr);
        for (c = column + 1; c < last_column; ++c) put_char(c, r, middle, attr);
        put_char(last_column, r, right, attr);
    }
}

void clear_text(void)
{
    uint8_t *cell = TEXT_CODES;
    uint16_t n;
    for (n = 0; n < 0x800; ++n) *cell++ = 0;
}

void set_colour(uint16_t entry, uint16_t rgb)
{
    uint8_t *pair = PALETTE_RAM + (entry << 1);
    /* 0xEC8 is stored as 0x08, then 0xEC: blue first, red and green together. */
    pair[0] = (uint8_t)(rgb & 0x0F);
    pair[1] = (uint8_t)(rgb >> 4);
}

void set_colours(uint16_t first, const uint16_t *rgb, uint8_t count)
{
    uint8_t *pair = PALETTE_RAM + (first << 1);
    while (count--) {
        pair[0] = (uint8_t)(*rgb & 0x0F);
        pair[1] = (uint8_t)(*rgb++ >> 4);
        pair += 2;
    }
}
