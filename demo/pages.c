#include "pages.h"

#include "hw.h"
#include "screen.h"

#define PANEL_ROW 20
#define PANEL_HEIGHT 12
#define TEXT_COLUMN 2
#define TEXT_WIDTH 24
#define LINE_STRIDE 32
#define LINES 8
#define SUM_OFFSET (BANK_SIZE - 2)

#define WHITE_ON_PANEL TEXT_ATTR(1, CHARS_PANEL)
#define YELLOW_ON_PANEL TEXT_ATTR(3, CHARS_PANEL)
#define GREEN_ON_PANEL TEXT_ATTR(4, CHARS_PANEL)
#define RED_ON_PANEL TEXT_ATTR(5, CHARS_PANEL)
#define CYAN_ON_PANEL TEXT_ATTR(7, CHARS_PANEL)

static uint16_t bank_sum(void)
{
    const uint8_t *byte = BANK_WINDOW;
    uint16_t sum = 0, n;
    for (n = 0; n < SUM_OFFSET; ++n) sum += *byte++;
    return sum;
}

void pages_init(void)
{
    put_panel(0, PANEL_ROW, SCREEN_COLUMNS, PANEL_HEIGHT, WHITE_ON_PANEL);
}

void show_page(uint8_t bank)
{
    const uint8_t *page = BANK_WINDOW;
    uint8_t line, row = PANEL_ROW + 1;
    uint16_t sum, stored;

    BANK_SELECT = (uint8_t)(bank << 3);
    put_field(TEXT_COLUMN, row++, (const char *)page, TEXT_WIDTH, YELLOW_ON_PANEL);
    for (line = 1; line <= LINES; ++line)
        put_field(TEXT_COLUMN, row++, (const char *)page + line * LINE_STRIDE, TEXT_WIDTH, WHITE_ON_PANEL);

    sum = bank_sum();
    stored = page[SUM_OFFSET] | (uint16_t)page[SUM_OFFSET + 1] << 8;
    put_text(TEXT_COLUMN, row, "BANK", CYAN_ON_PANEL);
    put_hex(TEXT_COLUMN + 5, row, bank, 2, WHITE_ON_PANEL);
    put_text(TEXT_COLUMN + 9, row, "SUM", CYAN_ON_PANEL);
    put_hex(TEXT_COLUMN + 13, row, sum, 4, WHITE_ON_PANEL);
    if (sum == stored)
        put_text(TEXT_COLUMN + 18, row, "OK ", GREEN_ON_PANEL);
    else
        put_text(TEXT_COLUMN + 18, row, "BAD", RED_ON_PANEL);
}
