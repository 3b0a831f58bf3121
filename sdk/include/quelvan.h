/* quelvan.h: the board for a C program built with SDCC (-mz80).
 *
 * Named addresses of the memory map and the I/O page, and small helpers for
 * the text layer, the two background layers, the palette, the scroll
 * registers, the bank window and the input ports. Everything is a macro or
 * a static inline function, so the header needs no library of its own; the
 * kit's crt0 (crt0.s) supplies qv_frame_ticks, counted by the frame
 * interrupt. docs/programming.md explains each part.
 *
 * Coordinates in the helpers are the viewer's: the monitor stands on its
 * side, so the screen is 224 pixels wide and 256 high, 28 x 32 text cells
 * or 14 x 16 background tiles (of a map 32 rows high that scrolls). */
#ifndef QUELVAN_H
#define QUELVAN_H

#include <stdint.h>

#define QV_REG(address) (*(volatile uint8_t*)(address))

/* ---- memory map ------------------------------------------------------ */
#define QV_WORK_RAM 0xC000    /* C000-CFFF: work RAM (the C statics) */
#define QV_TEXT_CODES 0xD000  /* D000-D3FF: text layer, a code a cell */
#define QV_TEXT_ATTRS 0xD400  /* D400-D7FF: text layer attributes */
#define QV_UPPER_CODES 0xD800 /* D800-D9FF: upper background codes */
#define QV_UPPER_ATTRS 0xDA00 /* DA00-DBFF: upper background attributes */
#define QV_LOWER_CODES 0xDC00 /* DC00-DDFF: lower background codes */
#define QV_LOWER_ATTRS 0xDE00 /* DE00-DFFF: lower background attributes */
#define QV_PALETTE_RAM 0xE000 /* E000-E7FF: 1024 colours of two bytes */
#define QV_STACK_RAM 0xE800   /* E800-EFFF: work RAM (the stack) */
#define QV_BANK_WINDOW 0xF000 /* F000-F7FF: the selected 2 KB bank */
#define QV_IO_PAGE 0xF800     /* F800-F8FF: the I/O page */

#define QV_TEXT_CELLS 1024   /* 32 x 32 cells of 8x8 */
#define QV_LAYER_CELLS 512   /* 32 x 16 tiles of 16x16 */
#define QV_SCREEN_COLUMNS 28 /* text cells across the viewer's screen */
#define QV_SCREEN_ROWS 32    /* text cells down it */
#define QV_TILE_COLUMNS 14   /* background tiles across it */
#define QV_TILE_ROWS 32      /* rows of a background map (16 seen) */

/* ---- the I/O page ---------------------------------------------------- */
/* Writes latch the scroll registers and select the bank; reads give the
 * input ports. F801 and F803 are both: a write scrolls, a read is input. */
#define QV_UPPER_SCROLL_LOW QV_REG(0xF800)  /* write: upper layer, bits 7-0 */
#define QV_UPPER_SCROLL_HIGH QV_REG(0xF801) /* write: bit 0 is bit 8 */
#define QV_LOWER_SCROLL_LOW QV_REG(0xF803)  /* write: lower layer, bits 7-0 */
#define QV_LOWER_SCROLL_HIGH QV_REG(0xF804) /* write: bit 0 is bit 8 */
#define QV_BANK_SELECT QV_REG(0xF808)       /* write: bank << 3 */
#define QV_IN_BUTTONS QV_REG(0xF801)        /* read: buttons */
#define QV_IN_STICK QV_REG(0xF803)          /* read: the stick */
#define QV_IN_KEYS QV_REG(0xF805)           /* read: start, select, 3, 4 */

/* Input bits, 1 while held; bits 7-4 of each port always read 1. */
#define QV_BUTTON_B 0x01 /* F801 */
#define QV_BUTTON_A 0x02
#define QV_LEFT 0x01 /* F803 */
#define QV_RIGHT 0x02
#define QV_DOWN 0x04
#define QV_UP 0x08
#define QV_START 0x01 /* F805 */
#define QV_SELECT 0x02
#define QV_BUTTON_3 0x04
#define QV_BUTTON_4 0x08
#define QV_PLAYER_BITS 0x0F

/* ---- banks ----------------------------------------------------------- */
#define QV_BANK_SIZE 0x800
#define QV_BANK_COUNT 32

/* Copies bank 0-31 of the banked ROM into the window F000-F7FF. */
static inline void qv_select_bank(uint8_t bank) { QV_BANK_SELECT = (uint8_t)(bank << 3); }

static inline const uint8_t* qv_bank_data(void) { return (const uint8_t*)QV_BANK_WINDOW; }

/* ---- palette --------------------------------------------------------- */
/* Entry n at E000 + 2n: even byte blue in bits 3-0, odd byte red in bits
 * 7-4 and green in bits 3-0. Text palettes q (0-15) are entries
 * 256 + 16q, background palettes p (0-15) entries 512 + 16p. */
