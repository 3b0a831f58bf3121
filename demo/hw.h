/* The board as the demo program sees it: where video RAM, palette RAM, the
 * bank window and the I/O registers sit in the Z80's address space, and
 * what the input bits mean. */
#ifndef DEMO_HW_H
#define DEMO_HW_H

#include <stdint.h>

#define REG(address) (*(volatile uint8_t *)(address))

/* Text layer: 32 x 32 cells of 8x8, a code byte and an attribute byte each.
 * Attribute: bits 7-4 palette (entries 256 + 16 * palette), bits 1-0 bank. */
#define TEXT_CODES ((uint8_t *)0xD000)
#define TEXT_ATTR_OFFSET 0x400
#define TEXT_ATTR(palette, bank) ((uint8_t)((palette) << 4 | (bank)))

/* Background layers: 32 x 16 tiles of 16x16 each, codes then attributes.
 * Attribute: bits 6-4 tile bank, bits 3-0 palette (entries 512 + 16 * p). */
#define UPPER_CODES ((uint8_t *)0xD800)
#define LOWER_CODES ((uint8_t *)0xDC00)
#define LAYER_ATTR_OFFSET 0x200
#define LAYER_ATTR(bank, palette) ((uint8_t)((bank) << 4 | (palette)))
#define LAYER_CELLS 512

/* Palette RAM: entry n at E000 + 2n; even byte blue in the low nibble, odd
 * byte red in the high nibble and green in the low one. */
#define PALETTE_RAM ((uint8_t *)0xE000)
#define TEXT_PALETTE(q) (256 + 16 * (q))
#define LAYER_PALETTE(p) (512 + 16 * (p))

/* Bank window: the selected 2 KB bank of the banked ROM. */
#define BANK_WINDOW ((const uint8_t *)0xF000)
#define BANK_SIZE 0x800
#define BANK_COUNT 32
#define BANK_SELECT REG(0xF808) /* write bank << 3 */

/* Scroll registers: 9-bit values, low byte and bit 8. */
#define UPPER_SCROLL_LOW REG(0xF800)
#define UPPER_SCROLL_HIGH REG(0xF801)
#define LOWER_SCROLL_LOW REG(0xF803)
#define LOWER_SCROLL_HIGH REG(0xF804)

/* Input ports: bits 3-0 are held keys, bits 7-4 always read 1. */
#define PORT_BUTTONS REG(0xF801)
#define PORT_STICK REG(0xF803)
#define PORT_KEYS REG(0xF805)
#define BUTTON_LEFT_ALT 0x01
#define BUTTON_SPACE 0x02
#define STICK_LEFT 0x01
#define STICK_RIGHT 0x02
#define STICK_DOWN 0x04
#define STICK_UP 0x08
#define KEY_1 0x01
#define KEY_2 0x02
#define KEY_3 0x04
#define KEY_4 0x08

#endif
