#include "scenery.h"

#include "hw.h"
#include "screen.h"

/* Tiles of the lower layer (bank 0 of its tile ROM). */
enum {
    SEA, CALM_SEA, SAND, GRASS, FLOWERS, TREE, ROCK,
    SHORE_N, SHORE_E, SHORE_S, SHORE_W,
    CORNER_NW, CORNER_NE, CORNER_SE, CORNER_SW, PALM
};

/* Tiles of the upper layer: the same codes draw clouds from bank 0 and a
 * steel lattice from bank 1. */
enum { SKY, CLOUD_TL, CLOUD_TR, CLOUD_BL, CLOUD_BR, SMALL_CLOUD, LONG_CLOUD_L, LONG_CLOUD_R };

#define SEA_PALETTE 0
#define SKY_PALETTE 1
#define LATTICE_PALETTE 2

/* The maps as the viewer sees them: a line is a tile row of the screen, top
 * to bottom, 32 of them wrapping round; the first and last character of a
 * line fall outside the screen. */
static const char lower_map[32][17] = {
    "................",
    "........~.......",
    "...1^^2.........",
    "...<gt>.........",
    "...<fg>....1^2..",
    "...4vv3....<p>..",
    "...........4v3..",
    "................",
    "..~.............",
    "......1^^^^2....",
    "......<gtgf>....",
    "......<frgt>....",
    "......<gtgg>....",
    "......4vvvv3....",
    ".............~..",
    ".1^2............",
    ".<t>............",
    ".4v3.....1^^2...",
    ".........<ff>...",
    "..~......<tg>...",
    ".........4vv3...",
    "................",
    "....1^^2........",
    "....<sp>........",
    "....<ps>.....~..",
    "....4vv3........",
    "................",
    "..........1^2...",
    "...~......<r>...",
    "..........4v3...",
    "................",
    "................",
};

static const char upper_map[32][17] = {
    "................",
    "..........AB....",
    "..........CD....",
    "................",
    "...o............",
    "................",
    "........[]......",
    "................",
    "................",
    "..AB............",
    "..CD.......o....",
    "................",
    "................",
    ".......AB.......",
    ".......CD.......",
    "................",
    "..[]............",
    "...........[]...",
    "................",
    "................",
    ".....o..........",
    "................",
    "..........AB....",
    "..........CD....",
    "................",
    "..AB............",
    "..CD............",
    "................",
    ".......o........",
    "................",
    "...........o....",
    "................",
};

static uint8_t lower_tile(char c)
{
    switch (c) {
    case '~': return CALM_SEA;
    case 's': return SAND;
    case 'g': return GRASS;
    case 'f': return FLOWERS;
    case 't': return TREE;
    case 'r': return ROCK;
    case 'p': return PALM;
    case '^': return SHORE_N;
    case '>': return SHORE_E;
    case 'v': return SHORE_S;
    case '<': return SHORE_W;
    case '1': return CORNER_NW;
    case '2': return CORNER_NE;
    case '3': return CORNER_SE;
    case '4': return CORNER_SW;
    default: return SEA;
    }
}

static uint8_t upper_tile(char c)
{
    switch (c) {
    case 'A': return CLOUD_TL;
    case 'B': return CLOUD_TR;
    case 'C': return CLOUD_BL;
    case 'D': return CLOUD_BR;
    case 'o': return SMALL_CLOUD;
    case '[': return LONG_CLOUD_L;
    case ']': return LONG_CLOUD_R;
    default: return SKY;
    }
}

/* Screen line y is the layer's cell column y; character k of it (screen
 * tile column k - 1) is the cell row 15 - k. */
static void draw_map(uint8_t *codes, const char (*map)[17], uint8_t (*tile)(char), uint8_t attr)
{
    uint8_t y, k;
    for (y = 0; y < 32; ++y)
        for (k = 0; k < 16; ++k) {
            uint8_t *cell = codes + ((uint16_t)(15 - k) << 5) + y;
            cell[0] = tile(map[y][k]);
            cell[LAYER_ATTR_OFFSET] = attr;
        }
}

/* Sea palette pens: 2-3 sand, 4 grass, 5 sea, 6-8 crests, 9 light leaves,
 * 10 trunk, 11 leaves, 12-13 flowers, 14-15 rock. Sky pens: 1-3 cloud. */
