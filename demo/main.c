/* The demo program: a title, live readings of the inputs and the scroll
 * registers, a marker moved with the arrows, the pages of the banked ROM on
 * a panel, over two scrolling background layers, with colours animated.
 *
 * Keys: arrows move the marker; 1 and 2 step the upper and lower layer's
 * speed; 3 changes the colour scheme; 4 switches the sky's tile bank; Space
 * and Left alt show the next and previous page.
 *
 * The work of a frame is done right after the frame interrupt, and the CPU
 * then halts until the next one. */
#include <stdint.h>

#include "hw.h"
#include "pages.h"
#include "scenery.h"
#include "screen.h"

/* Text palettes. 0 is the emulator's frame-rate counter: the program never
 * draws a character with it, so its pen 0 keeps its colour. The others
 * share pen 2 (shadow), 3 (panel) and 4 (panel frame). */
#define FPS_PALETTE 0
#define WHITE 1
#define TITLE 2
#define YELLOW 3
#define GREEN 4
#define RED 5
#define MARKER 6
#define CYAN 7
#define TEXT_PALETTES 8

#define MARKER_TOP 9
#define MARKER_BOTTOM 18
#define REPEAT_FRAMES 4

/* Counted by the frame interrupt (the kit's crt0.s). */
extern volatile uint8_t qv_frame_ticks;

static const uint16_t text_colours[TEXT_PALETTES][5] = {
    {0x113, 0xFF4, 0x000, 0x125, 0x8AF},
    {0x000, 0xFFF, 0x000, 0x125, 0x8AF},
    {0x000, 0xFFF, 0x210, 0x125, 0x8AF},
    {0x000, 0xFE3, 0x000, 0x125, 0x8AF},
    {0x000, 0x6F6, 0x000, 0x125, 0x8AF},
    {0x000, 0xF55, 0x000, 0x125, 0x8AF},
    {0x000, 0xFFF, 0x000, 0xF80, 0x8AF},
    {0x000, 0x6EF, 0x000, 0x125, 0x8AF},
};

/* The title's four row pens run through this cycle of golds and reds. */
static const uint16_t title_cycle[8] = {0xFF6, 0xFD3, 0xFA2, 0xF72, 0xE42, 0xF72, 0xFA2, 0xFD3};
static const uint16_t marker_blink[2] = {0xFFF, 0xF33};

static uint8_t frame_digits[6];  /* decimal, most significant first */
static uint8_t seen_ticks;
static uint8_t held_keys, held_buttons, held_stick;
static uint8_t marker_column = 13, marker_row = 14;
static uint8_t marker_delay;
static uint8_t page;
static uint8_t title_phase;
static uint8_t frames;  /* processed frames, modulo 256 */

static void wait_frame(void)
{
    while (qv_frame_ticks == seen_ticks) __asm__("halt");
    seen_ticks = qv_frame_ticks;
}

static void count_frame(void)
{
    uint8_t i = 6;
    while (i--) {
        if (++frame_digits[i] < 10) return;
        frame_digits[i] = 0;
    }
}

static void show_frame_count(void)
{
    uint8_t *cell = text_cell(7, 5);
    uint8_t i;
    for (i = 0; i < 6; ++i) {
        cell[0] = (uint8_t)('0' + frame_digits[i]);
        cell[TEXT_ATTR_OFFSET] = TEXT_ATTR(YELLOW, CHARS_FONT);
        cell -= 32;
    }
}

static void animate_text_colours(void)
{
    uint16_t rows[4];
    uint8_t i;
    for (i = 0; i < 4; ++i) rows[i] = title_cycle[(title_phase + i) & 7];
    set_colours(TEXT_PALETTE(TITLE) + 4, rows, 4);
    set_colour(TEXT_PALETTE(MARKER) + 1, marker_blink[(title_phase >> 2) & 1]);
    title_phase = (title_phase + 1) & 7;
}

static void draw_static_text(void)
{
    put_text(16, 0, "FPS", TEXT_ATTR(CYAN, CHARS_FONT));
    put_title(7, 1, "QUELVAN", TEXT_ATTR(TITLE, CHARS_TITLE));
    put_text(7, 3, "Z80 BOARD DEMO", TEXT_ATTR(CYAN, CHARS_FONT));
    put_text(1, 5, "FRAME", TEXT_ATTR(WHITE, CHARS_FONT));
    put_text(1, 6, "F801    F803    F805", TEXT_ATTR(WHITE, CHARS_FONT));
    put_text(1, 7, "UPPER     +   LOWER     +", TEXT_ATTR(WHITE, CHARS_FONT));
    put_text(1, 8, "COLOURS       SKY BANK", TEXT_ATTR(WHITE, CHARS_FONT));
    put_text(1, 19, "KEYS: ARROWS 1-4 SPACE ALT", TEXT_ATTR(WHITE, CHARS_FONT));
}

