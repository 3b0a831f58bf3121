/* The two background layers: a sea with islands below, a sky above that
 * lets the sea show through its empty (pen 0) pixels, both scrolling down
 * the screen at speeds of their own; and their colours, in four schemes,
 * with the sea's wave crests cycling. */
#ifndef DEMO_SCENERY_H
#define DEMO_SCENERY_H

#include <stdint.h>

#define SCHEME_COUNT 4
#define SPEED_COUNT 8  /* speeds 0-7, in half pixels a frame */

struct layer_motion {
    uint16_t position; /* half pixels; the scroll value is position / 2 */
    uint8_t speed;
};

extern struct layer_motion upper_motion, lower_motion;
extern uint8_t scheme;
extern uint8_t sky_bank;

void scenery_init(void);
/* Moves both layers on by one frame and writes the scroll registers. */
void scenery_scroll(void);
void scenery_set_scheme(uint8_t which);
/* The next step of the wave crests' colour cycle. */
void scenery_animate_waves(void);
/* 0: clouds, 1: the lattice. */
void scenery_set_sky_bank(uint8_t bank);
uint16_t scroll_value(const struct layer_motion *motion);
const char *scheme_name(uint8_t which);

#endif
