/* The pages of the banked ROM, one per 2 KB bank, shown on a panel at the
 * bottom of the screen. A bank holds its title and eight lines of text,
 * each in 32 bytes padded with zeros, then data, and in its last two bytes
 * the 16-bit sum of all the bytes before them, which the program checks as
 * it reads the bank through the window, a part in every frame. */
#ifndef DEMO_PAGES_H
#define DEMO_PAGES_H

#include <stdint.h>

void pages_init(void);
void show_page(uint8_t bank);
/* Goes on checking the page's sum; called once a frame. */
void pages_update(void);

#endif
