/*
 * Shows one bank of the banked ROM on a text panel and checks the bank's sum over several frames.
 * show_page selects the bank, draws its text and restarts the sum; pages_update, called once a
 * frame, adds the next part and finally prints the verdict. Both work through the bank window, so
 * the selected bank must stay in place until the sum is complete.
 */
#include "pages.h"

#include "hw.h"
#include "screen.h"

#define PANEL_ROW 20
#define PANEL_HEIGHT 12
#define TEXT_COLUMN 2
#define TEXT_WIDTH 24
#define LINE_STRIDE 32
#define LINES 8
/* The bank's last two bytes hold its stored sum, so 2048 - 2 = 2046 bytes are added up. */
#define SUM_OFFSET (BANK_SIZE - 2)

#define WHITE_ON_PANEL TEXT_ATTR(1, CHARS_PANEL)
#define YELLOW_ON_PANEL TEXT_ATTR(3, CHARS_PANEL)
#define GREEN_ON_PANEL TEXT_ATTR(4, CHARS_PANEL)
#define RED_ON_PANEL TEXT_ATTR(5, CHARS_PANEL)
#define CYAN_ON_PANEL TEXT_ATTR(7, CHARS_PANEL)

/* The sum takes most of a frame's CPU time, so a page checks a part of its
 * bank in each frame: a sweep of 8 frames. */
#define SUM_PART 256

/* checksum.s */
uint16_t sum_bytes(const uint8_t *bytes, uint16_t count);

static uint16_t sum;
/* Starts as if finished, so pages_update does nothing until show_page sets it to 0. */
static uint16_t summed = SUM_OFFSET;

/* Must match the row show_page reaches after its heading and lines: 20 + 2 + 8 = 30. */
#define SUM_ROW (PANEL_ROW + 2 + LINES)

static void put_decimal(uint8_t column, uint8_t row, uint8_t value, uint8_t attr)
{
    uint8_t tens = 0;
    /* Divides by repeated subtraction: 31 leaves tens 3 and value 1. Two digits suffice up to 99. */
    while (value >= 10) {
        value -= 10;
        ++tens;
    }
    put_char(column, row, '0' + tens, attr);
    put_char(column + 1, row, '0' + value, attr);
}

void pages_init(void)
{
    put_panel(0, PANEL_ROW, SCREEN_COLUMNS, PANEL_HEIGHT, WHITE_ON_PANEL);
}

void show_page(uint8_t bank)
{
    const uint8_t *page = BANK_WINDOW;
    uint8_t line, row = PANEL_ROW + 1;

    /* Must come before the reads below, which see whichever bank is selected. */
    BANK_SELECT = (uint8_t)(bank << 3);
    put_field(TEXT_COLUMN, row++, (const char *)page, TEXT_WIDTH, YELLOW_ON_PANEL);
    for (line = 1; line <= LINES; ++line)
        put_field(TEXT_COLUMN, row++, (const char *)page + line * LINE_STRIDE, TEXT_WIDTH, WHITE_ON_PANEL);

    put_text(TEXT_COLUMN, row, "BANK", CYAN_ON_PANEL);
    put_decimal(TEXT_COLUMN + 5, row, bank, WHITE_ON_PANEL);
    put_text(TEXT_COLUMN + 9, row, "SUM", CYAN_ON_PANEL);
    /* Eight characters, enough to wipe the last page's four digits and its verdict. */
    put_text(TEXT_COLUMN + 13, row, "....    ", WHITE_ON_PANEL);
    sum = 0;
    summed = 0;
}

void pages_update(void)
{
    const uint8_t *page = BANK_WINDOW;
    uint16_t part = SUM_OFFSET - summed, stored;
    if (part == 0) return;
    /* Seven parts of 256 make 1792, and the eighth is the remaining 254. */
    if (part > SUM_PART) part = SUM_PART;
    sum += sum_bytes(page + summed, part);
    summed += part;
    if (summed < SUM_OFFSET) return;

    /* The stored sum has its low byte first. */
    stored = page[SUM_OFFSET] | (uint16_t)page[SUM_OFFSET + 1] << 8;
    put_hex(TEXT_COLUMN + 13, SUM_ROW, sum, 4, WHITE_ON_PANEL);
    if (sum == stored)
        put_text(TEXT_COLUMN + 18, SUM_ROW, "OK ", GREEN_ON_PANEL);
    else
        put_text(TEXT_COLUMN + 18, SUM_ROW, "BAD", RED_ON_PANEL);
}