static void show_readings(void)
{
    put_hex(6, 6, PORT_BUTTONS, 2, TEXT_ATTR(YELLOW, CHARS_FONT));
    put_hex(14, 6, PORT_STICK, 2, TEXT_ATTR(YELLOW, CHARS_FONT));
    put_hex(22, 6, PORT_KEYS, 2, TEXT_ATTR(YELLOW, CHARS_FONT));
    put_hex(7, 7, scroll_value(&upper_motion), 3, TEXT_ATTR(YELLOW, CHARS_FONT));
    put_hex(12, 7, upper_motion.speed, 1, TEXT_ATTR(YELLOW, CHARS_FONT));
    put_hex(21, 7, scroll_value(&lower_motion), 3, TEXT_ATTR(YELLOW, CHARS_FONT));
    put_hex(26, 7, lower_motion.speed, 1, TEXT_ATTR(YELLOW, CHARS_FONT));
    put_text(9, 8, scheme_name(scheme), TEXT_ATTR(YELLOW, CHARS_FONT));
    put_hex(24, 8, sky_bank, 1, TEXT_ATTR(YELLOW, CHARS_FONT));
}

static void next_speed(struct layer_motion *motion)
{
    motion->speed = (motion->speed + 1) & (SPEED_COUNT - 1);
}

/* Keys act once per press; the arrows also repeat while held. */
static void handle_input(void)
{
    uint8_t keys = PORT_KEYS & 0x0F;
    uint8_t buttons = PORT_BUTTONS & 0x03;
    uint8_t stick = PORT_STICK & 0x0F;
    uint8_t pressed = keys & (uint8_t)~held_keys;
    uint8_t pushed = buttons & (uint8_t)~held_buttons;
    uint8_t moved = stick & (uint8_t)~held_stick;
    uint8_t column = marker_column, row = marker_row;

    held_keys = keys;
    held_buttons = buttons;
    held_stick = stick;

    if (pressed & KEY_1) next_speed(&upper_motion);
    if (pressed & KEY_2) next_speed(&lower_motion);
    if (pressed & KEY_3) scenery_set_scheme((scheme + 1) & (SCHEME_COUNT - 1));
    if (pressed & KEY_4) scenery_set_sky_bank(sky_bank ^ 1);
    if (pushed & BUTTON_SPACE) show_page(page = (page + 1) & (BANK_COUNT - 1));
    if (pushed & BUTTON_LEFT_ALT) show_page(page = (page - 1) & (BANK_COUNT - 1));

    if (moved) {
        marker_delay = REPEAT_FRAMES;
    } else if (stick && --marker_delay == 0) {
        marker_delay = REPEAT_FRAMES;
        moved = stick;
    }
    if ((moved & STICK_LEFT) && column > 0) --column;
    if ((moved & STICK_RIGHT) && column < SCREEN_COLUMNS - 1) ++column;
    if ((moved & STICK_UP) && row > MARKER_TOP) --row;
    if ((moved & STICK_DOWN) && row < MARKER_BOTTOM) ++row;
    if (column != marker_column || row != marker_row) {
        put_char(marker_column, marker_row, 0, 0);
        marker_column = column;
        marker_row = row;
        put_char(column, row, SYMBOL_MARKER, TEXT_ATTR(MARKER, CHARS_SYMBOLS));
    }
}

void main(void)
{
    uint8_t i;
    for (i = 0; i < TEXT_PALETTES; ++i) set_colours(TEXT_PALETTE(i), text_colours[i], 5);
    clear_text();
    scenery_init();
    draw_static_text();
    pages_init();
    show_page(0);
    animate_text_colours();
    put_char(marker_column, marker_row, SYMBOL_MARKER, TEXT_ATTR(MARKER, CHARS_SYMBOLS));

    for (;;) {
        wait_frame();
        count_frame();
        scenery_scroll();
        handle_input();
        pages_update();
        ++frames;
        if ((frames & 3) == 0) animate_text_colours();
        if ((frames & 7) == 0) scenery_animate_waves();
        show_frame_count();
        show_readings();
    }
}
