/* A first program for the board: a greeting on the text layer over a
 * scrolling lower background, in the colours of the pictures in art/.
 * Hold Button A to stop the scroll, Start to change the text's colour. */
#include <quelvan.h>

#include "chars_palette.h"
#include "lower_palette.h"

/* The tiles of art/tiles.png, left to right. */
enum { SEA, SAND, BRICK, GRASS };

/* Text palette 0 is Quelvan's frame-rate counter's: dark with yellow digits. */
#define TEXT_COUNTER 0
#define TEXT_WHITE 1
#define TEXT_GOLD 2

static const uint16_t counter_colours[2] = {0x113, 0xFF4};

static const char *const lines[] = {"HELLO, BOARD!", "A PROGRAM OF YOUR OWN", "EDIT MAIN.C AND MAKE"};

static void draw_ground(void)
{
    uint8_t column, row;
    for (row = 0; row < QV_TILE_ROWS; ++row)
        for (column = 0; column < QV_TILE_COLUMNS; ++column) {
            uint8_t tile = SEA;
            if (column == 0 || column == QV_TILE_COLUMNS - 1) tile = BRICK;
            else if (column == 1 || column == QV_TILE_COLUMNS - 2) tile = SAND;
            else if ((row & 7) == 3 && column > 4 && column < 9) tile = GRASS;
            qv_put_tile(QV_LOWER, column, row, tile, QV_LAYER_ATTR(0, 0));
        }
}

static void draw_text(uint8_t palette)
{
    uint8_t i;
    for (i = 0; i < 3; ++i) qv_put_text(3, 12 + 3 * i, lines[i], QV_TEXT_ATTR(palette, 0));
}

void main(void)
{
    uint16_t scroll = 0;
    uint8_t palette = TEXT_WHITE, start_before = 0;
    qv_set_colours(QV_TEXT_PALETTE(TEXT_COUNTER), counter_colours, 2);
    qv_set_colours(QV_TEXT_PALETTE(TEXT_WHITE), chars_palette, 3);
    qv_set_colours(QV_TEXT_PALETTE(TEXT_GOLD), chars_palette, 3);
    qv_set_colour(QV_TEXT_PALETTE(TEXT_GOLD) + 1, QV_RGB(15, 12, 3));
    qv_set_colours(QV_LAYER_PALETTE(0), lower_palette, sizeof lower_palette / sizeof lower_palette[0]);
    qv_clear_text();
    draw_ground();
    draw_text(palette);
    for (;;) {
        uint8_t start;
        qv_wait_frame();
        if (!(QV_HELD(QV_IN_BUTTONS) & QV_BUTTON_A)) scroll = (scroll + 1) & 511;
        qv_scroll_lower(scroll);
        start = QV_HELD(QV_IN_KEYS) & QV_START;
        if (start && !start_before) {
            palette = palette == TEXT_WHITE ? TEXT_GOLD : TEXT_WHITE;
            draw_text(palette);
        }
        start_before = start;
    }
}