static const uint16_t sea_colours[SCHEME_COUNT][16] = {
    {0x000, 0x036, 0xEC8, 0xCA6, 0x5A3, 0x27C, 0x49E, 0x7BF, 0xDEF, 0x8D5, 0x742, 0x262, 0xE33, 0xFE4, 0xAAA, 0x666},
    {0x000, 0x214, 0xD96, 0xA64, 0x562, 0x437, 0x859, 0xB7A, 0xFBB, 0x894, 0x522, 0x341, 0xF52, 0xFC3, 0x987, 0x544},
    {0x000, 0x002, 0x555, 0x444, 0x132, 0x014, 0x126, 0x238, 0x45B, 0x253, 0x221, 0x021, 0x623, 0x663, 0x444, 0x222},
    {0x000, 0x222, 0xCCC, 0xAAA, 0x888, 0x555, 0x777, 0x999, 0xDDD, 0xAAA, 0x444, 0x666, 0xBBB, 0xEEE, 0x999, 0x666},
};
static const uint16_t sky_colours[SCHEME_COUNT][4] = {
    {0x000, 0xFFF, 0xCDE, 0x9AB},
    {0x000, 0xFDC, 0xD9A, 0x967},
    {0x000, 0x99B, 0x779, 0x446},
    {0x000, 0xFFF, 0xCCC, 0x999},
};
static const uint16_t lattice_colours[5] = {0x000, 0xBBC, 0x778, 0x334, 0xEEF};
static const char *const scheme_names[SCHEME_COUNT] = {"DAY  ", "DUSK ", "NIGHT", "GREY "};

struct layer_motion upper_motion = {0, 4};
struct layer_motion lower_motion = {0, 1};
uint8_t scheme;
uint8_t sky_bank;
static uint8_t wave_phase;

uint16_t scroll_value(const struct layer_motion *motion)
{
    return (motion->position >> 1) & 0x1FF;
}

/* The layers move down the screen: a smaller scroll value shows rows of the
 * map that lie further up. */
static void move(struct layer_motion *motion)
{
    motion->position -= motion->speed;
}

void scenery_scroll(void)
{
    uint16_t value;
    move(&upper_motion);
    move(&lower_motion);
    value = scroll_value(&upper_motion);
    UPPER_SCROLL_LOW = (uint8_t)value;
    UPPER_SCROLL_HIGH = (uint8_t)(value >> 8);
    value = scroll_value(&lower_motion);
    LOWER_SCROLL_LOW = (uint8_t)value;
    LOWER_SCROLL_HIGH = (uint8_t)(value >> 8);
}

void scenery_animate_waves(void)
{
    const uint16_t *colours = sea_colours[scheme];
    uint16_t crests[3];
    uint8_t i, from = wave_phase;
    for (i = 0; i < 3; ++i) {
        crests[i] = colours[6 + from];
        if (++from == 3) from = 0;
    }
    set_colours(LAYER_PALETTE(SEA_PALETTE) + 6, crests, 3);
    if (++wave_phase == 3) wave_phase = 0;
}

void scenery_set_scheme(uint8_t which)
{
    scheme = which;
    set_colours(LAYER_PALETTE(SEA_PALETTE), sea_colours[which], 16);
    set_colours(LAYER_PALETTE(SKY_PALETTE), sky_colours[which], 4);
    wave_phase = 0;
}

void scenery_set_sky_bank(uint8_t bank)
{
    uint8_t attr = bank ? LAYER_ATTR(1, LATTICE_PALETTE) : LAYER_ATTR(0, SKY_PALETTE);
    uint8_t *a = UPPER_CODES + LAYER_ATTR_OFFSET;
    uint16_t n;
    sky_bank = bank;
    for (n = 0; n < LAYER_CELLS; ++n) *a++ = attr;
}

const char *scheme_name(uint8_t which)
{
    return scheme_names[which];
}

void scenery_init(void)
{
    set_colours(LAYER_PALETTE(LATTICE_PALETTE), lattice_colours, 5);
    scenery_set_scheme(0);
    draw_map(LOWER_CODES, lower_map, lower_tile, LAYER_ATTR(0, SEA_PALETTE));
    draw_map(UPPER_CODES, upper_map, upper_tile, LAYER_ATTR(0, SKY_PALETTE));
    scenery_scroll();
}
