/* Text on the upright screen, and colours.
 *
 * The monitor stands on its side: the board's picture reaches the viewer
 * turned a quarter turn clockwise, and only rows 16-239 of it are seen. The
 * viewer's screen is 28 text columns wide and 32 rows high; its column c is
 * the text layer's cell row 29 - c and its row r the cell column r, so a
 * line of text runs backwards through the cell rows. Callers here think in
 * the viewer's columns and rows only. The character ROM holds its glyphs
 * already turned to match. */
#ifndef DEMO_SCREEN_H
#define DEMO_SCREEN_H

#include <stdint.h>

#define SCREEN_COLUMNS 28
#define SCREEN_ROWS 32

/* Character banks of the demo's character ROM. */
#define CHARS_FONT 0   /* the font on transparent ground */
#define CHARS_PANEL 1  /* the font on the panel, and the panel frame */
#define CHARS_SYMBOLS 2
#define CHARS_TITLE 3  /* letters at twice the size, 2 x 2 cells each */

#define PANEL_TOP_LEFT 0x01
#define PANEL_TOP 0x02
#define PANEL_TOP_RIGHT 0x03
#define PANEL_LEFT 0x04
#define PANEL_RIGHT 0x05
#define PANEL_BOTTOM_LEFT 0x06
#define PANEL_BOTTOM 0x07
#define PANEL_BOTTOM_RIGHT 0x08
#define SYMBOL_MARKER 0x01

/* The code byte of a cell; its attribute is TEXT_ATTR_OFFSET further on,
 * and the next cell to the right is 32 bytes lower. */
uint8_t *text_cell(uint8_t column, uint8_t row);

void put_char(uint8_t column, uint8_t row, uint8_t code, uint8_t attr);
void put_text(uint8_t column, uint8_t row, const char *text, uint8_t attr);
/* At most width characters of text, padded with spaces to width. */
void put_field(uint8_t column, uint8_t row, const char *text, uint8_t width, uint8_t attr);
void put_hex(uint8_t column, uint8_t row, uint16_t value, uint8_t digits, uint8_t attr);
void put_title(uint8_t column, uint8_t row, const char *text, uint8_t attr);
/* A panel of the given outer size, its inside blank. */
void put_panel(uint8_t column, uint8_t row, uint8_t width, uint8_t height, uint8_t attr);
void clear_text(void);

/* A colour given as 0x0RGB, four bits a channel. */
void set_colour(uint16_t entry, uint16_t rgb);
void set_colours(uint16_t first, const uint16_t *rgb, uint8_t count);

#endif