#define QV_TEXT_PALETTE(q) (256 + 16 * (q))
#define QV_LAYER_PALETTE(p) (512 + 16 * (p))
#define QV_RGB(r, g, b) ((uint16_t)(((r)&15) << 8 | ((g)&15) << 4 | ((b)&15)))

/* A colour given as 0x0RGB, four bits a channel. */
static inline void qv_set_colour(uint16_t entry, uint16_t rgb) {
    uint8_t* pair = (uint8_t*)QV_PALETTE_RAM + (entry << 1);
    pair[0] = (uint8_t)(rgb & 0x0F);
    pair[1] = (uint8_t)(rgb >> 4);
}

static inline void qv_set_colours(uint16_t first, const uint16_t* rgb, uint16_t count) {
    uint8_t* pair = (uint8_t*)QV_PALETTE_RAM + (first << 1);
    while (count--) {
        pair[0] = (uint8_t)(*rgb & 0x0F);
        pair[1] = (uint8_t)(*rgb++ >> 4);
        pair += 2;
    }
}

/* ---- text layer ------------------------------------------------------ */
/* Attribute: bits 7-4 text palette, bits 1-0 character bank. Code 0 is
 * always the blank cell. */
#define QV_TEXT_ATTR(palette, bank) ((uint8_t)((palette) << 4 | (bank)))

/* The code byte of the cell at the viewer's column 0-27 and row 0-31; its
 * attribute is 0x400 further on, and the next column is 32 bytes lower. */
static inline uint8_t* qv_text_cell(uint8_t column, uint8_t row) {
    return (uint8_t*)QV_TEXT_CODES + ((uint16_t)(29 - column) << 5) + row;
}

static inline void qv_put_char(uint8_t column, uint8_t row, uint8_t code, uint8_t attr) {
    uint8_t* cell = qv_text_cell(column, row);
    cell[0] = code;
    cell[0x400] = attr;
}

/* A NUL-terminated string left to right from (column, row). */
static inline void qv_put_text(uint8_t column, uint8_t row, const char* text, uint8_t attr) {
    uint8_t* cell = qv_text_cell(column, row);
    while (*text) {
        cell[0] = (uint8_t)*text++;
        cell[0x400] = attr;
        cell -= 32;
    }
}

static inline void qv_clear_text(void) {
    uint8_t* cell = (uint8_t*)QV_TEXT_CODES;
    uint16_t n;
    for (n = 0; n < 2 * QV_TEXT_CELLS; ++n) *cell++ = 0;
}

/* ---- background layers ----------------------------------------------- */
/* Attribute: bits 6-4 tile bank (tile number bank * 256 + code), bits 3-0
 * background palette. Pen 0 of every palette is transparent. */
#define QV_LAYER_ATTR(bank, palette) ((uint8_t)((bank) << 4 | (palette)))
#define QV_UPPER ((uint8_t*)QV_UPPER_CODES)
#define QV_LOWER ((uint8_t*)QV_LOWER_CODES)

/* The code byte of the tile at the viewer's column 0-13 and map row 0-31
 * of a layer (QV_UPPER or QV_LOWER); its attribute is 0x200 further on. */
static inline uint8_t* qv_tile_cell(uint8_t* layer, uint8_t column, uint8_t row) {
    return layer + ((uint16_t)(14 - column) << 5) + row;
}

static inline void qv_put_tile(uint8_t* layer, uint8_t column, uint8_t row, uint8_t code, uint8_t attr) {
    uint8_t* cell = qv_tile_cell(layer, column, row);
    cell[0] = code;
    cell[0x200] = attr;
}

/* ---- scroll ---------------------------------------------------------- */
/* A 9-bit position (0-511 pixels down the 512-pixel map): a larger value
 * shows rows of the map further down. At 0 the screen's top row is the
 * map's pixel row 48. */
static inline void qv_scroll_upper(uint16_t position) {
    QV_UPPER_SCROLL_LOW = (uint8_t)position;
    QV_UPPER_SCROLL_HIGH = (uint8_t)(position >> 8 & 1);
}

static inline void qv_scroll_lower(uint16_t position) {
    QV_LOWER_SCROLL_LOW = (uint8_t)position;
    QV_LOWER_SCROLL_HIGH = (uint8_t)(position >> 8 & 1);
}

/* ---- frames and input ------------------------------------------------ */
/* Counted by the frame interrupt in the kit's crt0. */
extern volatile uint8_t qv_frame_ticks;

/* Halts until the next frame interrupt has been taken. */
static inline void qv_wait_frame(void) {
    uint8_t seen = qv_frame_ticks;
    while (qv_frame_ticks == seen) __asm__("halt");
}

/* The player's bits of a port (QV_IN_BUTTONS, QV_IN_STICK, QV_IN_KEYS). */
#define QV_HELD(port) ((uint8_t)((port)&QV_PLAYER_BITS))

#endif
